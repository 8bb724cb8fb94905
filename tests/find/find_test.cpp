// Find across the modules over the sample device: which items a text finds
// in which module, and that every hit's key names its item again in the
// records a page collects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/module_find.h"
#include "modules/hardware/devmanager_scan.h"
#include "modules/hardware/hardware_find.h"
#include "modules/hardware/instsoftware_list.h"
#include "modules/hardware/mediafiles_scan.h"
#include "modules/software/activex_scan.h"
#include "modules/software/appfiles_scan.h"
#include "modules/software/dll_scan.h"
#include "modules/software/software_find.h"
#include "modules/system/network_adapters.h"
#include "modules/system/system_find.h"
#include "modules/system/taskman_tree.h"
#include "platform/device_image.h"
#include "platform/text.h"
#include "sample/sample_image.h"
#include "shell/module_list.h"
#include "temp_dir.h"

namespace korvane {

// gtest prints a hit that differs as its four fields.
void PrintTo(const FindHit& hit, std::ostream* os) {
  *os << hit.module << " " << ce::WideToUtf8(hit.kind) << " \"" << ce::WideToUtf8(hit.name) << "\" "
      << ce::WideToUtf8(hit.key);
}
bool operator==(const FindHit& a, const FindHit& b) {
  return a.module == b.module && a.kind == b.kind && a.name == b.name && a.key == b.key;
}

namespace {

class SampleFind : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_temp = std::make_unique<kvtest::TempDir>("find");
    std::string error;
    ASSERT_TRUE(kvgen::WriteSampleImage(*s_temp / "sample", {}, &error)) << error;
    ce::ParseError parseError;
    s_image = ce::DeviceImage::Open(*s_temp / "sample", &parseError);
    ASSERT_TRUE(s_image) << parseError.ToString();
  }
  static void TearDownTestSuite() {
    s_image.reset();
    s_temp.reset();
  }
  static std::vector<FindHit> Find(std::wstring_view text) {
    return FindInModules(AllModules(), *s_image, text);
  }
  static std::unique_ptr<ModuleRecords> Collect(int module) {
    return FindModule(module)->report.collect(*s_image);
  }

  static std::unique_ptr<kvtest::TempDir> s_temp;
  static std::unique_ptr<ce::DeviceImage> s_image;
};
std::unique_ptr<kvtest::TempDir> SampleFind::s_temp;
std::unique_ptr<ce::DeviceImage> SampleFind::s_image;

TEST_F(SampleFind, QueriesFindTheirItemsInModuleOrder) {
  const std::wstring maps = L"\\Storage Card\\Program Files\\Maps\\";
  struct Case {
    const wchar_t* text;
    std::vector<FindHit> hits;
  };
  const Case cases[] = {
      // Case folded, leading and trailing blanks dropped; a process, the
      // library it loaded, the same library on disk and the program.
      {L"  AWMAPS ",
       {{kTaskManager, L"Process", L"awmaps.exe", L"1336060766:awmaps.exe"},
        {kTaskManager, L"Module", L"awmaps.dll (awmaps.exe)", L"1336060766:awmaps.exe/awmaps.dll"},
        {kDlls, L"DLL", L"awmaps.dll", maps + L"awmaps.dll"},
        {kAppFiles, L"File", L"awmaps.exe", maps + L"awmaps.exe"}}},
      // Controls by name, an installed program, a device by its driver key.
      {L"fabrikam",
       {{kActiveX, L"Control", L"Fabrikam Chart Control",
         L"{3C4F8E11-2A6B-4D8E-B1F0-6E2D9A7C5B31}"},
        {kActiveX, L"Control", L"Fabrikam Grid Control", L"{3C4F8E12-2A6B-4D8E-B1F0-6E2D9A7C5B31}"},
        {kInstalledSoftware, L"Program", L"Fabrikam Chart Control", L"Fabrikam Chart Control"},
        {kDeviceManager, L"Device", L"Fabrikam-EtherCF-10BaseT-6C1A (NDS2)",
         L"Drivers\\PCMCIA\\NE2000"}}},
      // A control by its ProgID alone.
      {L"shell.explorer",
       {{kActiveX, L"Control", L"Microsoft Web Browser",
         L"{8856F961-340A-11D0-A96B-00C04FD705A2}"}}},
      // A media file; an adapter by its title and one by its adapter name.
      {L"beach", {{kMediaFiles, L"File", L"Beach.jpg", L"\\My Documents\\My Pictures\\Beach.jpg"}}},
      {L"ppp", {{kNetwork, L"Adapter", L"PPP Connection", L"GPRS1"}}},
      {L"tiacx", {{kNetwork, L"Adapter", L"802.11b Wireless LAN Adapter", L"TIACXWLN1"}}},
      // A program whose uninstall log is missing is still found, silently.
      {L"litware",
       {{kInstalledSoftware, L"Program", L"Litware Voice Notes", L"Litware Voice Notes"}}},
      // An external modem has no driver key: its place in the tree names it.
      {L"hayes",
       {{kDeviceManager, L"Device", L"Hayes Compatible on COM1:",
         L"\\Modems\\Hayes Compatible on COM1:"}}},
      {L"", {}},
      {L" \t ", {}},
      {L"no such item anywhere", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.text), c.hits) << ce::WideToUtf8(c.text);
}

// The name of row `row` of `model`, "" when there is no such row.
template <class Model>
std::wstring NameAtRow(const Model& model, int row) {
  const auto* record = row < 0 ? nullptr : model.RecordAt(std::size_t(row));
  return record ? record->name : L"";
}

// The name of the item `key` names in freshly collected records of
// `module`, "" when the key names nothing.
std::wstring NameOfKey(int module, const ModuleRecords& records, const std::wstring& key) {
  switch (module) {
    case kTaskManager: {
      const auto target = ResolveProcessKey(dynamic_cast<const ProcessTree&>(records), key);
      if (!target.process) return L"";
      if (target.module.empty()) return target.process->text;
      // The page finds the line in the process's Modules folder once open.
      for (const ModuleLine& line : target.process->moduleLines)
        if (line.name == target.module) return line.name + L" (" + target.process->text + L")";
      return L"";
    }
    case kDlls: {
      const auto& list = dynamic_cast<const DllList&>(records);
      const int row = DllRowOfKey(list, key);
      return NameAtRow(list.model, row);
    }
    case kActiveX: {
      const auto& list = dynamic_cast<const ActiveXList&>(records);
      const int row = ControlRowOfKey(list, key);
      return NameAtRow(list.model, row);
    }
    case kMediaFiles: {
      const auto& list = dynamic_cast<const MediaFileList&>(records);
      const int row = MediaRowOfKey(list, key);
      return NameAtRow(list.model, row);
    }
    case kInstalledSoftware: {
      const auto& list = dynamic_cast<const InstalledSoftwareList&>(records);
      const int row = ProgramRowOfKey(list, key);
      return NameAtRow(list.model, row);
    }
    case kAppFiles: {
      const auto& tree = dynamic_cast<const AppFilesList&>(records).tree;
      const int node = AppFileNodeOfKey(tree, key);
      return node < 0 ? L"" : tree.Node(node).text;
    }
    case kDeviceManager: {
      const DeviceNode* node = DeviceNodeOfKey(dynamic_cast<const DeviceTree&>(records), key);
      return node ? node->text : L"";
    }
    case kNetwork: {
      const auto& list = dynamic_cast<const NetAdapterList&>(records);
      const int index = AdapterIndexOfKey(list, key);
      return index < 0 ? L"" : ConnectionTitle(list.adapters[std::size_t(index)]);
    }
    default:
      return L"";
  }
}

TEST_F(SampleFind, EveryHitsKeyNamesItsItemInAPagesRecords) {
  // "." and "a" between them reach every kind of item of the eight modules.
  std::vector<bool> seen(kModuleCount, false);
  for (const wchar_t* text : {L".", L"a"}) {
    const std::vector<FindHit> hits = Find(text);
    for (const FindHit& hit : hits) {
      ASSERT_GE(hit.module, 0);
      seen[std::size_t(hit.module)] = true;
      const auto records = Collect(hit.module);
      ASSERT_TRUE(records);
      EXPECT_EQ(NameOfKey(hit.module, *records, hit.key), hit.name)
          << hit.module << " " << ce::WideToUtf8(hit.key);
      EXPECT_EQ(NameOfKey(hit.module, *records, hit.key + L"x"), L"");
    }
  }
  for (int module : {kTaskManager, kDlls, kActiveX, kMediaFiles, kInstalledSoftware, kAppFiles,
                     kDeviceManager, kNetwork})
    EXPECT_TRUE(seen[std::size_t(module)]) << "no hit in module " << module;
}

}  // namespace
}  // namespace korvane
