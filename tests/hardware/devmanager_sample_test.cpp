// The Device Manager over the generated sample handheld: every class has
// devices, every driver with a key is shown, and both reports are sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "devmanager_fixture.h"
#include "modules/hardware/devmanager_report.h"
#include "platform/device_image.h"
#include "report/report_writer.h"
#include "sample/sample_image.h"
#include "temp_dir.h"
#include "xml_check.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::wstring>;

class DeviceSampleTest : public ::testing::Test {
 protected:
  // Runs once before the first test, without a fixture object, which is why the directory and its
  // path are static. The image is written once and each test only opens it.
  static void SetUpTestSuite() {
    s_temp = std::make_unique<kvtest::TempDir>("korvane-devices");
    s_dir = *s_temp / "device";
    std::string error;
    ASSERT_TRUE(kvgen::WriteSampleImage(s_dir, {}, &error)) << error;
  }
  static void TearDownTestSuite() { s_temp.reset(); }

  void SetUp() override {
    // A failed ASSERT in SetUp keeps GoogleTest from running the test body, so the tests may use
    // m_image unchecked.
    ce::ParseError error;
    m_image = ce::DeviceImage::Open(s_dir, &error);
    ASSERT_TRUE(m_image) << error.ToString();
    SetDeviceName(ReadDeviceName(m_image->GetRegistry()));
    // The device name has to be set before this, as DeviceName() is passed on to the scan.
    m_tree = CollectDeviceTree(&m_image->GetRegistry(), DeviceName());
  }
  void TearDown() override { SetDeviceName(L""); }

  // Active entries that have a "Key" value.
  int DriversWithKey() {
    // Counts from the registry itself, apart from the scan, so that the device count has something
    // independent to be compared with. An entry without a Key value is skipped, as the scan leaves
    // it out too.
    ce::Registry& reg = m_image->GetRegistry();
    ce::RegKey active;
    EXPECT_EQ(reg.OpenKey(ce::RootKey::LocalMachine, L"Drivers\\Active", active),
              ce::ERROR_SUCCESS);
    int count = 0;
    std::wstring name;
    // EnumKey gives one name per index and any result but ERROR_SUCCESS ends the loop, so the end
    // of the list and a failure both stop the count.
    for (ce::DWORD i = 0; reg.EnumKey(active, i, name) == ce::ERROR_SUCCESS; ++i) {
      ce::RegKey entry;
      if (reg.OpenKey(active, name, entry) == ce::ERROR_SUCCESS && reg.QueryString(entry, L"Key"))
        ++count;
    }
    return count;
  }

  static std::unique_ptr<kvtest::TempDir> s_temp;
  static fs::path s_dir;
  std::unique_ptr<ce::DeviceImage> m_image;
  std::unique_ptr<DeviceTree> m_tree;
};

// Static data members that are not inline need a definition outside the class.
std::unique_ptr<kvtest::TempDir> DeviceSampleTest::s_temp;
fs::path DeviceSampleTest::s_dir;

TEST_F(DeviceSampleTest, EveryClassHasDevicesAndEveryDriverWithAKeyIsShown) {
  EXPECT_EQ(ChildTexts(m_tree->root),
            (Texts{L"Audio Devices", L"Bluetooth Devices", L"Disk Drives", L"Infrared Devices",
                   L"Input Panels", L"Modems", L"Network Adapters", L"Other Devices", L"Ports",
                   L"System Devices"}));
  for (const auto& classNode : m_tree->root.children)
    EXPECT_TRUE(classNode->HasChildren()) << ce::WideToUtf8(classNode->text);
  // One external modem has a friendly name.
  EXPECT_EQ(m_tree->deviceCount, DriversWithKey() + 1);

  // Each entry is a path of class nodes and the label expected below it. A trailing blank belongs
  // to the label: a device without a name and filed under a default name gets the blank but no
  // brackets.
  const std::pair<Texts, const wchar_t*> shown[] = {
      {{L"Ports"}, L"Serial Cable (COM1)"},
      {{L"Ports"}, L"Bluetooth Serial Port (COM8)"},
      {{L"Infrared Devices"}, L"Infrared Devices (COM2)"},
      {{L"Infrared Devices"}, L"Infrared Port (COM3)"},
      {{L"Modems"}, L"Standard Modem (COM5)"},
      {{L"Modems"}, L"USB\\VID_0BDB&PID_1900 (COM6)"},
      {{L"Modems"}, L"Hayes Compatible on COM1:"},
      {{L"Input Panels"}, L"Standard Input Panel (SIP1)"},
      {{L"Network Adapters"}, L"ATMEL WLAN USB Adapter (ATL1)"},
      {{L"Network Adapters"}, L"Fabrikam-EtherCF-10BaseT-6C1A (NDS2)"},
      {{L"Disk Drives"}, L"RAM Disk (DSK4)"},
      {{L"Audio Devices", L"Audio Compression Codecs"}, L"Audio Devices (ACM1)"},
      {{L"System Devices"}, L"PCMCIA card services "},
      {{L"System Devices"}, L"Registry enumerator "},
      {{L"System Devices"}, L"Telephony API (TAP0)"},
      {{L"Other Devices"}, L"Other Device (CAM1)"},
      {{L"Other Devices"}, L"Other Device "},
      {{L"Other Devices"}, L"Other Device (DSK3)"},
  };
  for (const auto& [path, label] : shown) {
    // Once a step finds no child, parent stays null through the rest of the path and the ASSERT
    // reports the label.
    const DeviceNode* parent = &m_tree->root;
    for (const std::wstring& text : path) parent = parent ? parent->FindChild(text) : nullptr;
    ASSERT_NE(parent, nullptr) << ce::WideToUtf8(label);
    EXPECT_NE(parent->FindChild(label), nullptr) << ce::WideToUtf8(label);
  }
  // The wave device named "AC'97 ..." sorts before the subclass.
  const DeviceNode* audio = NodeAt(*m_tree, {L"Audio Devices"});
  ASSERT_NE(audio, nullptr);
  // Calling front() on an empty vector is undefined, so this check has to be fatal.
  ASSERT_FALSE(audio->children.empty());
  EXPECT_EQ(audio->children.front()->text, L"AC'97 Audio & Touch Codec (WAV2)");
}

TEST_F(DeviceSampleTest, ReportsKeepTheCodecsAndAreWellFormed) {
  const std::wstring xml = DeviceManagerReportText(*m_tree, kReportXml, L"Device Manager");
  EXPECT_EQ(XmlProblem(xml), "");
  EXPECT_NE(xml.find(L"<row type=\"Audio Compression Codecs\">\r\n<item name=\"ACM1:\""),
            std::wstring::npos);
  // One text with both an apostrophe and an ampersand, so each needs its own entity in the
  // attribute.
  EXPECT_NE(xml.find(L"friendlyname=\"AC&apos;97 Audio &amp; Touch Codec\""), std::wstring::npos);
  // Binary data shows as hex pairs; only the start is compared.
  EXPECT_NE(xml.find(L"devconfig=\"10 17 1E 25"), std::wstring::npos);
  const std::wstring html = DeviceManagerReportText(*m_tree, kReportHtml, L"Device Manager");
  EXPECT_NE(html.find(L"<td>Audio Compression Codecs</td>\r\n<td>IMA ADPCM Codec (ACM2)</td>"),
            std::wstring::npos);
  // Only the ampersand is escaped; the backslash stays as it is.
  EXPECT_NE(html.find(L"<td>USB\\VID_0BDB&amp;PID_1900 (COM6)</td>"), std::wstring::npos);
  EXPECT_EQ(html.find(L"%!"), std::wstring::npos);
}

}  // namespace
}  // namespace korvane::test
