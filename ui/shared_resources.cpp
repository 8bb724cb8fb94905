#include "ui/shared_resources.h"

#include <wx/artprov.h>
#include <wx/cursor.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>
#include <wx/settings.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "common/shell_helpers.h"
#include "platform/display_scale.h"
#include "resources/command_ids.h"
#include "ui/shared_artwork.h"

namespace korvane::ui {
namespace {

double g_scale = 1.0;
std::unique_ptr<wxFont> g_linkFont, g_smallFont, g_boldFont, g_dialogFont;
std::unique_ptr<wxImageList> g_sharedImages, g_systemIcons;

// Point sizes are the handheld's: the toolkit's text resolution carries the
// scale (SetDisplayScale).
wxFont MakeFont(double points, bool bold, bool underlined) {
  wxFontInfo info(points);
  info.FaceName("Tahoma").Bold(bold).Underlined(underlined);
  wxFont font(info);
  // Without Tahoma the toolkit falls back to its sans face at the same size.
  if (!font.IsOk())
    font = wxFont(wxFontInfo(points).Family(wxFONTFAMILY_SWISS).Bold(bold).Underlined(underlined));
  return font;
}

const wxFont& OrNull(const std::unique_ptr<wxFont>& font) { return font ? *font : wxNullFont; }

// A font asked for by its pixel height is found by measuring text in one
// size after another: the tiles' letters, drawn a dozen times for each
// image list, take their font from here, made once per height and scale.
struct TileFont {
  int pixels;
  double scale;
  wxFont font;
};
std::vector<TileFont> g_tileFonts;

const wxFont& TileLetterFont(int pixels) {
  for (const TileFont& kept : g_tileFonts)
    if (kept.pixels == pixels && kept.scale == g_scale) return kept.font;
  g_tileFonts.push_back(
      {pixels, g_scale, wxFont(wxFontInfo(wxSize(0, pixels)).Family(wxFONTFAMILY_SWISS).Bold())});
  return g_tileFonts.back().font;
}

// A drawn stand-in: a rounded tile in the entry's colour with its initial.
wxBitmap DrawnTile(int size, const wxColour& colour, const wxString& letter) {
  wxBitmap bmp(size, size, 32);
  bmp.UseAlpha();
  {
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetBrush(wxBrush(colour));
    dc.SetPen(wxPen(colour.ChangeLightness(60)));
    dc.DrawRoundedRectangle(1, 1, size - 2, size - 2, size / 6.0);
    dc.SetFont(TileLetterFont(size * 6 / 10));
    dc.SetTextForeground(*wxWHITE);
    const wxSize extent = dc.GetTextExtent(letter);
    dc.DrawText(letter, (size - extent.x) / 2, (size - extent.y) / 2);
  }
  return bmp;
}

// Share of an image's visible pixels that must stand out from a white page
// for the picture to be seen at all; the desktop theme's pale greys fail.
constexpr double kMinInkShare = 0.25;
constexpr int kMinContrast = 96;  // of 255, in the darkest channel

bool StandsOutOnWhite(const wxBitmap& bmp) {
  wxImage img = bmp.ConvertToImage();
  if (img.HasMask()) img.InitAlpha();
  int visible = 0, inked = 0;
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) {
      if (img.HasAlpha() && img.GetAlpha(x, y) < 128) continue;
      ++visible;
      const int darkest = std::min({img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)});
      inked += 255 - darkest >= kMinContrast;
    }
  return visible > 0 && inked >= kMinInkShare * visible;
}

wxBitmap ThemeOr(const char* themeName, const wxArtID& artId, int size, const wxColour& colour,
                 const wxString& letter) {
  wxBitmap bmp;
  if (themeName && *themeName)
    bmp = wxArtProvider::GetBitmap(themeName, wxART_OTHER, wxSize(size, size));
  if (!bmp.IsOk() && !artId.empty())
    bmp = wxArtProvider::GetBitmap(artId, wxART_OTHER, wxSize(size, size));
  if (bmp.IsOk() && (bmp.GetWidth() != size || bmp.GetHeight() != size)) {
    wxImage img = bmp.ConvertToImage();
    bmp = wxBitmap(img.Rescale(size, size, wxIMAGE_QUALITY_HIGH));
  }
  return bmp.IsOk() && StandsOutOnWhite(bmp) ? bmp : DrawnTile(size, colour, letter);
}

// The launcher's images by index: theme icon, and the colour and letter of
// the tile drawn when the theme has no such icon.
struct Artwork {
  const char* theme;
  unsigned colour;
  char letter;
};
constexpr std::array<Artwork, 15> kLauncherArt = {{
    {"media-flash", 0x2E7D32, 'S'},               // 0 storage card
    {"utilities-system-monitor", 0x1565C0, 'T'},  // 1 task manager
    {"folder-pictures", 0xAD1457, 'M'},           // 2 media files
    {"help-about", 0x455A64, 'A'},                // 3 about
    {"network-wired", 0x00838F, 'N'},             // 4 network
    {"computer", 0x6A1B9A, 'D'},                  // 5 device manager
    {"web-browser", 0xEF6C00, 'I'},               // 6 internet option
    {"dialog-information", 0x283593, 'S'},        // 7 system
    {"media-memory", 0x558B2F, 'M'},              // 8 memory
    {"battery", 0xF9A825, 'P'},                   // 9 power
    {"application-x-sharedlib", 0x4E342E, 'D'},   // 10 DLL's
    {"application-x-executable", 0x37474F, 'R'},  // 11 ActiveX
    {"x-office-spreadsheet", 0x00695C, 'D'},      // 12 databases
    {"system-software-install", 0x1B5E20, 'I'},   // 13 installed software
    {"applications-other", 0x4527A0, 'A'},        // 14 application files
}};

// Pictures 0 to 7 of the launcher's small list are its own (the first
// entries of the large list's artwork, drawn small).
constexpr int kLauncherOwnSmallImages = 8;

wxBitmap LauncherPicture(int index, int size) {
  const auto& art = kLauncherArt[static_cast<std::size_t>(index)];
  return ThemeOr(art.theme, wxArtID(), size,
                 wxColour(art.colour >> 16, (art.colour >> 8) & 0xFF, art.colour & 0xFF),
                 wxString(art.letter));
}

}  // namespace

double DisplayScale() { return g_scale; }
void SetDisplayScale(double scale) {
  g_scale = ce::IsUsableScale(scale) ? scale : 1.0;
  ce::ApplyToolkitTextScale(g_scale);
}
int Scaled(int px) { return static_cast<int>(std::lround(px * g_scale)); }
int Unscaled(int px) { return static_cast<int>(std::lround(px / g_scale)); }

void CreateSharedFonts() {
  // 13 px at the handheld's 96 dpi is close to 10 pt.
  g_linkFont = std::make_unique<wxFont>(MakeFont(13 * 72.0 / 96.0, false, true));
  g_smallFont = std::make_unique<wxFont>(MakeFont(7, false, false));
  g_boldFont = std::make_unique<wxFont>(MakeFont(8.5, true, false));
  g_dialogFont = std::make_unique<wxFont>(MakeFont(8, false, false));
}

void ReleaseSharedFonts() {
  g_linkFont.reset();
  g_smallFont.reset();
  g_boldFont.reset();
  g_dialogFont.reset();
  g_tileFonts.clear();
}

const wxFont& LinkFont() { return OrNull(g_linkFont); }
const wxFont& SmallFont() { return OrNull(g_smallFont); }
const wxFont& BoldFont() { return OrNull(g_boldFont); }
const wxFont& DialogFont() { return OrNull(g_dialogFont); }

wxImageList* SharedSmallImages() {
  if (!g_sharedImages) {
    const int size = Scaled(16);
    g_sharedImages = std::make_unique<wxImageList>(size, size, true, kSharedImageCount);
    for (int i = 0; i < kSharedImageCount; ++i)
      g_sharedImages->Add(DrawSharedImage(static_cast<SharedImage>(i), size));
  }
  return g_sharedImages.get();
}

wxImageList* SystemSmallIcons() {
  if (!g_systemIcons) {
    const int size = Scaled(16);
    g_systemIcons = std::make_unique<wxImageList>(size, size, true);
    for (const auto& art : SystemIconArtwork())
      g_systemIcons->Add(ThemeOr(art.themeIcon.c_str(), wxART_NORMAL_FILE, size,
                                 wxColour(90, 90, 90), wxString(art.name.substr(0, 1))));
  }
  return g_systemIcons.get();
}

wxBitmap SystemLargeIcon(int index) {
  const auto artwork = SystemIconArtwork();
  if (index < 0 || index >= static_cast<int>(artwork.size())) return wxNullBitmap;
  const auto& art = artwork[static_cast<std::size_t>(index)];
  return ThemeOr(art.themeIcon.c_str(), wxART_NORMAL_FILE, Scaled(32), wxColour(90, 90, 90),
                 wxString(art.name.substr(0, 1)));
}

void ReleaseSharedImages() {
  g_sharedImages.reset();
  g_systemIcons.reset();
}

wxBitmap ResourceBitmap(int resource, int width, int height) {
  if (resource == res::kSeparatorBitmap) {
    wxBitmap bmp(std::max(width, 1), std::max(height, 1));
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(wxColour(102, 102, 102)));
    dc.DrawLine(0, 0, bmp.GetWidth(), 0);
    return bmp;
  }
  if (resource == res::kLogoBitmap) {
    const int w = width > 0 ? width : Scaled(100), h = height > 0 ? height : Scaled(36);
    wxBitmap bmp(w, h);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.GradientFillLinear(wxRect(0, 0, w, h), wxColour(23, 72, 127), wxColour(87, 136, 191));
    // The largest bold face that fits the logo.
    wxSize extent;
    for (int px = h * 3 / 4; px > 6; --px) {
      dc.SetFont(wxFont(wxFontInfo(wxSize(0, px)).Family(wxFONTFAMILY_SWISS).Bold()));
      extent = dc.GetTextExtent("Korvane");
      if (extent.x <= w * 9 / 10 && extent.y <= h) break;
    }
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText("Korvane", (w - extent.x) / 2, (h - extent.y) / 2);
    return bmp;
  }
  const int size = width > 0 ? width : Scaled(16);
  if (resource == res::kAppIcon)
    return ThemeOr("utilities-system-monitor", wxART_INFORMATION, size, wxColour(23, 72, 127), "K");
  if (resource == res::kMemoryIcon)
    return ThemeOr("media-memory", wxART_HARDDISK, size, wxColour(85, 139, 47), "M");
  if (resource == res::kBatteryIcon)
    return ThemeOr("battery", wxArtID(), size, wxColour(249, 168, 37), "B");
  if (resource == res::kPlugIcon)
    return ThemeOr("ac-adapter", wxArtID(), size, wxColour(46, 125, 50), "~");
  if (resource == res::kChargingBitmap)
    return ThemeOr("battery-good-charging", wxArtID(), size, wxColour(46, 125, 50), "+");
  if (resource == res::kDatabaseIcon)
    return ThemeOr("x-office-spreadsheet", wxART_REPORT_VIEW, size, wxColour(0, 105, 92), "D");
  return DrawnTile(size, wxColour(128, 128, 128), "?");
}

wxImageList* CreateLauncherImages(bool large) {
  const int size = Scaled(large ? 32 : 16);
  auto* list = new wxImageList(size, size, true, 15);
  // The large list has a picture of its own for every entry; the small one
  // only for the first eight, then the memory icon and shared images.
  const int own = large ? 15 : kLauncherOwnSmallImages;
  for (int i = 0; i < own; ++i) list->Add(LauncherPicture(i, size));
  if (large) return list;
  list->Add(ResourceBitmap(res::kMemoryIcon, size, size));
  const wxImageList* shared = SharedSmallImages();
  for (int index : kLauncherSharedImages) list->Add(shared->GetBitmap(index));
  return list;
}

}  // namespace korvane::ui
