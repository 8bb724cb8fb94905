// The viewer's pictures: icon resources from the desktop theme, drawn
// when the theme has none, at the window's scale.
#pragma once

#include <wx/bitmap.h>
#include <wx/imaglist.h>

#include <memory>

namespace quorra {

// Icon resource `iconId` (101, 111-132) or bitmap 106's images (1060, 1061).
wxBitmap LoadQuorraIcon(int iconId, int size);
// The drawn picture alone (for when the theme has none).
wxBitmap DrawFallbackIcon(int iconId, int size);
// The tree's 18 images in their fixed order.
std::unique_ptr<wxImageList> CreateTreeImageList(int size);

inline constexpr int kRefreshBitmap = 1060;
inline constexpr int kPropertiesBitmap = 1061;

}  // namespace quorra
