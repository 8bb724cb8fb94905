/*
 * Writes the sample device into a temporary directory, opens it, shows the main frame over it and
 * drives the Network page through the frame's host. Open has to run before Fields, which reads
 * through the stored page pointer; AutoRefresh fetches that pointer again. Opening, tapping and
 * refreshing pump events before they return, while KeepInterfaces and AdvanceClock only change the
 * device, so the page shows nothing new until a refresh or a timer call follows.
 */
#include "network_gui.h"

#include <chrono>

#include "common/module_ids.h"
#include "platform/device_json.h"
#include "resources/command_ids.h"
#include "sample/sample_image.h"
#include "ui/shared_resources.h"

namespace korvane::test {

// Handlers and idle work can post further events, hence several rounds; the fixed count means a
// handler that keeps posting cannot hang the test.
void Pump() {
  for (int i = 0; i < 4; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
  wxYield();
  wxTheApp->ProcessPendingEvents();
}

void NetworkPageTest::SetUp() {
  std::string error;
  ASSERT_TRUE(kvgen::WriteSampleImage(m_dir / "device", {}, &error)) << error;
  std::vector<ce::ParseError> errors;
  auto desc = ce::LoadDeviceJson(m_dir / "device" / "device.json", &errors);
  ASSERT_TRUE(desc && desc->network);
  m_interfaces = *desc->network;
  m_device = SuiteDevice::Open(m_dir / "device", &error);
  ASSERT_TRUE(m_device) << error;
  m_device->Install();
  ce::SystemClock& clock = Image().GetKernel().Clock();
  clock.Set(clock.Now());
  ui::SetDisplayScale(1.0);
  ui::CreateSharedFonts();
  m_frame = new CMainFrame();
  m_host = m_frame->Host();
  m_frame->Show();
  Pump();
}

void NetworkPageTest::TearDown() {
  if (m_frame) {
    m_frame->Close(true);
    // wxWidgets deletes a closed frame in idle time, so this lets it go before its fonts and
    // device do.
    Pump();
  }
  ui::ReleaseSharedFonts();
  m_device.reset();
}

CNetworkPage* NetworkPageTest::Open() {
  m_host->HandleCommand(cmd::kNetwork);
  Pump();
  m_page = dynamic_cast<CNetworkPage*>(m_host->CurrentPage());
  return m_page;
}

std::vector<std::wstring> NetworkPageTest::TabLabels() const {
  std::vector<std::wstring> labels;
  wxNotebook* tabs = m_host->TabStrip();
  if (!tabs->IsShown()) return labels;
  for (std::size_t i = 0; i < tabs->GetPageCount(); ++i)
    labels.push_back(tabs->GetPageText(i).ToStdWstring());
  return labels;
}

void NetworkPageTest::TapTab(int index) {
  // SetSelection sends the notebook's page-change events, which ChangeSelection would not, so the
  // host reacts as to a tap.
  m_host->TabStrip()->SetSelection(static_cast<std::size_t>(index));
  Pump();
}

std::vector<std::wstring> NetworkPageTest::Fields() const {
  std::vector<std::wstring> fields;
  for (int id : {CNetworkPage::kTitle, CNetworkPage::kIpAddress, CNetworkPage::kSubnetMask,
                 CNetworkPage::kGateway, CNetworkPage::kDnsServer, CNetworkPage::kWinsServer,
                 CNetworkPage::kDhcpServer, CNetworkPage::kMacAddress})
    fields.push_back(m_page->ValueText(id));
  return fields;
}

void NetworkPageTest::KeepInterfaces(std::size_t count) {
  std::vector<ce::InterfaceDesc> kept(
      m_interfaces.begin(),
      m_interfaces.begin() + static_cast<long>(std::min(count, m_interfaces.size())));
  for (std::size_t i = kept.size(); i < count; ++i) {
    ce::InterfaceDesc extra;
    extra.name = L"EXTRA" + std::to_wstring(i);
    extra.index = static_cast<ce::DWORD>(100 + i);
    kept.push_back(extra);
  }
  Image().GetNetwork().Update(kept);
}

void NetworkPageTest::AutoRefresh() {
  m_host->OnAutoRefresh();
  Pump();
  m_page = dynamic_cast<CNetworkPage*>(m_host->CurrentPage());
}

void NetworkPageTest::AdvanceClock(int seconds) {
  Image().GetKernel().Clock().Advance(std::chrono::seconds(seconds));
}

}  // namespace korvane::test
