// CGaugeBar: a progress bar that paints itself, as one shaded bar (smooth)
// or a row of segments, with a caption that is white over the fill and
// black elsewhere.
#pragma once

#include <wx/window.h>

#include <string>

#include "framework/gauge_geometry.h"

namespace korvane {

class CGaugeBar : public wxWindow {
 public:
  CGaugeBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, bool smooth,
            bool vertical);

  void SetRange(int lower, int upper);
  void SetPos(int position);
  int GetPos() const { return m_nPos; }

  // Pages assign the caption before setting the position.
  std::wstring m_strCaption;
  double m_dFraction = 0;

  // Paints the whole control into `dc` (the paint handler's buffer).
  void PaintTo(wxDC& dc);

 private:
  void OnPaint(wxPaintEvent&);

  int m_nLower = 0, m_nUpper = 100, m_nPos = 0;
  bool m_bSmooth, m_bVertical;
};

}  // namespace korvane
