/*
 * Supplies the viewer's pictures, from the desktop's icon theme where possible and drawn
 * otherwise. LoadQuorraIcon looks up the art for an id, asks wxArtProvider for the theme icon,
 * scales it and keeps it if it is legible; if not, DrawFallbackIcon paints a coloured tile with a
 * letter. CreateTreeImageList does this for each id in kTreeIcons.
 */
#include "devviewer/tree_images.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>

#include "devviewer/icon_order.h"

namespace quorra {

namespace {

struct IconArt {
  int id;
  const char* themeName;
  char letter;
  unsigned char r, g, b;
};

// The second row must stay icon 111, because ArtFor falls back to it by position.
constexpr IconArt kArt[] = {
    {101, "pda", 'V', 0x20, 0x50, 0xA0},
    {111, "preferences-other", '?', 0x80, 0x80, 0x80},
    {112, "input-keyboard", 'K', 0x30, 0x70, 0x30},
    {113, "utilities-terminal", 'S', 0x60, 0x40, 0x20},
    {115, "network-wireless", 'I', 0xA0, 0x20, 0x20},
    {116, "audio-volume-high", 'W', 0x80, 0x30, 0x80},
    {117, "audio-x-generic", 'C', 0x60, 0x20, 0x80},
    {118, "multimedia-player", 'M', 0x80, 0x20, 0x60},
    {119, "drive-harddisk", 'D', 0x40, 0x40, 0x40},
    {120, "network-wired", 'N', 0x20, 0x70, 0x70},
    {121, "modem", 'M', 0x20, 0x40, 0x70},
    {123, "audio-card", 'A', 0x70, 0x20, 0x70},
    {124, "application-x-executable", 'F', 0x50, 0x50, 0x70},
    {125, "preferences-system", 'R', 0x30, 0x60, 0x90},
    {128, "media-flash", 'P', 0x90, 0x60, 0x10},
    {129, "computer", 'B', 0x20, 0x60, 0x40},
    {130, "drive-removable-media", 'U', 0x50, 0x60, 0x50},
    {131, "folder-open", 'O', 0xB0, 0x90, 0x20},
    {132, "folder", 'F', 0xB0, 0x90, 0x20},
    {kRefreshBitmap, "view-refresh", 'R', 0x20, 0x80, 0x20},
    {kPropertiesBitmap, "document-properties", 'i', 0x20, 0x40, 0x90},
};

const IconArt& ArtFor(int iconId) {
  for (const IconArt& art : kArt)
    if (art.id == iconId) return art;
  return kArt[1];  // the "other device" picture
}

// Symbolic theme icons come out as faint grey outlines; those read worse
// than the drawn picture.
bool IsLegible(const wxBitmap& bitmap) {
  // Counts the pixels that are both opaque and dark, and asks for at least a tenth of the picture.
  wxImage image = bitmap.ConvertToImage();
  const int pixels = image.GetWidth() * image.GetHeight();
  int solid = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (image.HasAlpha() && image.GetAlpha(x, y) < 128) continue;
      if (image.HasMask() && image.IsTransparent(x, y)) continue;
      // A weighted mean of 3, 6 and 1 tenths: mid grey 128 gives 128 and counts, light grey 200
      // does not.
      int luminance =
          (image.GetRed(x, y) * 3 + image.GetGreen(x, y) * 6 + image.GetBlue(x, y)) / 10;
      if (luminance < 170) ++solid;
    }
  }
  // A 16 x 16 picture has 256 pixels, so 26 solid ones pass and 25 do not. An empty picture fails.
  return pixels > 0 && solid * 10 >= pixels;
}

}  // namespace

wxBitmap DrawFallbackIcon(int iconId, int size) {
  const IconArt& art = ArtFor(iconId);
  wxBitmap bitmap(size, size);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  wxColour colour(art.r, art.g, art.b);
  dc.SetBrush(wxBrush(colour));
  dc.SetPen(wxPen(colour.ChangeLightness(60)));
  dc.DrawRoundedRectangle(1, 1, size - 2, size - 2, size / 5.0);
  // The letter is two thirds of the tile high, 16 pixels for a size of 24.
  wxFont font(wxFontInfo(wxSize(0, size * 2 / 3)).Bold());
  dc.SetFont(font);
  dc.SetTextForeground(*wxWHITE);
  wxString text(art.letter);
  wxSize extent = dc.GetTextExtent(text);
  dc.DrawText(text, (size - extent.x) / 2, (size - extent.y) / 2);
  // Releases the bitmap from the DC before it is returned.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

wxBitmap LoadQuorraIcon(int iconId, int size) {
  const IconArt& art = ArtFor(iconId);
  wxBitmap bitmap =
      wxArtProvider::GetBitmap(wxString::FromAscii(art.themeName), wxART_OTHER, wxSize(size, size));
  // A theme may deliver another size than the one asked for, while the image list needs `size`.
  if (bitmap.IsOk() && bitmap.GetWidth() != size) {
    wxImage image = bitmap.ConvertToImage();
    bitmap = wxBitmap(image.Rescale(size, size, wxIMAGE_QUALITY_HIGH));
  }
  return bitmap.IsOk() && IsLegible(bitmap) ? bitmap : DrawFallbackIcon(iconId, size);
}

std::unique_ptr<wxImageList> CreateTreeImageList(int size) {
  auto list = std::make_unique<wxImageList>(size, size, true, static_cast<int>(kTreeIcons.size()));
  // Added in array order, which makes each position the index that the img constants name.
  for (int icon : kTreeIcons) list->Add(LoadQuorraIcon(icon, size));
  return list;
}

}  // namespace quorra
