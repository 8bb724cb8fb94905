/*
 * Translates a Win32-style message box request into a modal wx dialog, then maps the button
 * pressed back to a Win32 result code.
 */
#include "ui/wx_message_box.h"

#include <wx/msgdlg.h>
#include <wx/wx.h>

namespace korvane::ui {

int WxMessageBoxSink::Show(const std::wstring& text, const std::wstring& caption, unsigned type) {
  long style = 0;
  // The low four bits pick the buttons, the next four the icon: 0x24 splits into 0x4, MB_YESNO,
  // and 0x20, MB_ICONQUESTION.
  switch (type & 0xF) {
    case MB_OKCANCEL:
      style = wxOK | wxCANCEL;
      break;
    case MB_YESNO:
      style = wxYES_NO;
      break;
    case MB_YESNOCANCEL:
      style = wxYES_NO | wxCANCEL;
      break;
    default:
      style = wxOK;
      break;
  }
  switch (type & 0xF0) {
    case MB_ICONERROR:
      style |= wxICON_ERROR;
      break;
    case MB_ICONQUESTION:
      style |= wxICON_QUESTION;
      break;
    case MB_ICONEXCLAMATION:
      style |= wxICON_WARNING;
      break;
    case MB_ICONINFORMATION:
      style |= wxICON_INFORMATION;
      break;
    default:
      break;
  }
  // wxTheApp is null while no application object exists; the dialog then gets no parent.
  wxMessageDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxString(text),
                         wxString(caption), style);
  switch (dialog.ShowModal()) {
    case wxID_OK:
      return IDOK;
    case wxID_YES:
      return IDYES;
    case wxID_NO:
      return IDNO;
    // wxID_CANCEL lands here too.
    default:
      return IDCANCEL;
  }
}

}  // namespace korvane::ui
