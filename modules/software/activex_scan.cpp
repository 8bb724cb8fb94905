#include "modules/software/activex_scan.h"

#include <optional>

#include "common/format_helpers.h"
#include "framework/column_set.h"
#include "modules/software/software_modules.h"
#include "platform/filesystem.h"
#include "platform/format.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace korvane {
namespace {

using ce::RootKey;

// Walks a text as the device holds it, one UTF-16 code unit at a time, so
// that characters beyond the basic plane order as their surrogates do.
class CodeUnitCursor {
 public:
  explicit CodeUnitCursor(std::wstring_view text) : m_text(text) {}
  bool Done() const { return m_nPos >= m_text.size(); }
  char16_t Next() {
    const auto c = static_cast<char32_t>(m_text[m_nPos]);
    if (c < 0x10000 || c > 0x10FFFF) {
      ++m_nPos;
      return static_cast<char16_t>(c);
    }
    const char32_t offset = c - 0x10000;
    if (!m_bLowHalf) {
      m_bLowHalf = true;
      return static_cast<char16_t>(0xD800 + (offset >> 10));
    }
    m_bLowHalf = false;
    ++m_nPos;
    return static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
  }

 private:
  std::wstring_view m_text;
  std::size_t m_nPos = 0;
  bool m_bLowHalf = false;
};

// What wcscmp answers on the device: code unit by code unit, case matters.
int CompareCodeUnits(std::wstring_view a, std::wstring_view b) {
  CodeUnitCursor x(a), y(b);
  while (!x.Done() && !y.Done()) {
    const char16_t p = x.Next();
    const char16_t q = y.Next();
    if (p != q) return p < q ? -1 : 1;
  }
  if (x.Done() && y.Done()) return 0;
  return x.Done() ? -1 : 1;
}

// The default value of an open key as text, within `maxBytes` with its NUL.
std::optional<std::wstring> DefaultValue(ce::Registry& registry, const ce::RegKey& key,
                                         ce::DWORD maxBytes) {
  return registry.QueryString(key, L"", maxBytes);
}

// The default value of a subkey of a class's key; nullopt when the key is
// missing, empty text when it has no readable value. Opened from the class
// key rather than by its whole path from the root: the same key, without
// finding CLSID and the class among their siblings again.
std::optional<std::wstring> SubkeyDefault(ce::Registry& registry, const ce::RegKey& classKey,
                                          const wchar_t* sub, ce::DWORD maxBytes) {
  ce::RegKey key;
  if (registry.OpenKey(classKey, sub, key) != ce::ERROR_SUCCESS) return std::nullopt;
  return DefaultValue(registry, key, maxBytes).value_or(std::wstring());
}

bool IsControl(ce::Registry& registry, const ce::RegKey& classKey) {
  ce::RegKey key;
  return registry.OpenKey(classKey, L"Control", key) == ce::ERROR_SUCCESS;
}

// The size of a file with exactly `path`: wildcards name no file, and a
// folder is not one. The lookup is noted in `looked`.
std::optional<std::uint32_t> ExactFileSize(ce::FileSystem* fs, const std::wstring& path,
                                           std::vector<FileLookup>& looked) {
  if (!fs) return std::nullopt;
  const FileLookup& lookup = looked.emplace_back(FileLookup{fs, path, fs->GetFileData(path)});
  if (!lookup.data || lookup.data->IsDirectory()) return std::nullopt;
  return lookup.data->nFileSizeLow;
}

// LocateServer, noting the lookups it made in `looked`.
ServerLocation LocateServerNoting(ce::FileSystem* fs, const std::wstring& serverPath,
                                  std::vector<FileLookup>& looked) {
  if (serverPath.empty()) return {};
  if (const auto size = ExactFileSize(fs, serverPath, looked)) return {serverPath, *size};
  ServerLocation in;
  in.location = ce::Format(L"\\Windows\\%s", {serverPath});
  in.size = ExactFileSize(fs, in.location, looked).value_or(0);
  return in;
}

std::vector<std::wstring> CellTexts(const ActiveXRecord& r) {
  return {r.name, r.progId, r.classId, r.location, r.version, FormatSize(r.size, 1)};
}

// One class key of the walk: a row when it is a named control.
void AddClass(ActiveXList& list, ce::Registry& registry, const ce::RegKey& clsid,
              const std::wstring& id, ce::FileSystem* fs, const ActiveXIconSource& icons) {
  ce::RegKey key;
  if (registry.OpenKey(clsid, id, key) != ce::ERROR_SUCCESS) return;
  std::optional<std::wstring> name = DefaultValue(registry, key, kNameBytes);
  if (!name || !IsControl(registry, key)) return;

  auto record = std::make_unique<ActiveXRecord>();
  record->name = std::move(*name);
  record->classId = id;
  const std::wstring server =
      SubkeyDefault(registry, key, L"InprocServer32", kServerBytes).value_or(L"");
  record->progId = SubkeyDefault(registry, key, L"ProgID", kProgIdBytes).value_or(L"");
  record->version = SubkeyDefault(registry, key, L"Version", kVersionBytes).value_or(L"");

  // The server is located first: its icon is mostly read from the same
  // file, whose lookup the icon source then reuses.
  std::vector<FileLookup> looked;
  ServerLocation found = LocateServerNoting(fs, server, looked);
  record->location = std::move(found.location);
  record->size = found.size;
  list.totalSize += record->size;

  int image = 0;
  const std::wstring icon =
      SubkeyDefault(registry, key, L"DefaultIcon", kDefaultIconBytes).value_or(L"");
  if (!icon.empty() && icons) image = icons(server, icon, looked);

  std::vector<std::wstring> cells = CellTexts(*record);
  list.model.AddRecord(std::move(record), std::move(cells), image);
}

}  // namespace

ServerLocation LocateServer(ce::FileSystem* fs, const std::wstring& serverPath) {
  std::vector<FileLookup> looked;
  return LocateServerNoting(fs, serverPath, looked);
}

std::wstring ActiveXPropertiesPath(const std::wstring& location) {
  // A control without a server has no file; "\windows\" alone would name
  // the folder.
  if (location.empty()) return {};
  if (location.find(L'\\') == std::wstring::npos) return L"\\windows\\" + location;
  return location;
}

int CompareActiveX(int field, const ActiveXRecord& a, const ActiveXRecord& b) {
  auto orName = [&](int c) { return c != 0 ? c : ce::CompareNoCase(a.name, b.name); };
  switch (field) {
    case kActiveXName:
      return CompareCodeUnits(a.name, b.name);
    case kActiveXProgId:
      return orName(CompareCodeUnits(a.progId, b.progId));
    case kActiveXClassId:
      return CompareCodeUnits(a.classId, b.classId);
    case kActiveXLocation:
      return CompareCodeUnits(a.location, b.location);
    case kActiveXVersion:
      return CompareCodeUnits(a.version, b.version);
    case kActiveXSize:
      return orName(a.size < b.size ? -1 : a.size > b.size ? 1 : 0);
    default:
      return 0;
  }
}

void SortActiveX(ActiveXRowModel& model, int field, int direction) {
  model.Sort([field](const ActiveXRecord& a,
                     const ActiveXRecord& b) { return CompareActiveX(field, a, b); },
             direction);
}

void CollectActiveX(ActiveXList& list, ce::Registry* registry, ce::FileSystem* fs,
                    const ActiveXIconSource& icons) {
  list.model.Clear();
  list.totalSize = 0;
  if (!registry) return;
  ce::RegKey clsid;
  if (registry->OpenKey(RootKey::ClassesRoot, L"CLSID", clsid) != ce::ERROR_SUCCESS) return;
  // The walk ends at the first name that does not fit the buffer, as the
  // enumeration fails there.
  std::wstring id;
  for (ce::DWORD index = 0; registry->EnumKey(clsid, index, id, kClassIdChars) == ce::ERROR_SUCCESS;
       ++index)
    AddClass(list, *registry, clsid, id, fs, icons);
}

std::unique_ptr<ActiveXList> CollectActiveXList(ce::Registry* registry, ce::FileSystem* fs) {
  auto list = std::make_unique<ActiveXList>();
  SetUpActiveXColumns(list->model, StoredColumnOrder(registry, *ActiveXModule().columns));
  CollectActiveX(*list, registry, fs);
  return list;
}

void SetUpActiveXColumns(RowModel& model, std::wstring_view order) {
  SetUpColumnsFrom(model, *ActiveXModule().columns, order);
}

std::wstring ActiveXCountText(std::size_t rows) {
  return ce::Format(L"%d item(s) found", {static_cast<int>(rows)});
}

std::wstring ActiveXTotalText(std::uint32_t total) {
  return L"Total size: " + FormatSize(total, 1);
}

}  // namespace korvane
