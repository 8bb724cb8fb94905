/*
 * Holds the options of a file search while they are edited: the pattern text, the hide-ROM flag
 * and, for one module, a version-only flag. The constructor loads the stored flags and keeps a
 * copy as initial values; edits touch only the working values. Apply then replaces the caller's
 * patterns if the text was edited and writes to the registry just the options that changed.
 */
#include "modules/hardware/search_options.h"

#include "common/module_ids.h"
#include "common/settings_store.h"
#include "modules/hardware/mediafiles_scan.h"
#include "platform/format.h"

namespace korvane {
namespace {

// String 65016.
constexpr const wchar_t* kDescriptionFormat =
    L"The filters that you set here will be used on the %s to match files of a given type.";

const wchar_t* PatternValueName(int moduleId) { return moduleId == kAppFiles ? L"al" : L"ml"; }

std::wstring HideRomValueName(int moduleId) {
  return SettingsStore::ModuleValueName(L"hr", moduleId);
}

std::wstring VersionOnlyValueName() { return SettingsStore::ModuleValueName(L"sd", kAppFiles); }

}  // namespace

SearchOptions::SearchOptions(ce::Registry* registry, int moduleId,
                             const std::vector<std::wstring>& patterns)
    : m_pRegistry(registry), m_nModule(moduleId), m_strText(JoinPatterns(patterns)) {
  // Without a registry, the default patterns replace the text built from the caller's patterns.
  if (!registry) {
    ResetToDefault();
    // ResetToDefault marks the text as edited; clearing the mark keeps an untouched Apply from
    // replacing the caller's patterns.
    m_bTextEdited = false;
    return;
  }
  SettingsStore store(*registry);
  ce::RegKey key = store.OpenSettingsKey(false);
  if (!key) {
    // The edit does not report changes before the set-up is done.
    ResetToDefault();
    m_bTextEdited = false;
    return;
  }
  ce::DWORD value = 0;
  store.ReadDword(key, HideRomValueName(moduleId), value);
  m_bHideRom = m_bInitialHideRom = value != 0;
  if (HasVersionOption()) {
    store.ReadDword(key, VersionOnlyValueName(), value);
    m_bVersionOnly = m_bInitialVersionOnly = value != 0;
  }
}

bool SearchOptions::HasVersionOption() const { return m_nModule == kAppFiles; }

std::wstring SearchOptions::Description() const {
  return ce::Format(kDescriptionFormat,
                    {std::wstring(m_nModule == kAppFiles ? L"Application files" : L"Media files")});
}

void SearchOptions::EditPatternText(std::wstring text) {
  m_strText = std::move(text);
  m_bTextEdited = true;
}

void SearchOptions::ResetToDefault() {
  // Goes through EditPatternText so that a reset counts as an edit and the next Apply takes it
  // over.
  EditPatternText(m_nModule == kAppFiles ? kDefaultAppPatterns : kDefaultMediaPatterns);
  m_bHideRom = false;
}

bool SearchOptions::Apply(std::vector<std::wstring>& patterns) {
  m_bApplied = true;
  m_bStored = Store(patterns);
  // Also true when nothing could be stored but the text was edited, since Store has then already
  // replaced the caller's patterns.
  return m_bStored || m_bTextEdited;
}

bool SearchOptions::Store(std::vector<std::wstring>& patterns) {
  const bool romChanged = m_bHideRom != m_bInitialHideRom;
  const bool versionChanged = HasVersionOption() && m_bVersionOnly != m_bInitialVersionOnly;
  // Done before the registry checks, so edited patterns reach the caller even if they cannot be
  // saved.
  if (m_bTextEdited) {
    patterns.clear();
    if (!m_strText.empty()) patterns = SplitPatterns(m_strText);
  }
  // Returns before the key is opened for writing when nothing changed.
  if (!m_pRegistry || !(romChanged || versionChanged || m_bTextEdited)) return false;
  SettingsStore store(*m_pRegistry);
  ce::RegKey key = store.OpenSettingsKey(true);
  if (!key) return false;
  bool stored = false;
  // Unlike ||, |= always evaluates its right side, so a success here does not skip the later
  // writes, and one success is enough for true.
  if (romChanged) stored |= store.WriteDword(key, HideRomValueName(m_nModule), m_bHideRom ? 1 : 0);
  if (versionChanged)
    stored |= store.WriteDword(key, VersionOnlyValueName(), m_bVersionOnly ? 1 : 0);
  if (m_bTextEdited) stored |= store.WriteString(key, PatternValueName(m_nModule), m_strText);
  return stored;
}

}  // namespace korvane
