// What the search-options dialog of Media Files (module 7) and Application
// Files (module 9) edits, without the window: the pattern text, "Hide
// files in ROM" and, for Application Files, "Show files contains version
// details only"; Reset to Default; what OK stores ("ml"/"al", "hr7"/"hr9",
// "sd9") and what the caller reads afterwards.
#pragma once

#include <string>
#include <vector>

namespace ce {
class Registry;
}

namespace korvane {

inline constexpr const wchar_t* kDefaultAppPatterns = L"*";

class SearchOptions {
 public:
  // The dialog's set-up for `moduleId` over the caller's patterns. When the
  // settings key cannot be opened the defaults are shown instead (and OK
  // then stores nothing unless the user changes something).
  SearchOptions(ce::Registry* registry, int moduleId, const std::vector<std::wstring>& patterns);

  int Module() const { return m_nModule; }
  bool HasVersionOption() const;
  // String 65016 filled for the module.
  std::wstring Description() const;

  const std::wstring& PatternText() const { return m_strText; }
  bool HideRom() const { return m_bHideRom; }
  bool VersionOnly() const { return m_bVersionOnly; }

  // The user's edits.
  void EditPatternText(std::wstring text);
  void SetHideRom(bool hide) { m_bHideRom = hide; }
  void SetVersionOnly(bool only) { m_bVersionOnly = only; }
  // The module's default patterns and ROM files shown; the text counts as
  // edited, as the edit control reports the new text.
  void ResetToDefault();

  // OK: stores what changed and, when the text was edited, rewrites
  // `patterns` from it (emptied first). True when the dialog ends with OK
  // (something stored or the text edited), false for Cancel.
  bool Apply(std::vector<std::wstring>& patterns);
  // Cancel: nothing is stored.
  void Cancel() { m_bApplied = false; }

  // What the caller reads once the dialog is closed: the ROM and version
  // settings (as stored after OK, as read at set-up after Cancel), and
  // whether anything was stored or the text edited (an edited text counts
  // after Cancel too).
  bool RomSetting() const { return m_bApplied ? m_bHideRom : m_bInitialHideRom; }
  bool VersionSetting() const { return m_bApplied ? m_bVersionOnly : m_bInitialVersionOnly; }
  bool Changed() const { return m_bStored || m_bTextEdited; }

 private:
  bool Store(std::vector<std::wstring>& patterns);

  ce::Registry* m_pRegistry;
  int m_nModule;
  std::wstring m_strText;
  bool m_bHideRom = false;
  bool m_bVersionOnly = false;
  bool m_bInitialHideRom = false;
  bool m_bInitialVersionOnly = false;
  bool m_bTextEdited = false;
  bool m_bStored = false;
  bool m_bApplied = false;
};

}  // namespace korvane
