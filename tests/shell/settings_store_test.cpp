#include "common/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/text.h"
#include "temp_dir.h"

namespace korvane {
namespace {

TEST(GetToken, SeparatorsAndCollapsing) {
  struct Case {
    const wchar_t* text;
    int index;
    bool ok;
    const wchar_t* token;
  };
  const Case cases[] = {
      {L"a;;b", 1, true, L"b"},  // a run of separators is one cut
      {L";x", 0, true, L""},     // leading separator: empty first token
      {L";x", 1, true, L"x"},
      {L"abc", 0, true, L"abc"},
      {L"abc", 1, false, L""},
      {L"120;80;60;", 2, true, L"60"},
      {L"120;80;60;", 3, true, L""},  // trailing separator: empty
                                      // last token
      {L"120;80;60;", 4, false, L""},
      {L"", 0, false, L""},
  };
  for (const auto& c : cases) {
    std::wstring token = L"unchanged";
    EXPECT_EQ(SettingsStore::GetToken(c.text, token, c.index, L";", true), c.ok)
        << ce::WideToUtf8(c.text) << " #" << c.index;
    if (c.ok) {
      EXPECT_EQ(token, c.token) << ce::WideToUtf8(c.text) << " #" << c.index;
    }
  }
  std::wstring token;
  ASSERT_TRUE(SettingsStore::GetToken(L"a;;b", token, 1, L";", false));
  EXPECT_EQ(token, L"");
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  ce::Registry registry;
};

TEST_F(SettingsStoreTest, TwoFamiliesLiveApart) {
  {
    SettingsStore store(registry);
    store.WriteLauncherView(0);
    ce::RegKey key = store.OpenSettingsKey(true);
    ASSERT_TRUE(key.IsOpen());
    EXPECT_TRUE(store.WriteDword(key, SettingsStore::ModuleValueName(L"hr", 4), 1));
    EXPECT_TRUE(store.WriteString({}, SettingsStore::PathValueName(L"dcw"), L"120;80;60;"));
  }
  // Path-named values sit at the root of HKEY_CURRENT_USER under their full name.
  ce::RegKey root = registry.Root(ce::RootKey::CurrentUser);
  EXPECT_EQ(registry.QueryString(root, L"Software\\Brellwick\\Korvane\\Settings\\mv"), L"0");
  const auto raw = registry.QueryRaw(root, L"Software\\Brellwick\\Korvane\\Settings\\dcw");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->type, ce::REG_SZ);
  EXPECT_EQ(raw->data.size(), 20u);  // ten characters, no terminator

  ce::RegKey settings;
  ASSERT_EQ(registry.OpenKey(ce::RootKey::CurrentUser, kSettingsKeyPath, settings),
            ce::ERROR_SUCCESS);
  EXPECT_EQ(registry.QueryDword(settings, L"hr4"), 1u);
  EXPECT_FALSE(registry.QueryString(settings, L"mv"));

  SettingsStore store(registry);
  EXPECT_EQ(store.ReadLauncherView(), 0);
  std::wstring widths;
  ASSERT_TRUE(store.ReadString({}, SettingsStore::PathValueName(L"dcw"), widths, kWidthsTextChars));
  std::wstring token;
  ASSERT_TRUE(SettingsStore::GetToken(widths, token, 0, L";", true));
  EXPECT_EQ(token, L"120");
}

TEST_F(SettingsStoreTest, ReadersFallBackAndRefuseLongTexts) {
  SettingsStore store(registry);
  EXPECT_EQ(store.ReadLauncherView(), 1);  // no "mv": list layout

  ce::RegKey key = store.OpenSettingsKey(true);
  ce::DWORD value = 7;
  EXPECT_FALSE(store.ReadDword(key, L"hr9", value));
  EXPECT_EQ(value, 0u);

  std::wstring text = L"kept";
  store.WriteString(key, L"long", std::wstring(260, L'x'));
  EXPECT_FALSE(store.ReadString(key, L"long", text));
  EXPECT_EQ(text, L"kept");
  store.WriteString(key, L"fits", std::wstring(259, L'x'));
  EXPECT_TRUE(store.ReadString(key, L"fits", text));
  EXPECT_EQ(text.size(), 259u);

  // Splitter readers take at most nine characters.
  store.WriteString({}, SettingsStore::PathValueName(L"arh"), L"1234567890");
  EXPECT_FALSE(
      store.ReadString({}, SettingsStore::PathValueName(L"arh"), text, kSplitterTextChars));

  // Readers accept texts stored with their terminator too.
  registry.SetString(key, L"withnul", L"abc");
  EXPECT_TRUE(store.ReadString(key, L"withnul", text));
  EXPECT_EQ(text, L"abc");
}

TEST_F(SettingsStoreTest, ReadListKeepsNonEmptyPieces) {
  SettingsStore store(registry);
  std::vector<std::wstring> list = {L"old"};
  EXPECT_FALSE(store.ReadList(L"ml", list));  // no settings key yet
  EXPECT_TRUE(list.empty());
  ce::RegKey key = store.OpenSettingsKey(true);
  store.WriteString(key, L"ml", L";*.jpg;;*.gif;");
  ASSERT_TRUE(store.ReadList(L"ml", list));
  EXPECT_EQ(list, (std::vector<std::wstring>{L"*.jpg", L"*.gif"}));
  store.WriteString(key, L"al", L";;");
  EXPECT_FALSE(store.ReadList(L"al", list));
}

TEST_F(SettingsStoreTest, HideRomOptionWritesOnlyChanges) {
  HideRomOption option(registry, 4);
  EXPECT_FALSE(option.InitialState());
  EXPECT_FALSE(option.Apply(false));  // OK without a change: Cancel, nothing written
  ce::RegKey settings;
  ASSERT_EQ(registry.OpenKey(ce::RootKey::CurrentUser, kSettingsKeyPath, settings),
            ce::ERROR_SUCCESS);  // opening the dialog creates the key
  EXPECT_FALSE(registry.QueryDword(settings, L"hr4"));

  EXPECT_TRUE(option.Apply(true));
  EXPECT_EQ(registry.QueryDword(settings, L"hr4"), 1u);
  EXPECT_TRUE(HideRomOption(registry, 4).InitialState());
  EXPECT_FALSE(HideRomOption(registry, 7).InitialState());
}

// A registry file holding only HKEY_CURRENT_USER\Software, loaded.
std::unique_ptr<ce::Registry> FreshRegistryFile(const std::filesystem::path& file) {
  std::ofstream(file)
      << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n";
  ce::ParseError error;
  auto registry = ce::Registry::Load(file, &error);
  EXPECT_TRUE(registry) << error.ToString();
  return registry;
}

TEST(SettingsStoreFile, PersistsInTheImageRegistry) {
  const kvtest::TempDir dir("korvane-settings");
  const auto file = dir / "registry.reg";
  {
    auto registry = FreshRegistryFile(file);
    ASSERT_TRUE(registry);
    SettingsStore store(*registry);
    store.WriteLauncherView(0);  // a root value only: still written out
  }
  ce::ParseError error;
  auto reloaded = ce::Registry::Load(file, &error);
  ASSERT_TRUE(reloaded) << error.ToString();
  EXPECT_EQ(SettingsStore(*reloaded).ReadLauncherView(), 0);
}

// Closing the suite writes its settings back; what is already stored leaves
// the registry file alone, so an exit with nothing changed syncs no disk.
TEST(SettingsStoreFile, RewritingTheStoredValuesFlushesNothing) {
  const kvtest::TempDir dir("korvane-settings");
  const auto file = dir / "registry.reg";
  auto registry = FreshRegistryFile(file);
  ASSERT_TRUE(registry);
  auto write = [&](int view, ce::DWORD flag, const wchar_t* widths) {
    SettingsStore store(*registry);
    store.WriteLauncherView(view);
    store.WriteDword(store.OpenSettingsKey(true), L"hr4", flag);
    store.WriteString({}, SettingsStore::PathValueName(L"dcw"), widths);
    return store.IsDirty();
  };
  EXPECT_TRUE(write(0, 1, L"150;80;"));
  const auto written = std::filesystem::last_write_time(file);
  // A flush renames a new file into place: another inode.
  auto inodeOf = [&file] {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto inode = inodeOf();
  std::string before;
  ASSERT_EQ(ce::ReadWholeFile(file, before), 0);
  // The same values again: nothing to flush, and the file is the same file.
  EXPECT_FALSE(write(0, 1, L"150;80;"));
  std::string after;
  ASSERT_EQ(ce::ReadWholeFile(file, after), 0);
  EXPECT_EQ(after, before);
  EXPECT_EQ(std::filesystem::last_write_time(file), written);
  EXPECT_EQ(inodeOf(), inode);
  // Any one value changed is written out.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(write(i == 0 ? 1 : 0, i == 1 ? 0 : 1, i == 2 ? L"150;81;" : L"150;80;")) << i;
    write(0, 1, L"150;80;");
  }
}

}  // namespace
}  // namespace korvane
