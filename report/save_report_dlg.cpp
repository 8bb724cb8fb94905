/*
 * Builds the Save dialog from a registered template, gathers the user's choice in it and hands
 * that choice on to be saved. The edits and m_choice hold the same values in two places:
 * ReadControls copies from the window before a step uses the choice, and WriteControls shows a
 * changed choice again. RunSaveFlow shows the dialog, takes the choice after OK and gives
 * SaveChosenReport a callback through which the page makes its report.
 */
#include "report/save_report_dlg.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/module.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>
#include <wx/wx.h>

#include "common/message_box.h"
#include "common/module_ids.h"
#include "framework/dialog_builder.h"
#include "framework/dialog_keys_wx.h"
#include "framework/module_page.h"
#include "report/confirm_replace_dlg.h"
#include "report/folder_picker_dlg.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"

namespace korvane {
namespace {

constexpr int kTemplate = 166;
constexpr int kFileName = 1027;
constexpr int kFolder = 1028;
constexpr int kType = 1029;
constexpr int kHeader = 1030;
constexpr int kHeaderLabel = 1059;
constexpr int kBrowse = 1010;
constexpr int kRedactBox = 1057;

DialogTemplate SaveReportTemplate() {
  using K = ControlKind;
  DialogTemplate t;
  t.id = kTemplate;
  t.caption = L"Save";
  t.w = 161;
  t.h = 168;
  t.child = false;
  t.controls = {
      Ctl(-1, K::Static, L"File Name:", 4, 6, 153, 9),
      Ctl(kFileName, K::Edit, L"", 4, 16, 153, 12),
      Ctl(-1, K::Static, L"Folder:", 4, 32, 153, 9),
      Ctl(kFolder, K::Edit, L"", 4, 42, 131, 12),
      // A text button: the dialog builder has no push buttons.
      Ctl(kBrowse, K::Link, L"...", 139, 42, 18, 12, style::kCentre),
      Ctl(-1, K::Static, L"Save as Type:", 4, 58, 153, 9),
      Ctl(kType, K::ComboBox, L"", 4, 68, 153, 12),
      Ctl(kHeaderLabel, K::Static, L"Customize Header:", 4, 84, 153, 9),
      Ctl(kHeader, K::Edit, L"", 4, 94, 153, 12),
      Ctl(kOpenFolderBox, K::CheckBox, L"Open Containing Folder", 4, 112, 153, 10),
      Ctl(kOpenBrowserBox, K::CheckBox, L"Open with Internet Explorer", 4, 125, 153, 10),
      Ctl(kRedactBox, K::CheckBox, L"Hide personal data", 4, 138, 153, 10),
      Ctl(ctl::kOk, K::Link, L"OK", 20, 150, 50, 10, style::kCentre),
      Ctl(ctl::kCancel, K::Link, L"Cancel", 90, 150, 50, 10, style::kCentre),
  };
  return t;
}

// Registered while static objects are built, so the constructor can find the template by its id
// later.
const DialogTemplateRegistration g_template(SaveReportTemplate);

template <class T>
T* As(wxWindow* w) {
  return dynamic_cast<T*>(w);
}

std::wstring TextOf(wxWindow* w) {
  auto* edit = As<wxTextCtrl>(w);
  return edit ? edit->GetValue().ToStdWstring() : std::wstring();
}

// The replace question of the Save flow comes into use once wx is up
// (after every static object exists).
class SaveFlowModule : public wxModule {
 public:
  bool OnInit() override {
    // The pointer is to this module's own member, so OnExit has to take it back before the module
    // is destroyed.
    SetReplaceQuestion(&m_question);
    return true;
  }
  void OnExit() override { SetReplaceQuestion(nullptr); }

 private:
  DialogReplaceQuestion m_question;
  wxDECLARE_DYNAMIC_CLASS(SaveFlowModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(SaveFlowModule, wxModule);

}  // namespace

CSaveReportDlg::CSaveReportDlg(wxWindow* parent) {
  const DialogTemplate* t = FindDialogTemplate(kTemplate);
  Create(parent, wxID_ANY, t ? wxString(t->caption) : wxString("Save"));
  SetBackgroundColour(*wxWHITE);
  // Without a template the dialog has no controls. Control then returns null for each id, which is
  // why its users test the result.
  if (t) {
    SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
    m_controls = ui::BuildDialogControls(this, *t);
  }
  // The order of the entries must follow ReportFormat, since the selected index is compared with
  // kReportHtml and kReportXml.
  if (auto* type = As<wxComboBox>(Control(kType))) {
    type->Append("HTML (*.htm)");
    type->Append("XML (*.xml)");
    type->SetSelection(kReportHtml);
  }
  m_choice.fileName = DefaultReportFileName();
  m_choice.folder = InitialReportFolder(ReportSettingsRegistry(), ReportShell());

  // Bound before WriteControls runs, because SetValue sends wxEVT_TEXT and so sets the flag. An
  // empty first folder equals the empty edit, so nothing is written and the flag stays clear until
  // the folder changes.
  if (wxWindow* folder = Control(kFolder))
    folder->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_bFolderChanged = true; });
  if (wxWindow* type = Control(kType))
    type->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnTypeChanged(); });
  for (int box : {kOpenFolderBox, kOpenBrowserBox})
    if (wxWindow* w = Control(box))
      w->Bind(wxEVT_CHECKBOX, [this, box](wxCommandEvent&) { OnCheckBox(box); });
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, ui::WxId(kBrowse));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, ui::WxId(ctl::kOk));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, ui::WxId(ctl::kCancel));
  BindDialogKeys(this);

  // Filling the folder edit counts as a change, so OK keeps the folder.
  WriteControls();
}

CSaveReportDlg::~CSaveReportDlg() = default;

wxWindow* CSaveReportDlg::Control(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

void CSaveReportDlg::ReadControls() {
  m_choice.fileName = TextOf(Control(kFileName));
  m_choice.folder = TextOf(Control(kFolder));
  m_choice.header = TextOf(Control(kHeader));
  if (auto* type = As<wxComboBox>(Control(kType)))
    m_choice.format = type->GetSelection() == kReportXml ? kReportXml : kReportHtml;
  // These two states come from m_boxes, which OnCheckBox keeps up to date; the redaction box is
  // not in it and is read from its control.
  m_choice.openFolderChecked = m_boxes.Checked(kOpenFolderBox);
  m_choice.openBrowserChecked = m_boxes.Checked(kOpenBrowserBox);
  if (auto* redact = As<wxCheckBox>(Control(kRedactBox))) m_choice.redact = redact->GetValue();
}

void CSaveReportDlg::WriteControls() {
  auto put = [this](int id, const std::wstring& text) {
    auto* edit = As<wxTextCtrl>(Control(id));
    // Equal text is not written again, as SetValue would send another change event and mark an
    // untouched folder as changed.
    if (edit && edit->GetValue().ToStdWstring() != text) edit->SetValue(text);
  };
  put(kFileName, m_choice.fileName);
  put(kFolder, m_choice.folder);
  put(kHeader, m_choice.header);
}

void CSaveReportDlg::OnTypeChanged() {
  const std::wstring name = TextOf(Control(kFileName));
  if (name.empty()) return;
  auto* type = As<wxComboBox>(Control(kType));
  const int format = type && type->GetSelection() == kReportXml ? kReportXml : kReportHtml;
  // The header can be typed only for HTML. Its text stays in the disabled edit, so it is there
  // again when HTML is chosen, and ReadControls reads it for XML too.
  for (int id : {kHeader, kHeaderLabel})
    if (wxWindow* w = Control(id)) w->Enable(format == kReportHtml);
  if (auto* edit = As<wxTextCtrl>(Control(kFileName)))
    edit->SetValue(RenameForFormat(name, format));
}

void CSaveReportDlg::OnCheckBox(int boxId) {
  auto* box = As<wxCheckBox>(Control(boxId));
  if (!box) return;
  m_boxes.Set(boxId, box->GetValue());
  // A click on one box may change the state of the other, so both are set from m_boxes. In wx,
  // SetValue on a check box sends no event, so this does not call itself.
  for (int id : {kOpenFolderBox, kOpenBrowserBox})
    if (auto* w = As<wxCheckBox>(Control(id))) {
      w->SetValue(m_boxes.Checked(id));
      w->Enable(m_boxes.Enabled(id));
    }
}

void CSaveReportDlg::OnBrowse() {
  // Takes in what was typed so far, so the picker starts at that folder and WriteControls does not
  // put older text over the name and header.
  ReadControls();
  CFolderPickerDlg picker(this, m_choice.folder);
  if (picker.ShowModal() != wxID_OK) return;
  m_choice.folder = picker.Path();
  WriteControls();
}

bool CSaveReportDlg::Accept() {
  ReadControls();
  std::wstring message;
  if (!CompleteSaveChoice(m_choice, &message)) {
    SuiteMessageBox(message, L"Korvane", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  {
    // Shows the choice as CompleteSaveChoice left it, with repainting held back until all the
    // edits are filled.
    wxWindowUpdateLocker freeze(this);
    WriteControls();
  }
  // Reached only with an accepted choice, so a folder that was refused is not remembered.
  if (m_bFolderChanged) StoreReportFolder(ReportSettingsRegistry(), m_choice.folder);
  return true;
}

void RunSaveFlow(CModulePage& page, const ModuleDescriptor& module) {
  SaveReportChoice choice;
  {
    // The inner scope destroys the dialog before the report is made, so the choice is copied out
    // first.
    CSaveReportDlg dialog(page.GetWindow());
    if (dialog.ShowModal() != wxID_OK) return;
    choice = dialog.Choice();
  }
  wxBusyCursor wait;
  SaveChosenReport(choice, module,
                   [&page](int id, int format, const std::wstring& path, std::wstring& title) {
                     return page.SaveReport(id, format, path, title);
                   });
}

}  // namespace korvane
