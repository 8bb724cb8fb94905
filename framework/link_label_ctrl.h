// CLinkLabel: a text that acts as a button. Blue and underlined, red while
// the pen is down on it; a tap released over it sends its id to the parent
// as a button command (wxEVT_BUTTON). CLinkLabelQuiet looks and behaves the
// same but keeps its taps to itself.
#pragma once

#include <wx/control.h>

#include "framework/link_press.h"

namespace korvane {

class CLinkLabel : public wxControl {
 public:
  CLinkLabel(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos,
             const wxSize& size, bool centred);

  bool IsPressed() const { return m_press.IsPressed(); }
  wxColour TextColour() const;
  // Sends the tap as if pen down and up happened over the text.
  void SimulateTap();

 protected:
  virtual void OnTap();
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent&);
  void OnLeftDown(wxMouseEvent&);
  void OnLeftUp(wxMouseEvent&);
  void OnMotion(wxMouseEvent&);
  void OnCaptureLost(wxMouseCaptureLostEvent&);
  bool Inside(const wxPoint& p) const { return wxRect(GetClientSize()).Contains(p); }

  LinkPressTracker m_press;
  bool m_bCentred;
};

class CLinkLabelQuiet : public CLinkLabel {
 public:
  using CLinkLabel::CLinkLabel;

 protected:
  void OnTap() override {}
};

}  // namespace korvane
