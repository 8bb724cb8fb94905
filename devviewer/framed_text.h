// A one-line text inside a one-pixel frame, painted by the control itself:
// GTK draws no border around a plain label.
#pragma once

#include <wx/control.h>
#include <wx/dc.h>

namespace quorra {

class CFramedText : public wxControl {
 public:
  CFramedText(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos,
              const wxSize& size);

  // The text as given: no mnemonic processing.
  void SetLabel(const wxString& text) override;
  wxString GetLabel() const override { return m_text; }
  // The frame and the text, as the paint handler draws them.
  void PaintTo(wxDC& dc);

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);

  wxString m_text;
};

}  // namespace quorra
