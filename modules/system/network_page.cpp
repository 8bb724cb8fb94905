/*
 * Shows one network connection per tab and polls its traffic for the icon. Collect replaces
 * m_records with a new list; Refresh then either shows the current tab again or, when the number
 * of connections changed, asks the host to rebuild the tabs. SelectTab is the one place that
 * switches adapters: it stops the timer, restarts the meter, fills the labels and starts polling
 * again. The timer also rests while the details dialog is open, guarded by m_bDetailsOpen.
 * Activate ends by fitting the layout to the number of connections.
 */
#include "modules/system/network_page.h"

#include <wx/stattext.h>
#include <wx/wx.h>

#include <array>

#include "common/module_ids.h"
#include "common/shell_helpers.h"
#include "framework/frame_commands.h"
#include "modules/system/net_details_dlg.h"
#include "modules/system/system_find.h"
#include "modules/system/system_modules.h"
#include "modules/system/traffic_icon_ctrl.h"
#include "platform/current_device.h"
#include "report/module_report.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

using Page = CNetworkPage;
constexpr const wchar_t* kNotAvailable = L"(n/a)";

// The rows the compact layout moves, lowest first: the label, its value and
// how far the pair moves up (handheld pixels).
struct MovingRow {
  int label;
  int value;
  int lift;
};
// Each row rises 4 more than the one above it, which narrows the spacing from 12 to 8. The subnet
// mask goes from 48 to 44, the gateway from 60 to 52, and the MAC address from 108 to 84; the IP
// address stays at 36.
constexpr std::array<MovingRow, 6> kMovingRows = {{{1033, Page::kMacAddress, 24},
                                                   {1032, Page::kDhcpServer, 20},
                                                   {1031, Page::kWinsServer, 16},
                                                   {1030, Page::kDnsServer, 12},
                                                   {1029, Page::kGateway, 8},
                                                   {1028, Page::kSubnetMask, 4}}};
constexpr int kGroupBelowMacLabel = 8;
constexpr int kLinksBelowGroup = 4;

constexpr int kRowTop = 36;
constexpr int kRowStep = 12;

void AddRow(DialogTemplate& t, int row, int labelId, const wchar_t* label, int valueId) {
  using K = ControlKind;
  // Row 0 sits at 36 and row 6 at 36 + 6 * 12 = 108.
  const int top = kRowTop + row * kRowStep;
  t.controls.push_back(Ctl(labelId, K::Static, label, 8, top, 75, 9));
  t.controls.push_back(Ctl(valueId, K::Static, kNotAvailable, 85, top, 70, 9));
}

DialogTemplate NetworkTemplate() {
  using K = ControlKind;
  DialogTemplate t;
  t.id = Page::kTemplate;
  t.w = 159;
  t.h = 154;
  t.controls.push_back(Ctl(Page::kGroup, K::GroupBox, L"Network settings", 2, 2, 155, 122));
  t.controls.push_back(Ctl(Page::kTrafficIconId, K::Static, L"", 8, 13, 14, 16));
  t.controls.push_back(Ctl(Page::kTitle, K::Static, kNotAvailable, 28, 19, 126, 9));
  AddRow(t, 0, -1, L"IP address:", Page::kIpAddress);
  AddRow(t, 1, 1028, L"Subnet mask:", Page::kSubnetMask);
  AddRow(t, 2, 1029, L"Gateway:", Page::kGateway);
  AddRow(t, 3, 1030, L"DNS server:", Page::kDnsServer);
  AddRow(t, 4, 1031, L"Primary WINS server:", Page::kWinsServer);
  AddRow(t, 5, 1032, L"DHCP server:", Page::kDhcpServer);
  AddRow(t, 6, Page::kMacLabel, L"MAC address:", Page::kMacAddress);
  t.controls.push_back(Ctl(Page::kSettingsLink, K::Link, L"Network settings", 4, 128, 70, 9));
  t.controls.push_back(
      Ctl(Page::kDetailsLink, K::Link, L"Details", 110, 128, 45, 9, style::kRight));
  return t;
}

const DialogTemplateRegistration kTemplateRegistration(NetworkTemplate);
const PageRegistration kRegistration(kNetwork, [] { return std::make_unique<CNetworkPage>(); });

}  // namespace

CNetworkPage::CNetworkPage()
    : CModulePage(kTemplate), m_records(std::make_unique<NetAdapterList>()) {}

CNetworkPage::~CNetworkPage() { m_timer.Stop(); }

void CNetworkPage::OnInitDialog() {
  wxWindow* wnd = GetWindow();
  m_pIcon = CTrafficIcon::Replace(Control(kTrafficIconId));
  if (ui::BoldFont().IsOk())
    if (wxWindow* group = Control(kGroup)) group->SetFont(ui::BoldFont());
  wnd->Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnNetworkSettings(); }, ui::WxId(kSettingsLink));
  wnd->Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnDetails(); }, ui::WxId(kDetailsLink));
  // The window has to own the timer before it starts, because the tick handler is bound to that
  // window.
  m_timer.SetOwner(wnd, kTrafficTimerId);
  wnd->Bind(
      wxEVT_TIMER, [this](wxTimerEvent&) { OnTrafficTimer(); }, kTrafficTimerId);
  StartTrafficTimer();
}

ce::Network* CNetworkPage::Network() const {
  ce::DeviceImage* device = ce::CurrentDevice();
  return device ? &device->GetNetwork() : nullptr;
}

void CNetworkPage::Collect() {
  ce::DeviceImage* device = ce::CurrentDevice();
  // The old list is destroyed here, so references into m_records->adapters must not be kept across
  // a call.
  m_records = device ? CollectNetworkSettings(device->GetNetwork(), device->GetRegistry())
                     : std::make_unique<NetAdapterList>();
}

int CNetworkPage::ConnectionCount() {
  // Counting collects afresh and so also replaces the list the page shows from.
  Collect();
  return static_cast<int>(m_records->adapters.size());
}

void CNetworkPage::Refresh(bool reload) {
  if (!reload || !GetWindow()) return;
  Collect();
  const int n = static_cast<int>(m_records->adapters.size());
  // A negative last count accepts whatever number is found, so the first collection does not
  // trigger a rebuild.
  if (m_nLastCount < 0 || m_nLastCount == n) {
    m_nLastCount = n;
    SelectTab(m_nCurrent);
  } else {
    // The host builds the module again with one tab a connection.
    m_nCurrent = 0;
    // Stored before the reshow is requested, so a further refresh with the same count does not
    // request another.
    m_nLastCount = n;
    PostHostReshow(kNetwork);
  }
  EnableDetails(n > 0);
}

void CNetworkPage::SelectTab(int tab) {
  m_timer.Stop();
  // The next counters may belong to another interface, so they must not be compared with the old
  // ones.
  m_meter.Restart();
  m_nTrafficState = kTrafficIdle;
  if (m_pIcon) m_pIcon->SetState(kTrafficIdle);
  m_nCurrent = tab < 0 ? 0 : tab;
  const auto& adapters = m_records->adapters;
  // A tab beyond the list, or an empty list, gives null: the fields show "(n/a)", the timer stays
  // stopped and the details link is disabled.
  const NetAdapter* adapter =
      m_nCurrent < static_cast<int>(adapters.size()) ? &adapters[m_nCurrent] : nullptr;
  // An adapter without an IP address shows "(n/a)" in every field, its title included, yet it is
  // still polled and its details can be opened.
  ShowFields(adapter && !adapter->ipAddress.empty() ? adapter : nullptr);
  if (adapter) StartTrafficTimer();
  EnableDetails(adapter != nullptr);
}

void CNetworkPage::ShowFields(const NetAdapter* a) {
  if (!a) {
    for (int id : {kIpAddress, kSubnetMask, kGateway, kDnsServer, kMacAddress, kDhcpServer,
                   kWinsServer, kTitle})
      SetText(id, kNotAvailable);
    return;
  }
  SetText(kIpAddress, a->ipAddress);
  SetText(kSubnetMask, a->subnetMask);
  SetText(kGateway, a->gateway);
  SetText(kDnsServer, a->dnsServer);
  SetText(kMacAddress, a->macAddress);
  // The stored server may be set even with DHCP off, so the flag decides whether it is shown.
  SetText(kDhcpServer, a->dhcpEnabled ? a->dhcpServer : kNotAvailable);
  SetText(kWinsServer, a->winsServer.empty() ? std::wstring(kNotAvailable) : a->winsServer);
  SetText(kTitle, ConnectionTitle(*a));
}

bool CNetworkPage::SelectItem(const std::wstring& key) {
  // The key is looked up in the list already held, without collecting again. An unknown key leaves
  // the current tab as it is.
  const int index = m_records ? AdapterIndexOfKey(*m_records, key) : -1;
  if (index < 0) return false;
  SelectTab(index);
  return true;
}

void CNetworkPage::Activate(bool active) {
  if (!active) {
    m_nCurrent = 0;
    return;
  }
  SetDefaultReportFileName(NetworkModule().report.fileName);
  m_bLoaded = true;
  Refresh(true);
  m_nLastCount = static_cast<int>(m_records->adapters.size());
  // When the count has changed, Refresh only posts a reshow and fills nothing, so the tab is
  // selected here in either case.
  SelectTab(m_nCurrent);
  ShowCommand(cmd::kSave, true, true);
  ApplyLayoutRule();
}

bool CNetworkPage::SaveReport(int, int format, const std::wstring& path, std::wstring& title) {
  return SaveModuleReport(NetworkModule().report, *m_records, format, path, title);
}

void CNetworkPage::OnNetworkSettings() { OpenControlPanel(kNetworkApplet, -1); }

void CNetworkPage::OnDetails() {
  const auto& adapters = m_records->adapters;
  if (m_nCurrent >= static_cast<int>(adapters.size())) return;
  // The dialog reads the counters itself; nothing else polls meanwhile.
  PauseHostRefresh(true);
  // Stopping the timer is not enough, since a tab selected meanwhile would start it again; the
  // flag set next makes StartTrafficTimer do nothing.
  m_timer.Stop();
  m_bDetailsOpen = true;
  {
    // The copy stays valid if the list is replaced while the dialog runs. The inner scope destroys
    // the dialog, and with it its timer, before polling resumes.
    const NetAdapter shown = adapters[static_cast<std::size_t>(m_nCurrent)];
    CNetDetailsDlg dialog(GetWindow(), &shown, Network());
    dialog.ShowModal();
  }
  // Has to be cleared before StartTrafficTimer below, which otherwise would not start the timer.
  m_bDetailsOpen = false;
  PauseHostRefresh(false);
  StartTrafficTimer();
}

void CNetworkPage::OnTrafficTimer() {
  // Idle is the answer for a missing device, a tab beyond the list or a failed read; only a
  // successful sample replaces it.
  m_nTrafficState = kTrafficIdle;
  const auto& adapters = m_records->adapters;
  ce::Network* network = Network();
  if (network && m_nCurrent < static_cast<int>(adapters.size())) {
    const auto& adapter = adapters[static_cast<std::size_t>(m_nCurrent)];
    if (auto row = ReadInterfaceRow(*network, adapter.index))
      m_nTrafficState = m_meter.Sample(row->dwOutOctets, row->dwInOctets);
  }
  if (m_pIcon) m_pIcon->SetState(m_nTrafficState);
  GetWindow()->Refresh();
}

int CNetworkPage::TrafficState() const { return m_nTrafficState; }

void CNetworkPage::StartTrafficTimer() {
  // Details reads the counters itself while it is open.
  if (!m_bDetailsOpen) m_timer.Start(kTrafficTimerMs);
}

void CNetworkPage::SetText(int id, const std::wstring& text) {
  auto* label = ControlAs<wxStaticText>(id);
  if (!label) return;
  label->SetLabel(text);
  // A long name or an eight-byte address gets the width it needs.
  label->InvalidateBestSize();
  const int needed = label->GetBestSize().x;
  // The label is only ever widened, so a short text after a long one keeps the larger width.
  if (needed > label->GetSize().x) label->SetSize(needed, label->GetSize().y);
}

std::wstring CNetworkPage::ValueText(int id) const {
  auto* label = ControlAs<wxStaticText>(id);
  return label ? label->GetLabel().ToStdWstring() : std::wstring();
}

void CNetworkPage::EnableDetails(bool enable) {
  if (wxWindow* link = Control(kDetailsLink)) link->Enable(enable);
}

bool CNetworkPage::IsDetailsEnabled() const {
  wxWindow* link = Control(kDetailsLink);
  return link && link->IsEnabled();
}

void CNetworkPage::ApplyLayoutRule() {
  const int n = static_cast<int>(m_records->adapters.size());
  // Two or more connections call for the compact rows and exactly one for the normal ones. With
  // none, the present layout stays; when nothing changes, the group and links are not touched
  // either.
  if (n >= 2 && !m_bCompact) {
    MoveRows(true);
  } else if (n == 1 && m_bCompact) {
    MoveRows(false);
  } else {
    return;
  }
  FitGroupAndLinks();
}

void CNetworkPage::MoveRows(bool compact) {
  // The rows' places in the template, remembered before the first move.
  if (m_initialPositions.empty()) {
    for (const MovingRow& row : kMovingRows)
      for (int id : {row.label, row.value})
        if (wxWindow* w = Control(id)) m_initialPositions[id] = w->GetPosition();
  }
  for (const MovingRow& row : kMovingRows) {
    for (int id : {row.label, row.value}) {
      wxWindow* w = Control(id);
      auto initial = m_initialPositions.find(id);
      if (!w || initial == m_initialPositions.end()) continue;
      const int lift = compact ? ui::Scaled(row.lift) : 0;
      // Measured from the remembered place and not the current one, so repeated switches do not
      // add up and a lift of 0 restores the template's layout.
      w->Move(initial->second.x, initial->second.y - lift);
    }
  }
  m_bCompact = compact;
}

void CNetworkPage::FitGroupAndLinks() {
  wxWindow* group = Control(kGroup);
  wxWindow* macLabel = Control(kMacLabel);
  if (!group || !macLabel) return;
  const wxRect mac = macLabel->GetRect();
  wxRect box = group->GetRect();
  // GetBottom gives the last row inside the rectangle, hence the + 1. At scale 1, a MAC label 9
  // high at 84 ends at 92; the group then ends before 101, and from a top of 2 its height is 99.
  box.height = mac.GetBottom() + 1 + ui::Scaled(kGroupBelowMacLabel) - box.y;
  group->SetSize(box);
  // Continuing that example, the group's last row is 100, so the links move to 100 + 1 + 4 = 105.
  const int linkTop = box.GetBottom() + 1 + ui::Scaled(kLinksBelowGroup);
  for (int id : {kSettingsLink, kDetailsLink})
    if (wxWindow* link = Control(id)) link->Move(link->GetPosition().x, linkTop);
}

}  // namespace korvane
