#include "ui/tree_buttons.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>

#include "ui/shared_resources.h"

namespace korvane::ui {
namespace {

// A boxed plus or minus, as the handheld's trees show them.
wxBitmap DrawExpander(int size, bool expanded) {
  wxImage image(size, size);
  image.InitAlpha();
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) image.SetAlpha(x, y, 0);
  const int line = std::max(1, size / 11);
  auto paint = [&](int x0, int y0, int w, int h, unsigned char grey) {
    for (int y = y0; y < y0 + h && y < size; ++y)
      for (int x = x0; x < x0 + w && x < size; ++x) {
        image.SetRGB(x, y, grey, grey, grey);
        image.SetAlpha(x, y, 255);
      }
  };
  paint(0, 0, size, size, 128);                              // the box's frame
  paint(line, line, size - 2 * line, size - 2 * line, 255);  // its white inside
  const int mid = (size - line) / 2, arm = size / 4;
  paint(arm, mid, size - 2 * arm, line, 0);  // minus
  if (!expanded) paint(mid, arm, line, size - 2 * arm, 0);
  return wxBitmap(image);
}

}  // namespace

void ScaleTreeButtons(wxTreeCtrl* tree) {
  if (!tree) return;
#ifdef wxHAS_GENERIC_TREECTRL
  const int size = Scaled(kTreeButtonSize);
  auto* buttons = new wxImageList(size, size, false, 4);
  // Closed, closed and selected, open, open and selected.
  for (bool expanded : {false, false, true, true}) buttons->Add(DrawExpander(size, expanded));
  tree->AssignButtonsImageList(buttons);
#endif
  tree->SetIndent(static_cast<unsigned>(Scaled(kTreeIndent)));
}

}  // namespace korvane::ui
