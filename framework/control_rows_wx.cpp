/*
 * Raises a row's template height, already scaled to pixels, to its tallest control's need; padding
 * is added only to the controls' side.
 */
#include "framework/control_rows_wx.h"

#include <algorithm>

#include "framework/dialog_builder.h"

namespace korvane {

int ControlRowHeight(int rowUnits, std::initializer_list<const wxWindow*> controls, int padding) {
  int height = ui::DialogSizeToPixels(0, rowUnits).y;
  for (const wxWindow* control : controls)
    if (control) height = std::max(height, control->GetBestSize().y + padding);
  return height;
}

}  // namespace korvane
