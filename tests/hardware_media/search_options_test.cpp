// The search-options dialog without its window: what set-up shows, what
// OK stores and what the caller reads afterwards, for both modules.
#include "modules/hardware/search_options.h"

#include <gtest/gtest.h>

#include "common/module_ids.h"
#include "modules/hardware/mediafiles_scan.h"
#include "platform/registry.h"

namespace korvane::test {
namespace {

using Patterns = std::vector<std::wstring>;
constexpr const wchar_t* kSettings = L"Software\\Brellwick\\Korvane\\Settings";

// Each test gets an empty registry. Whether the settings key exists matters in itself, as the
// dialog stores nothing without it, so tests that expect stored values create it first.
class SearchOptionsTest : public ::testing::Test {
 protected:
  // Opens the key or creates it. Calling this, or Text and Dword which go through it, therefore
  // brings the key into being.
  ce::RegKey Settings() {
    ce::RegKey key;
    EXPECT_EQ(m_registry.CreateKey(ce::RootKey::CurrentUser, kSettings, key), ce::ERROR_SUCCESS);
    return key;
  }
  // Opens without creating, so that asking does not change the answer.
  bool HasSettingsKey() {
    ce::RegKey key;
    return m_registry.OpenKey(ce::RootKey::CurrentUser, kSettings, key) == ce::ERROR_SUCCESS;
  }
  // An empty optional means the value was not stored, which differs from a stored empty text.
  std::optional<std::wstring> Text(const wchar_t* name) {
    ce::RegKey key = Settings();
    return m_registry.QueryString(key, name);
  }
  // As with Text, no result means not stored; a stored 0 is a result, so compare with 0u to check
  // for it.
  std::optional<ce::DWORD> Dword(const wchar_t* name) {
    ce::RegKey key = Settings();
    return m_registry.QueryDword(key, name);
  }

  ce::Registry m_registry;
};

TEST_F(SearchOptionsTest, SetUpShowsTheCallersPatternsAndStoredFlags) {
  ce::RegKey key = Settings();
  m_registry.SetDword(key, L"hr7", 1);
  m_registry.SetDword(key, L"hr9", 0);
  m_registry.SetDword(key, L"sd9", 1);
  // With the key present the dialog shows the caller's patterns, not a stored text. Each module
  // reads its own flag: hr7 is 1 here and hr9 is 0, which is why the two dialogs differ in
  // HideRom.
  SearchOptions media(&m_registry, kMediaFiles, {L"*.jpg", L"*.png"});
  EXPECT_EQ(media.PatternText(), L"*.jpg;*.png");
  EXPECT_TRUE(media.HideRom());
  EXPECT_FALSE(media.HasVersionOption());
  EXPECT_EQ(media.Description(),
            L"The filters that you set here will be used on the Media files to match files of a "
            L"given type.");

  SearchOptions apps(&m_registry, kAppFiles, {L"notes", L"calc"});
  EXPECT_EQ(apps.PatternText(), L"notes;calc");
  EXPECT_FALSE(apps.HideRom());
  EXPECT_TRUE(apps.HasVersionOption());
  EXPECT_TRUE(apps.VersionOnly());
  EXPECT_NE(apps.Description().find(L"on the Application files to"), std::wstring::npos);
}

// Without the key the dialog shows the module's default patterns in place of the caller's. That
// difference is not an edit, so OK reports no change and leaves the caller's list alone.
TEST_F(SearchOptionsTest, WithoutTheSettingsKeyDefaultsShowAndOkStoresNothing) {
  for (int module : {kMediaFiles, kAppFiles}) {
    Patterns patterns{L"*.png"};
    SearchOptions options(&m_registry, module, patterns);
    EXPECT_EQ(options.PatternText(),
              module == kAppFiles ? L"*" : L"*.jpg;*.gif;*.mp3;*.avi;*.mpeg;*.mov;*.rm");
    EXPECT_FALSE(options.HideRom());
    EXPECT_FALSE(options.Apply(patterns));
    EXPECT_FALSE(options.Changed());
    EXPECT_EQ(patterns, Patterns{L"*.png"});
    EXPECT_FALSE(HasSettingsKey());
  }
}

// Each dialog below is set up anew from what the one before it stored, so the order of the blocks
// matters.
TEST_F(SearchOptionsTest, OkStoresOnlyWhatChanged) {
  Settings();
  Patterns patterns{L"*.jpg"};
  SearchOptions unchanged(&m_registry, kMediaFiles, patterns);
  unchanged.SetHideRom(true);
  unchanged.SetHideRom(false);  // back to where it was: nothing to store
  EXPECT_FALSE(unchanged.Apply(patterns));
  // Nothing at all was written, not even a 0.
  EXPECT_FALSE(Dword(L"hr7"));

  SearchOptions rom(&m_registry, kMediaFiles, patterns);
  rom.SetHideRom(true);
  EXPECT_TRUE(rom.Apply(patterns));
  EXPECT_EQ(Dword(L"hr7"), 1u);
  EXPECT_TRUE(rom.RomSetting());
  EXPECT_TRUE(rom.Changed());
  // The flag alone changed, so the pattern text is not written along with it.
  EXPECT_FALSE(Text(L"ml"));
  EXPECT_EQ(patterns, Patterns{L"*.jpg"});

  SearchOptions text(&m_registry, kMediaFiles, patterns);
  text.EditPatternText(L"*.png;;*.bmp;");
  EXPECT_TRUE(text.Apply(patterns));
  // The text is stored exactly as typed, with its empty pieces, while the caller gets the split
  // list.
  EXPECT_EQ(Text(L"ml"), L"*.png;;*.bmp;");
  EXPECT_EQ(patterns, (Patterns{L"*.png", L"*.bmp"}));
  // This dialog did not touch the flag; it read the 1 that the previous one had stored.
  EXPECT_TRUE(text.RomSetting());  // as stored before

  // An emptied text empties the list and is stored as it is.
  SearchOptions empty(&m_registry, kMediaFiles, patterns);
  empty.EditPatternText(L"");
  EXPECT_TRUE(empty.Apply(patterns));
  EXPECT_TRUE(patterns.empty());
  EXPECT_EQ(Text(L"ml"), L"");
}

// hr9, sd9 and al belong to Application Files, hr7 and ml to Media Files; storing for one module
// must leave the other's values absent.
TEST_F(SearchOptionsTest, ApplicationFilesStoreTheirOwnValues) {
  Settings();
  Patterns patterns{L"*"};
  SearchOptions options(&m_registry, kAppFiles, patterns);
  options.SetVersionOnly(true);
  options.SetHideRom(true);
  options.EditPatternText(L"notes;calc");
  EXPECT_TRUE(options.Apply(patterns));
  EXPECT_EQ(Dword(L"sd9"), 1u);
  EXPECT_EQ(Dword(L"hr9"), 1u);
  EXPECT_EQ(Text(L"al"), L"notes;calc");
  EXPECT_FALSE(Dword(L"hr7"));
  EXPECT_FALSE(Text(L"ml"));
  EXPECT_EQ(patterns, (Patterns{L"notes", L"calc"}));
  EXPECT_TRUE(options.VersionSetting());

  SearchOptions media(&m_registry, kMediaFiles, patterns);
  media.SetVersionOnly(true);  // no such option for Media Files
  // The ignored option does not count as a change either, so there is nothing to store.
  EXPECT_FALSE(media.Apply(patterns));
}

// Changed() stays true after Cancel if the text was edited, although neither the registry nor the
// caller's list is touched. The flag goes back to the value read at set-up.
TEST_F(SearchOptionsTest, CancelStoresNothingButAnEditedTextCounts) {
  ce::RegKey key = Settings();
  m_registry.SetDword(key, L"hr7", 1);
  Patterns patterns{L"*.jpg"};
  SearchOptions options(&m_registry, kMediaFiles, patterns);
  options.SetHideRom(false);
  options.EditPatternText(L"*.png");
  options.Cancel();
  EXPECT_TRUE(options.RomSetting());  // as read at set-up
  EXPECT_TRUE(options.Changed());
  EXPECT_EQ(patterns, Patterns{L"*.jpg"});
  EXPECT_EQ(Dword(L"hr7"), 1u);
  EXPECT_FALSE(Text(L"ml"));

  SearchOptions untouched(&m_registry, kMediaFiles, patterns);
  untouched.Cancel();
  EXPECT_FALSE(untouched.Changed());
}

TEST_F(SearchOptionsTest, ResetToDefaultCountsAsAnEdit) {
  ce::RegKey key = Settings();
  // The flag starts as 1 so that the reset really changes it and OK has something to store.
  m_registry.SetDword(key, L"hr9", 1);
  Patterns patterns{L"notes"};
  SearchOptions options(&m_registry, kAppFiles, patterns);
  // Only the dialog's state changes here; the registry is written by Apply below.
  options.ResetToDefault();
  EXPECT_EQ(options.PatternText(), L"*");
  EXPECT_FALSE(options.HideRom());
  EXPECT_TRUE(options.Apply(patterns));
  EXPECT_EQ(patterns, Patterns{L"*"});
  // The default is written as a 0; the value is not removed.
  EXPECT_EQ(Dword(L"hr9"), 0u);
  EXPECT_EQ(Text(L"al"), L"*");
}

}  // namespace
}  // namespace korvane::test
