/*
 * Turns an icon resource number into a bitmap and builds the image lists for the device tree and
 * for the Properties window's rows. A number is looked up in kDeviceArt, whose entry names a
 * desktop theme icon and the colour and letter of a picture drawn when the theme has none. Users
 * of the lists pick pictures by index, so the order of the Add calls matters.
 */
#include "modules/hardware/device_icons_wx.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>

#include "modules/hardware/devmanager_scan.h"
#include "resources/command_ids.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

struct DeviceArt {
  int resource;
  const char* theme;  // freedesktop icon name
  unsigned colour;    // of the drawn stand-in
  char letter;
};

constexpr DeviceArt kDeviceArt[] = {
    {151, "input-tablet", 0x5D4037, 'I'},             // input panel
    {152, "printer", 0x37474F, 'P'},                  // serial port
    {153, "network-wireless", 0xC62828, 'R'},         // infrared
    {155, "audio-card", 0x6A1B9A, 'C'},               // audio codec
    {156, "multimedia-player", 0x4527A0, 'W'},        // wave API manager
    {157, "drive-harddisk", 0x455A64, 'D'},           // disk drive
    {158, "network-wired", 0x00838F, 'N'},            // network adapter
    {159, "modem", 0x2E7D32, 'M'},                    // modem
    {160, "audio-speakers", 0x8E24AA, 'A'},           // wave audio
    {163, "dialog-question", 0x757575, '?'},          // other device
    {164, "bluetooth", 0x1565C0, 'B'},                // Bluetooth
    {165, "computer", 0x283593, 'S'},                 // system device
    {174, "application-x-sharedlib", 0x4E342E, 'L'},  // driver file
};

// rgb packs red, green and blue in one byte each: 0x5D4037 gives 0x5D, 0x40 and 0x37. At size 16
// the letter's font is 9 pixels high (16 * 6 / 10 in whole numbers).
wxBitmap DrawnIcon(int size, unsigned rgb, char letter) {
  const wxColour colour(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
  wxBitmap bmp(size, size, 32);
  bmp.UseAlpha();
  wxMemoryDC dc(bmp);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetBrush(wxBrush(colour));
  dc.SetPen(wxPen(colour.ChangeLightness(60)));
  dc.DrawRoundedRectangle(1, 1, size - 2, size - 2, size / 6.0);
  dc.SetFont(wxFont(wxFontInfo(wxSize(0, size * 6 / 10)).Family(wxFONTFAMILY_SWISS).Bold()));
  dc.SetTextForeground(*wxWHITE);
  const wxString text(letter);
  const wxSize extent = dc.GetTextExtent(text);
  dc.DrawText(text, (size - extent.x) / 2, (size - extent.y) / 2);
  // The bitmap must leave the DC before it is used elsewhere.
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

wxBitmap ThemeIcon(const DeviceArt& art, int size) {
  wxBitmap bmp = wxArtProvider::GetBitmap(art.theme, wxART_OTHER, wxSize(size, size));
  // A theme may answer with another size, while an image list needs pictures of one size.
  if (bmp.IsOk() && (bmp.GetWidth() != size || bmp.GetHeight() != size))
    bmp = wxBitmap(bmp.ConvertToImage().Rescale(size, size, wxIMAGE_QUALITY_HIGH));
  return bmp.IsOk() ? bmp : DrawnIcon(size, art.colour, art.letter);
}

}  // namespace

wxBitmap DeviceIconBitmap(int resource, int size) {
  // 173 is the suite's own picture, shared with the Memory page.
  if (resource == res::kMemoryIcon) return ui::ResourceBitmap(resource, size);
  for (const DeviceArt& art : kDeviceArt)
    if (art.resource == resource) return ThemeIcon(art, size);
  // A number without an entry, such as 154, ends here.
  return wxNullBitmap;
}

std::unique_ptr<wxImageList> CreateDeviceTreeImages() {
  const int size = ui::Scaled(16);
  auto images = std::make_unique<wxImageList>(size, size, true, kDeviceTreeImageCount);
  wxImageList* shared = ui::SharedSmallImages();
  constexpr int kHandheldPicture = 4;
  // Picture 4 needs a list of at least five; otherwise an H is drawn, so index 0 is filled first
  // either way and the loop can start at 1.
  images->Add(shared && shared->GetImageCount() > kHandheldPicture
                  ? shared->GetBitmap(kHandheldPicture)
                  : DrawnIcon(size, 0x283593, 'H'));
  for (int i = 1; i < kDeviceTreeImageCount; ++i)
    images->Add(DeviceIconBitmap(kDeviceTreeIcons[i], size));
  return images;
}

std::unique_ptr<wxImageList> CreateDevicePropertyImages() {
  const int size = ui::Scaled(16);
  auto images = std::make_unique<wxImageList>(size, size, true, 2);
  // The order must match kValueRowImage (0) and kDriverRowImage (1), which the rows carry.
  images->Add(DeviceIconBitmap(res::kMemoryIcon, size));
  images->Add(DeviceIconBitmap(174, size));
  return images;
}

}  // namespace korvane
