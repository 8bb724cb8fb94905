/*
 * Keeps the suite's settings in the registry and wraps one per-module flag in HideRomOption.
 * Writes first ask Holds whether the same type and bytes are already stored; only a real change,
 * or a newly created key, sets m_bDirty, which the destructor turns into a single flush.
 * HideRomOption builds a short-lived store in each call, so a change made by Apply is flushed as
 * Apply returns.
 */
#include "common/settings_store.h"

#include "platform/text.h"

namespace korvane {

SettingsStore::SettingsStore(ce::Registry& registry) : m_registry(registry) {}

// Path-named values sit at the root, outside the settings key, so the whole
// registry is flushed whenever anything was written.
SettingsStore::~SettingsStore() {
  if (m_bDirty) m_registry.Flush();
}

// A closed key stands for the current-user root, which is how path-named values are reached with
// {}. OpenKey also returns a closed key on failure, so a caller that must not fall through to the
// root checks IsOpen first, as ReadList does.
ce::RegKey SettingsStore::KeyOrRoot(const ce::RegKey& key) const {
  return key.IsOpen() ? key : m_registry.Root(ce::RootKey::CurrentUser);
}

ce::RegKey SettingsStore::OpenKey(const ce::RegKey& root, std::wstring_view subkey, bool create) {
  ce::RegKey out;
  const ce::RegKey parent = KeyOrRoot(root);
  if (m_registry.OpenKey(parent, subkey, out) == ce::ERROR_SUCCESS) return out;
  if (!create) return {};
  bool created = false;
  if (m_registry.CreateKey(parent, subkey, out, &created) != ce::ERROR_SUCCESS) return {};
  if (created) m_bDirty = true;
  return out;
}

// A write of what is already stored changes nothing, so it leaves nothing
// to flush: closing the suite rewrites (and syncs) the registry file only
// when a setting really changed.
bool SettingsStore::Holds(const ce::RegKey& key, std::wstring_view name, ce::DWORD type,
                          const std::vector<std::uint8_t>& bytes) const {
  ce::DWORD storedType = 0;
  ce::DWORD size = 0;
  // With no data buffer the query yields just type and size, so a mismatch in either is settled
  // before the bytes are fetched.
  if (m_registry.QueryValue(KeyOrRoot(key), name, &storedType, nullptr, &size) !=
          ce::ERROR_SUCCESS ||
      storedType != type || size != bytes.size())
    return false;
  std::vector<std::uint8_t> stored(size);
  return m_registry.QueryValue(KeyOrRoot(key), name, &storedType, stored.data(), &size) ==
             ce::ERROR_SUCCESS &&
         stored == bytes;
}

bool SettingsStore::WriteDword(const ce::RegKey& key, std::wstring_view name, ce::DWORD value) {
  // Lowest byte first, the order in which ReadDword puts them together again: 0x12345678 becomes
  // 78 56 34 12.
  const std::vector<std::uint8_t> bytes = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  if (Holds(key, name, ce::REG_DWORD, bytes)) return true;
  if (m_registry.SetDword(KeyOrRoot(key), name, value) != ce::ERROR_SUCCESS) return false;
  m_bDirty = true;
  return true;
}

bool SettingsStore::WriteString(const ce::RegKey& key, std::wstring_view name,
                                std::wstring_view text) {
  // The same encoded bytes go to Holds and to SetValue, so the comparison covers exactly what
  // would be stored.
  const auto bytes = ce::WideToUtf16Le(text, false);
  if (Holds(key, name, ce::REG_SZ, bytes)) return true;
  if (m_registry.SetValue(KeyOrRoot(key), name, ce::REG_SZ, bytes.data(),
                          static_cast<ce::DWORD>(bytes.size())) != ce::ERROR_SUCCESS)
    return false;
  m_bDirty = true;
  return true;
}

bool SettingsStore::ReadDword(const ce::RegKey& key, std::wstring_view name, ce::DWORD& value) {
  // Zeroed so that a stored value shorter than four bytes reads with its missing high bytes as 0.
  std::uint8_t buffer[4] = {};
  ce::DWORD size = sizeof buffer;
  ce::DWORD type = 0;
  value = 0;
  if (m_registry.QueryValue(KeyOrRoot(key), name, &type, buffer, &size) != ce::ERROR_SUCCESS)
    return false;
  value = ce::DWORD{buffer[0]} | ce::DWORD{buffer[1]} << 8 | ce::DWORD{buffer[2]} << 16 |
          ce::DWORD{buffer[3]} << 24;
  return true;
}

bool SettingsStore::ReadString(const ce::RegKey& key, std::wstring_view name, std::wstring& text,
                               std::size_t bufferChars) {
  // bufferChars counts UTF-16 units of two bytes, terminator included: 10 gives 20 bytes and
  // accepts at most 9 units of text. On any failure the caller's text stays as it was.
  std::vector<std::uint8_t> buffer(bufferChars * 2);
  ce::DWORD size = static_cast<ce::DWORD>(buffer.size());
  ce::DWORD type = 0;
  if (m_registry.QueryValue(KeyOrRoot(key), name, &type, buffer.data(), &size) != ce::ERROR_SUCCESS)
    return false;
  if (type != ce::REG_SZ && type != ce::REG_EXPAND_SZ) return false;
  std::wstring value = ce::Utf16LeToWide(buffer.data(), size, true);
  // A text that fills the whole buffer leaves no room for its terminator.
  if (ce::Utf16Length(value) + 1 > bufferChars) return false;
  text = std::move(value);
  return true;
}

bool SettingsStore::ReadList(std::wstring_view name, std::vector<std::wstring>& list) {
  list.clear();
  ce::RegKey key = OpenSettingsKey(false);
  if (!key.IsOpen()) return false;
  std::wstring text;
  if (!ReadString(key, name, text)) return false;
  std::size_t start = 0;
  // Empty pieces are dropped: "a;;b" gives "a" and "b". When no separator is left, end becomes the
  // text size and start moves one past it, which ends the loop. A text of separators alone leaves
  // the list empty and the result false.
  while (start <= text.size()) {
    std::size_t end = text.find(L';', start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start) list.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return !list.empty();
}

int SettingsStore::ReadLauncherView() {
  std::wstring text;
  if (!ReadString({}, PathValueName(L"mv"), text) || text.empty()) return 1;
  try {
    // Text that is no number, or one too large for int, makes stoi throw and falls back to 1, the
    // same view as for a missing value.
    return std::stoi(text) == 0 ? 0 : 1;
  } catch (const std::exception&) {
    return 1;
  }
}

void SettingsStore::WriteLauncherView(int mode) {
  WriteString({}, PathValueName(L"mv"), mode == 0 ? L"0" : L"1");
}

// The index counts from 0. For "a,,b" split on a comma, index 1 is "b" with collapse and an empty
// token without it; an index past the last token returns false and leaves token alone.
bool SettingsStore::GetToken(std::wstring_view text, std::wstring& token, int index,
                             std::wstring_view separators, bool collapse) {
  if (text.empty() || index < 0) return false;
  std::size_t start = 0;
  for (int i = 0;; ++i) {
    const std::size_t cut = text.find_first_of(separators, start);
    if (i == index) {
      token.assign(text.substr(start, cut == std::wstring_view::npos ? text.npos : cut - start));
      return true;
    }
    if (cut == std::wstring_view::npos) return false;
    start = collapse ? text.find_first_not_of(separators, cut) : cut + 1;
    // With collapse, trailing separators leave nothing to find; moving start to the end yields an
    // empty last token, where npos would make substr throw.
    if (start == std::wstring_view::npos) start = text.size();
  }
}

std::wstring SettingsStore::PathValueName(std::wstring_view suffix) {
  return std::wstring(kSettingsKeyPath) + L"\\" + std::wstring(suffix);
}

std::wstring SettingsStore::ModuleValueName(std::wstring_view family, int moduleId) {
  return std::wstring(family) + std::to_wstring(moduleId);
}

HideRomOption::HideRomOption(ce::Registry& registry, int moduleId)
    : m_registry(registry), m_nModule(moduleId) {
  SettingsStore store(m_registry);
  ce::RegKey key = store.OpenSettingsKey(true);
  ce::DWORD value = 0;
  store.ReadDword(key, SettingsStore::ModuleValueName(L"hr", m_nModule), value);
  m_bInitial = value != 0;
}

// True means a changed value was written; an unchanged box and a failed write both return false.
// m_bInitial moves on only after a successful write, so a failed one can be tried again.
bool HideRomOption::Apply(bool checked) {
  SettingsStore store(m_registry);
  ce::RegKey key = store.OpenSettingsKey(true);
  if (checked == m_bInitial) return false;
  if (!store.WriteDword(key, SettingsStore::ModuleValueName(L"hr", m_nModule), checked ? 1 : 0))
    return false;
  m_bInitial = checked;
  return true;
}

}  // namespace korvane
