#include "framework/icon_list_ctrl.h"

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/module.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <map>
#include <tuple>

#include "platform/current_device.h"
#include "platform/filesystem.h"
#include "platform/icon.h"
#include "platform/pe_image.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

constexpr int kIconSize = 16;
// Larger server files are not read for an icon.
constexpr std::uint64_t kMaxServerFileBytes = 32u << 20;

wxBitmap DefaultIcon() {
  if (const wxImageList* shared = ui::SharedSmallImages())
    if (shared->GetImageCount() > CIconListCtrl::kDefaultIconImage)
      return shared->GetBitmap(CIconListCtrl::kDefaultIconImage);
  // A plain framed square stands in while the shared images are missing.
  wxBitmap bmp(kIconSize, kIconSize);
  wxMemoryDC dc(bmp);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(*wxGREY_PEN);
  dc.SetBrush(*wxLIGHT_GREY_BRUSH);
  dc.DrawRectangle(2, 2, kIconSize - 4, kIconSize - 4);
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

wxBitmap ToBitmap(const ce::IconImage& icon) {
  wxImage image(icon.width, icon.height);
  image.InitAlpha();
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width; ++x) {
      const std::size_t p = 4 * (std::size_t(y) * std::size_t(icon.width) + std::size_t(x));
      image.SetRGB(x, y, icon.rgba[p], icon.rgba[p + 1], icon.rgba[p + 2]);
      image.SetAlpha(x, y, icon.rgba[p + 3]);
    }
  if (icon.width != kIconSize || icon.height != kIconSize)
    image.Rescale(kIconSize, kIconSize, wxIMAGE_QUALITY_HIGH);
  return wxBitmap(image);
}

// As ExtractIconEx takes its index: from 0 the n-th icon group, below 0
// the group whose resource id is the index without its sign.
std::optional<ce::IconImage> ExtractSmallIcon(const std::vector<std::uint8_t>& bytes,
                                              long long index) {
  if (index >= 0) {
    if (index > INT_MAX) return std::nullopt;
    return ce::ExtractIcon(bytes, static_cast<int>(index), kIconSize);
  }
  const std::optional<ce::PeImage> image = ce::PeImage::Parse(std::span(bytes));
  if (!image) return std::nullopt;
  const auto groups = image->ResourcesOfType(ce::RT_GROUP_ICON);
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (groups[i]->name.is_id && groups[i]->name.id == -index)
      return ce::ExtractIcon(*image, static_cast<int>(i), kIconSize);
  return std::nullopt;
}

// Invalid when the file or the icon cannot be had.
wxBitmap ReadIcon(ce::FileSystem& fs, const std::wstring& file, long long n) {
  const auto bytes = fs.ReadFile(file, kMaxServerFileBytes);
  if (!bytes) return wxBitmap();
  auto icon = ExtractSmallIcon(*bytes, -n);
  // "x.dll,-101" mostly names the icon group with resource id 101, which
  // the index taken above rarely reaches: look that group up as well.
  if (!icon && n < 0) icon = ExtractSmallIcon(*bytes, n);
  return icon ? ToBitmap(*icon) : wxBitmap();
}

// The icons read so far from the files of one file system, for every icon
// list: a page built again (the ActiveX page is, each time it is shown)
// does not read its server files again. The same file unchanged (its size
// and time of writing) gives the same icon.
class IconStore {
 public:
  wxBitmap IconOf(ce::FileSystem& fs, const std::wstring& file, long long n,
                  std::span<const FileLookup> known) {
    ForFileSystem(fs);
    const FileLookup* lookup = FindLookup(known, fs, file);
    const std::optional<ce::WIN32_FIND_DATA> looked = lookup ? std::nullopt : fs.GetFileData(file);
    const std::optional<ce::WIN32_FIND_DATA>& data = lookup ? lookup->data : looked;
    // No file, no icon: a read of it would fail just as the lookup did.
    if (!data) return wxBitmap();
    const Key key{file, n, (std::uint64_t{data->nFileSizeHigh} << 32) | data->nFileSizeLow,
                  data->ftLastWriteTime.Value()};
    if (auto kept = m_icons.find(key); kept != m_icons.end()) return kept->second;
    if (m_icons.size() >= kKeptIcons) m_icons.clear();
    return m_icons[key] = ReadIcon(fs, file, n);
  }

 private:
  // A server file's icon: its path, the location's number, its size and
  // its time of writing.
  using Key = std::tuple<std::wstring, long long, std::uint64_t, std::uint64_t>;
  static constexpr std::size_t kKeptIcons = 4096;

  // Another file system, or one over another folder, has other files.
  void ForFileSystem(ce::FileSystem& fs) {
    const auto* host = dynamic_cast<const ce::HostFileSystem*>(&fs);
    const std::filesystem::path root = host ? host->Root() : std::filesystem::path();
    if (&fs == m_pFileSystem && root == m_root) return;
    m_icons.clear();
    m_pFileSystem = &fs;
    m_root = root;
  }

  std::map<Key, wxBitmap> m_icons;
  const ce::FileSystem* m_pFileSystem = nullptr;
  std::filesystem::path m_root;  // a host file system's folder
};

// The store lives while the toolkit does: its bitmaps go before the
// toolkit's own objects at exit.
IconStore* g_pSharedIcons = nullptr;

class IconStoreModule : public wxModule {
 public:
  bool OnInit() override {
    g_pSharedIcons = &m_store;
    return true;
  }
  void OnExit() override { g_pSharedIcons = nullptr; }

 private:
  IconStore m_store;
  wxDECLARE_DYNAMIC_CLASS(IconStoreModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(IconStoreModule, wxModule);

wxBitmap SharedIconOf(ce::FileSystem& fs, const std::wstring& file, long long n,
                      std::span<const FileLookup> known) {
  if (!g_pSharedIcons) return ReadIcon(fs, file, n);
  return g_pSharedIcons->IconOf(fs, file, n, known);
}

}  // namespace

std::wstring IconLocationFile(const std::wstring& serverPath, const std::wstring& iconLocation) {
  const std::size_t comma = iconLocation.rfind(L',');
  if (comma == std::wstring::npos) return {};
  if (!serverPath.empty() && serverPath.find(L'\\') != std::wstring::npos) return serverPath;
  return L"\\Windows\\" + iconLocation.substr(0, comma);
}

CIconListCtrl::CIconListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size, long style)
    : CVirtualListCtrl(parent, id, pos, size, style) {
  ResetImages();
}

void CIconListCtrl::ResetImages() {
  auto images = std::make_unique<wxImageList>(kIconSize, kIconSize, true, 1);
  images->Add(DefaultIcon());
  InstallImages(std::move(images));
}

ce::FileSystem* CIconListCtrl::FileSystem() const {
  if (m_pFileSystem) return m_pFileSystem;
  ce::DeviceImage* device = ce::CurrentDevice();
  return device ? &device->GetFileSystem() : nullptr;
}

int CIconListCtrl::AddIconFromLocation(const std::wstring& serverPath,
                                       const std::wstring& iconLocation,
                                       std::span<const FileLookup> known) {
  const std::size_t comma = iconLocation.rfind(L',');
  if (comma == std::wstring::npos) return 0;
  // Kept well inside the range so that negating it cannot overflow.
  const long long n = std::clamp(std::wcstoll(iconLocation.c_str() + comma + 1, nullptr, 10),
                                 -(1LL << 40), 1LL << 40);
  const std::wstring file = IconLocationFile(serverPath, iconLocation);
  ce::FileSystem* fs = FileSystem();
  if (!fs || !RowImages()) return 0;
  const wxBitmap icon = SharedIconOf(*fs, file, n, known);
  if (!icon.IsOk()) return 0;
  const int index = RowImages()->Add(icon);
  return index < 0 ? 0 : index;
}

}  // namespace korvane
