/*
 * Lays out the Power page as a dialog template and fills its controls from a fresh power reading.
 * Two static objects register the template and the page class. Refresh queries the status,
 * computes the figures and writes them to the controls, and Activate takes the same path. Each
 * control is looked up by id and skipped when it is not there.
 */
#include "modules/system/power_page.h"

#include <wx/stattext.h>
#include <wx/wupdlock.h>
#include <wx/wx.h>

#include "common/module_ids.h"
#include "common/shell_helpers.h"
#include "framework/gauge_bar_ctrl.h"
#include "platform/current_device.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

constexpr const wchar_t* kPowerShortcut = L"\\Windows\\m_Power.lnk";
constexpr int kPowerApplet = 3;

// Both batteries share this layout, with every row placed relative to `top`. The main group at 2
// has its gauge at 30 and ends at 60; the backup group at 64 has its gauge at 92.
void AddBatteryGroup(DialogTemplate& t, int top, const wchar_t* caption, int box, int icon,
                     int label, int gauge, int percent) {
  using K = ControlKind;
  t.controls.push_back(Ctl(box, K::GroupBox, caption, 2, top, 162, 58));
  t.controls.push_back(
      Ctl(icon, K::Icon, L"", 8, top + 14, 16, 16, style::kLeft, res::kBatteryIcon));
  t.controls.push_back(Ctl(label, K::Static, L"Battery power remaining:", 30, top + 14, 128, 9));
  t.controls.push_back(Ctl(gauge, K::Gauge, L"", 30, top + 28, 100, 12));
  t.controls.push_back(Ctl(percent, K::Static, L"100%", 134, top + 30, 26, 9, style::kRight));
}

DialogTemplate PowerTemplate() {
  DialogTemplate t;
  t.id = CPowerPage::kTemplate;
  t.w = 166;
  t.h = 149;
  AddBatteryGroup(t, 2, L"Main Battery", 1082, 1010, CPowerPage::kMainLabel, CPowerPage::kMainGauge,
                  CPowerPage::kMainPercent);
  // Lies over the main percentage text, which starts at 134, 32. Both start in the same place
  // because ShowExternalPower shows one and hides the other.
  t.controls.push_back(Ctl(CPowerPage::kChargingPicture, ControlKind::Bitmap, L"", 138, 28, 16, 16,
                           style::kHidden, res::kChargingBitmap));
  AddBatteryGroup(t, 64, L"Backup Battery", 1083, 1007, CPowerPage::kBackupLabel,
                  CPowerPage::kBackupGauge, CPowerPage::kBackupPercent);
  t.controls.push_back(
      Ctl(CPowerPage::kSettingsLink, ControlKind::Link, L"Power settings", 4, 132, 70, 9));
  t.controls.push_back(Ctl(CPowerPage::kPlugIcon, ControlKind::Icon, L"", 144, 128, 16, 16,
                           style::kHidden, res::kPlugIcon));
  return t;
}

// Nothing reads these two objects: they exist for what their constructors do during static
// initialisation.
const DialogTemplateRegistration kTemplateRegistration(PowerTemplate);
const PageRegistration kRegistration(kPower, [] { return std::make_unique<CPowerPage>(); });

}  // namespace

CPowerPage::CPowerPage() : CModulePage(kTemplate) {}

void CPowerPage::OnInitDialog() {
  if (ui::BoldFont().IsOk()) {
    for (int box : {1082, 1083})
      if (wxWindow* w = Control(box)) w->SetFont(ui::BoldFont());
  }
  // With this range a battery percentage can be used directly as the gauge position.
  for (int gauge : {kMainGauge, kBackupGauge})
    if (auto* g = ControlAs<CGaugeBar>(gauge)) g->SetRange(0, 100);
  // The handler captures `this`, so the page has to live as long as its window can send the event.
  GetWindow()->Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnPowerSettings(); }, ui::WxId(kSettingsLink));
}

void CPowerPage::SetText(int id, const std::wstring& text) {
  if (auto* label = ControlAs<wxStaticText>(id)) label->SetLabel(text);
}

void CPowerPage::ShowBattery(int gaugeId, int labelId, int percentId, const BatteryFigures& f) {
  if (f.label) SetText(labelId, *f.label);
  if (auto* gauge = ControlAs<CGaugeBar>(gaugeId)) {
    gauge->m_strCaption = f.caption;
    gauge->SetPos(f.position);
  }
  SetText(percentId, f.percentText);
}

void CPowerPage::ShowExternalPower(bool external) {
  if (wxWindow* plug = Control(kPlugIcon)) plug->Show(external);
  if (wxWindow* picture = Control(kChargingPicture)) picture->Show(external);
  if (wxWindow* percent = Control(kMainPercent)) percent->Show(!external);
}

void CPowerPage::Refresh(bool reload) {
  // No list is cached that could be shown again, so a call without `reload` has nothing to do.
  if (!reload || !GetWindow()) return;
  // Holds back drawing until the function returns, so labels, gauges and icons change together
  // without flicker.
  wxWindowUpdateLocker noDrawing(GetWindow());
  // Nothing is kept between refreshes: each asks the system again.
  ce::SYSTEM_POWER_STATUS_EX2 status;
  const bool queried = QueryPowerStatus(status);
  m_figures = ComputePowerFigures(status, queried);
  if (m_figures.externalPower) ShowExternalPower(*m_figures.externalPower);
  ShowBattery(kMainGauge, kMainLabel, kMainPercent, m_figures.main);
  ShowBattery(kBackupGauge, kBackupLabel, kBackupPercent, m_figures.backup);
  // The caption can change while the position stays the same, so both gauges are repainted
  // explicitly.
  for (int gauge : {kMainGauge, kBackupGauge})
    if (wxWindow* g = Control(gauge)) g->Refresh();
  GetWindow()->Refresh();
}

void CPowerPage::Activate(bool active) {
  // Coming back to the page takes a new reading at once; leaving it needs no work.
  if (active) Refresh(true);
}

void CPowerPage::OnPowerSettings() {
  ce::DeviceImage* device = ce::CurrentDevice();
  if (!device) return;
  ce::WIN32_FIND_DATA data;
  const bool exists =
      static_cast<bool>(device->GetFileSystem().FindFirstFile(kPowerShortcut, data));
  // `data` is meaningful only when the file was found, so a missing shortcut passes 0 for the
  // attributes.
  switch (ChoosePowerSettingsAction(exists, exists ? data.dwFileAttributes : 0)) {
    case PowerSettingsAction::kControlPanel:
      OpenControlPanel(kPowerApplet, -1);
      break;
    case PowerSettingsAction::kOpenShortcut:
      ShellOpen(kPowerShortcut, L"", false);
      break;
    case PowerSettingsAction::kNothing:
      break;
  }
}

}  // namespace korvane
