// The suite's settings in the per-user registry. Two families live side by
// side under HKEY_CURRENT_USER: path-named values directly at the root (their
// name is the settings key path, "\" and a suffix), and values inside the
// settings key. A store is a short-lived local object; letting it go writes
// what changed to the image's registry file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace korvane {

inline constexpr const wchar_t* kAppRegistryRoot = L"Software\\Brellwick\\Korvane";
inline constexpr const wchar_t* kSettingsKeyPath = L"Software\\Brellwick\\Korvane\\Settings";

// Longest text a reader takes, in characters with the terminator.
inline constexpr std::size_t kSettingsTextChars = 260;
inline constexpr std::size_t kSplitterTextChars = 10;
inline constexpr std::size_t kWidthsTextChars = 100;

class SettingsStore {
 public:
  explicit SettingsStore(ce::Registry& registry);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // A key that is not open stands for HKEY_CURRENT_USER itself.
  ce::RegKey OpenKey(const ce::RegKey& root, std::wstring_view subkey, bool create);
  ce::RegKey OpenSettingsKey(bool create) { return OpenKey({}, kSettingsKeyPath, create); }
  void CloseKey(ce::RegKey& key) { key.Close(); }

  bool WriteDword(const ce::RegKey& key, std::wstring_view name, ce::DWORD value);
  // REG_SZ without the terminating zero.
  bool WriteString(const ce::RegKey& key, std::wstring_view name, std::wstring_view text);
  // On failure `value` becomes 0.
  bool ReadDword(const ce::RegKey& key, std::wstring_view name, ce::DWORD& value);
  // On failure (missing, not a string, or not fitting `bufferChars` with its
  // terminator) `text` is left as it was.
  bool ReadString(const ce::RegKey& key, std::wstring_view name, std::wstring& text,
                  std::size_t bufferChars = kSettingsTextChars);

  // The ";"-separated non-empty pieces of a text value of the settings key.
  bool ReadList(std::wstring_view name, std::vector<std::wstring>& list);

  // The launcher's layout ("mv"): 1 list, 0 icons; 1 when missing.
  int ReadLauncherView();
  void WriteLauncherView(int mode);

  // Token `index` of `text` cut at any of `separators`; with `collapse` a run
  // of separators is one cut. False past the last token or on empty text.
  static bool GetToken(std::wstring_view text, std::wstring& token, int index,
                       std::wstring_view separators, bool collapse);

  // "<settings path>\<suffix>", the name of a path-named value.
  static std::wstring PathValueName(std::wstring_view suffix);
  // "<family><module id>", e.g. "hr4".
  static std::wstring ModuleValueName(std::wstring_view family, int moduleId);
  // Whether anything written through this store waits to be flushed.
  bool IsDirty() const { return m_bDirty; }

 private:
  bool Holds(const ce::RegKey& key, std::wstring_view name, ce::DWORD type,
             const std::vector<std::uint8_t>& bytes) const;
  ce::RegKey KeyOrRoot(const ce::RegKey& key) const;

  ce::Registry& m_registry;
  bool m_bDirty = false;
};

// "Hide files in ROM" of one module (value hr<id> in the settings key),
// as the option dialog reads and writes it.
class HideRomOption {
 public:
  HideRomOption(ce::Registry& registry, int moduleId);
  bool InitialState() const { return m_bInitial; }
  // Writes the state only when it differs from the current one; true when
  // something was written (the dialog then ends with OK).
  bool Apply(bool checked);

 private:
  ce::Registry& m_registry;
  int m_nModule;
  bool m_bInitial = false;
};

}  // namespace korvane
