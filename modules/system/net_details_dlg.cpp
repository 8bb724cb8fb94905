/*
 * Builds a modal dialog from a registered template and keeps one adapter's traffic figures current
 * in it. The constructor copies the adapter, creates the controls, shows the first figures and
 * starts the timer; each tick then runs ShowFigures, which reads the interface row and passes its
 * counters through m_meter to the labels and the icon. Controls are looked up by id in m_controls,
 * and a missing one is skipped. Closing stops the timer before the modal loop ends.
 */
#include "modules/system/net_details_dlg.h"

#include <wx/stattext.h>
#include <wx/wx.h>

#include "common/format_helpers.h"
#include "framework/dialog_builder.h"
#include "framework/dialog_keys_wx.h"
#include "modules/system/traffic_icon_ctrl.h"
#include "platform/format.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

using Dlg = CNetDetailsDlg;
constexpr const wchar_t* kNotAvailable = L"(n/a)";
constexpr ce::DWORD kBitsPerMegabit = 1000000;

void AddRow(DialogTemplate& t, int top, const wchar_t* label, int valueId) {
  using K = ControlKind;
  // The label gets no id of its own because only the value is looked up later. "0Mbs" stays
  // visible until the first successful read replaces it.
  t.controls.push_back(Ctl(-1, K::Static, label, 10, top, 46, 9));
  t.controls.push_back(Ctl(valueId, K::Static, L"0Mbs", 58, top, 98, 9));
}

DialogTemplate DetailsTemplate() {
  using K = ControlKind;
  DialogTemplate t;
  t.id = Dlg::kTemplate;
  t.caption = L"Network Details";
  t.w = 164;
  t.h = 126;
  t.child = false;
  t.controls.push_back(Ctl(Dlg::kGroup, K::GroupBox, L"Details", 3, 2, 158, 100));
  t.controls.push_back(Ctl(Dlg::kTrafficIconId, K::Static, L"", 10, 14, 14, 16));
  t.controls.push_back(Ctl(Dlg::kTitle, K::Static, L"", 30, 19, 126, 9));
  AddRow(t, 40, L"Type:", Dlg::kType);
  AddRow(t, 54, L"Speed:", Dlg::kSpeed);
  AddRow(t, 68, L"Sent:", Dlg::kSent);
  AddRow(t, 82, L"Recevied:", Dlg::kReceived);
  t.controls.push_back(Ctl(Dlg::kClose, K::Link, L"Close", 62, 110, 40, 9, style::kCentre));
  return t;
}

const DialogTemplateRegistration kTemplateRegistration(DetailsTemplate);

// "11 Mbps", or "-" for a link slower than one megabit.
std::wstring SpeedText(ce::DWORD bitsPerSecond) {
  // Integer division drops the fraction: 5,500,000 gives "5 Mbps", while 56,000 gives 0 and so
  // "-".
  const ce::DWORD mbps = bitsPerSecond / kBitsPerMegabit;
  return mbps > 0 ? ce::Format(L"%d %s", {mbps, L"Mbps"}) : std::wstring(L"-");
}

}  // namespace

CNetDetailsDlg::CNetDetailsDlg(wxWindow* parent, const NetAdapter* adapter, ce::Network* network)
    : m_pNetwork(network), m_timer(this, kTimerId) {
  // The dialog keeps its own copy, so the caller's adapter need not outlive the constructor. A
  // null pointer leaves m_adapter empty, which ShowFigures takes as no connection.
  if (adapter) m_adapter = *adapter;
  const DialogTemplate* t = FindDialogTemplate(kTemplate);
  Create(parent, wxID_ANY, t ? wxString(t->caption) : wxString("Network Details"));
  SetBackgroundColour(*wxWHITE);
  if (t) {
    SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
    m_controls = ui::BuildDialogControls(this, *t);
  }
  if (ui::BoldFont().IsOk() && m_controls.count(kGroup))
    m_controls[kGroup]->SetFont(ui::BoldFont());
  // Replace puts the icon control where the template's static placeholder was, so this has to
  // follow BuildDialogControls.
  if (m_controls.count(kTrafficIconId)) m_pIcon = CTrafficIcon::Replace(m_controls[kTrafficIconId]);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnClose(); }, ui::WxId(kClose));
  AddOkStrip(this);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnClose(); }, ui::WxId(ctl::kOk));
  BindDialogKeys(this, ctl::kOk, kClose);
  Bind(
      wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); }, kTimerId);
  // Called once directly, as the timer's first tick comes only after a full kTimerMs.
  ShowFigures();
  m_timer.Start(kTimerMs);
}

CNetDetailsDlg::~CNetDetailsDlg() { m_timer.Stop(); }

void CNetDetailsDlg::OnTimer() { ShowFigures(); }

void CNetDetailsDlg::OnClose() {
  m_timer.Stop();
  EndModal(wxID_OK);
}

std::wstring CNetDetailsDlg::ValueText(int id) const {
  auto it = m_controls.find(id);
  auto* label = it == m_controls.end() ? nullptr : dynamic_cast<wxStaticText*>(it->second);
  return label ? label->GetLabel().ToStdWstring() : std::wstring();
}

void CNetDetailsDlg::SetValue(int id, const std::wstring& text) {
  auto it = m_controls.find(id);
  auto* label = it == m_controls.end() ? nullptr : dynamic_cast<wxStaticText*>(it->second);
  // The label reports its text as a wxString, so it is converted before the comparison.
  if (!label || label->GetLabel().ToStdWstring() == text) return;
  label->SetLabel(text);
  // A long connection name gets the width it needs.
  label->InvalidateBestSize();
  const int needed = label->GetBestSize().x;
  // The label only grows; a shorter text later keeps the wider size.
  if (needed > label->GetSize().x) label->SetSize(needed, label->GetSize().y);
}

void CNetDetailsDlg::ShowNoConnection() {
  for (int id : {kSpeed, kSent, kReceived, kType, kTitle}) SetValue(id, kNotAvailable);
}

void CNetDetailsDlg::ShowConnection(const ce::MIB_IFROW& row) {
  // The facts that do not change are written once, with the first counts.
  if (m_meter.WaitsForFirstSample()) {
    SetValue(kSpeed, SpeedText(row.dwSpeed));
    SetValue(kType, NetTypeName(row.dwType));
    SetValue(kTitle, ConnectionTitle(m_adapter->displayName, row.dwType));
  }
  // The first-sample test above has to come before this call, which hands the meter its first
  // counts.
  const TrafficState state = m_meter.Sample(row.dwOutOctets, row.dwInOctets);
  SetValue(kSent, FormatSize(m_meter.SentBytes(), 1));
  SetValue(kReceived, FormatSize(m_meter.ReceivedBytes(), 1));
  if (m_pIcon) m_pIcon->SetState(state);
  Refresh();
}

void CNetDetailsDlg::ShowFigures() {
  if (!m_adapter) {
    ShowNoConnection();
    return;
  }
  // Without a network the labels keep the texts they already have; "(n/a)" is written only when
  // there is no adapter.
  if (!m_pNetwork) return;
  // A failed read changes nothing on screen, so the last good figures stay until a later tick
  // succeeds.
  if (auto row = ReadInterfaceRow(*m_pNetwork, m_adapter->index)) ShowConnection(*row);
}

}  // namespace korvane
