/*
 * Exercises an in-memory registry of keys and values, then its saving to and loading from a text
 * file. The first tests build registries in memory and drive them through RegKey handles, checking
 * the Win32 result codes along with the contents. The RegistryFileTest tests share a fixture with
 * a temporary folder and one backing file; they load, change, flush and reload it, and mostly
 * compare states through ExportText. The later ones disturb a save, with competing threads, a
 * failing system call or a killed child process, and expect the file to hold one complete text,
 * old or new.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/text.h"
#include "temp_dir.h"

namespace ce {
namespace {

// Walks the indexes upwards until EnumKey stops succeeding. The check on the final code matters: a
// closed or deleted handle also ends the loop, and without it would look like a key with no
// subkeys.
std::vector<std::wstring> SubkeyNames(const Registry& reg, const RegKey& key) {
  std::vector<std::wstring> names;
  std::wstring name;
  DWORD i = 0;
  LONG rc;
  while ((rc = reg.EnumKey(key, i++, name)) == ERROR_SUCCESS) names.push_back(name);
  EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
  return names;
}

// Works as SubkeyNames does, for values. One RegValue is refilled on each pass, so its name is
// copied out before the next call.
std::vector<std::wstring> ValueNames(const Registry& reg, const RegKey& key) {
  std::vector<std::wstring> names;
  RegValue value;
  DWORD i = 0;
  LONG rc;
  while ((rc = reg.EnumValue(key, i++, value)) == ERROR_SUCCESS) names.push_back(value.name);
  EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
  return names;
}

TEST(RegistryTest, KeysAreCaseInsensitiveAndKeepTheirFirstCase) {
  Registry reg;
  RegKey key;
  bool created = false;
  ASSERT_EQ(reg.CreateKey(RootKey::LocalMachine, L"Software\\Apps", key, &created), ERROR_SUCCESS);
  EXPECT_TRUE(created);
  // The second call differs only in case, so it opens the key made above and must set `created`
  // back to false.
  ASSERT_EQ(reg.CreateKey(RootKey::LocalMachine, L"SOFTWARE\\APPS", key, &created), ERROR_SUCCESS);
  EXPECT_FALSE(created);

  RegKey opened;
  ASSERT_EQ(reg.OpenKey(RootKey::LocalMachine, L"software\\apps", opened), ERROR_SUCCESS);
  ASSERT_EQ(reg.SetDword(opened, L"Count", 3), ERROR_SUCCESS);
  EXPECT_EQ(reg.QueryDword(key, L"COUNT"), 3u);  // same key through both handles
  // The root lists one subkey in the spelling of the first call: the upper-case path neither added
  // a second key nor renamed the first.
  EXPECT_EQ(SubkeyNames(reg, reg.Root(RootKey::LocalMachine)),
            std::vector<std::wstring>{L"Software"});

  RegKey same;
  ASSERT_EQ(reg.OpenKey(opened, L"", same), ERROR_SUCCESS);
  EXPECT_EQ(reg.QueryDword(same, L"count"), 3u);
  EXPECT_EQ(reg.OpenKey(RootKey::LocalMachine, L"Software\\Other", opened), ERROR_FILE_NOT_FOUND);
  // Each root has a tree of its own, so a key made under LocalMachine can't be found under
  // CurrentUser.
  EXPECT_EQ(reg.OpenKey(RootKey::CurrentUser, L"Software", opened), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryTest, SubkeysEnumerateInCaseInsensitiveOrder) {
  Registry reg;
  RegKey parent, key;
  ASSERT_EQ(reg.CreateKey(RootKey::CurrentUser, L"P", parent), ERROR_SUCCESS);
  // The names are created out of order, so a registry that merely kept creation order would not
  // pass.
  for (const wchar_t* name : {L"beta", L"Alpha2", L"\u00e9t\u00e9", L"ALPHA", L"Gamma", L"_x"}) {
    ASSERT_EQ(reg.CreateKey(parent, name, key), ERROR_SUCCESS);
  }
  // '_' (0x5F) sorts after upper-case letters; 'é' folds to 'É' (0xC9).
  const std::vector<std::wstring> expected = {L"ALPHA", L"Alpha2", L"beta",
                                              L"Gamma", L"_x",     L"\u00e9t\u00e9"};
  EXPECT_EQ(SubkeyNames(reg, parent), expected);

  // A key added after an enumeration shows up in the next one.
  ASSERT_EQ(reg.CreateKey(parent, L"Delta", key), ERROR_SUCCESS);
  // Delta sorts after ALPHA, Alpha2 and beta, which gives it index 3 and moves Gamma from 3 to 4.
  EXPECT_EQ(SubkeyNames(reg, parent)[3], L"Delta");

  std::wstring name;
  // The last argument is the room in characters, terminator included.
  EXPECT_EQ(reg.EnumKey(parent, 0, name, 5), ERROR_MORE_DATA);  // "ALPHA" needs 6 with its NUL
  EXPECT_EQ(reg.EnumKey(parent, 0, name, 6), ERROR_SUCCESS);
  EXPECT_EQ(name, L"ALPHA");
}

// With few values and with many (a key with many looks its names up
// another way), in the same steps.
TEST(RegistryTest, ValuesKeepInsertionOrderWhenReset) {
  // The first pass has just the four values set below; the second puts f0 to f39 in front of them.
  for (int filler : {0, 40}) {
    SCOPED_TRACE(filler);
    Registry reg;
    RegKey key;
    ASSERT_EQ(reg.CreateKey(RootKey::LocalMachine, L"K", key), ERROR_SUCCESS);
    std::vector<std::wstring> names;
    for (int i = 0; i < filler; ++i) {
      names.push_back(L"f" + std::to_wstring(i));
      reg.SetDword(key, names.back(), static_cast<DWORD>(i));
    }
    // Builds the expected order. The fillers were set first, so their names come before those
    // passed in.
    auto with = [&](std::initializer_list<const wchar_t*> more) {
      std::vector<std::wstring> all = names;
      all.insert(all.end(), more.begin(), more.end());
      return all;
    };
    reg.SetString(key, L"a", L"1");
    reg.SetString(key, L"b", L"2");
    reg.SetString(key, L"c", L"3");
    reg.SetString(key, L"", L"default");
    ASSERT_EQ(reg.SetDword(key, L"A", 7), ERROR_SUCCESS);  // new type, same place, first case
    EXPECT_EQ(ValueNames(reg, key), with({L"a", L"b", L"c", L""}));
    EXPECT_EQ(reg.QueryDword(key, L"a"), 7u);
    EXPECT_EQ(reg.QueryString(key, L""), L"default");

    // Deleting matches names without case, so "B" removes "b" and the second delete finds nothing.
    // Setting "b" again then makes a new value, which goes to the end instead of its former place.
    ASSERT_EQ(reg.DeleteValue(key, L"B"), ERROR_SUCCESS);
    EXPECT_EQ(reg.DeleteValue(key, L"b"), ERROR_FILE_NOT_FOUND);
    reg.SetString(key, L"b", L"again");
    EXPECT_EQ(ValueNames(reg, key), with({L"a", L"c", L"", L"b"}));
    // The index still finds every value after the shift.
    EXPECT_EQ(reg.QueryString(key, L"c"), L"3");
    EXPECT_EQ(reg.QueryString(key, L"b"), L"again");
    if (filler > 0) {
      // Looks up the last filler in another case, after a deletion moved the values stored behind
      // it.
      EXPECT_EQ(reg.QueryDword(key, L"F39"), 39u);
    }
    // A longer value moves, a shorter one stays; both read back whole.
    reg.SetString(key, L"c", L"three times as long");
    reg.SetString(key, L"a", L"x");
    EXPECT_EQ(reg.QueryString(key, L"c"), L"three times as long");
    EXPECT_EQ(reg.QueryString(key, L"a"), L"x");

    // Both counts start at 9, a number no pass expects, so an output left unwritten is noticed.
    DWORD subkeys = 9, values = 9;
    ASSERT_EQ(reg.QueryInfoKey(key, &subkeys, &values), ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 0u);
    // The values are a, b, c and the one with the empty name, besides the fillers: 4 on the first
    // pass and 44 on the second.
    EXPECT_EQ(values, static_cast<DWORD>(filler) + 4u);
  }
}

// Sizes are those of UTF-16 text whatever the width of the host's wchar_t: two bytes for each code
// unit, and two more for the terminator.
TEST(RegistryTest, QueryValueCountsBytesLikeTheDevice) {
  Registry reg;
  RegKey key;
  ASSERT_EQ(reg.CreateKey(RootKey::LocalMachine, L"Comm\\NE2000", key), ERROR_SUCCESS);
  reg.SetString(key, L"Fits", std::wstring(129, L'x'));     // 258 + 2 = 260 bytes
  reg.SetString(key, L"TooLong", std::wstring(130, L'x'));  // 262 bytes
  reg.SetString(key, L"Emoji", L"\U0001F600");              // a surrogate pair: 6 bytes

  // `buffer` is the size offered in cb and `size` what cb must hold afterwards. When the room is
  // too small, that is the size needed: 130 characters give 130 * 2 + 2 = 262. A missing value
  // leaves cb at the 260 it came with.
  struct Case {
    const wchar_t* name;
    DWORD buffer;
    LONG rc;
    DWORD size;
  } cases[] = {{L"Fits", 260, ERROR_SUCCESS, 260},
               {L"TooLong", 260, ERROR_MORE_DATA, 262},
               {L"Emoji", 5, ERROR_MORE_DATA, 6},
               {L"Emoji", 6, ERROR_SUCCESS, 6},
               {L"Missing", 260, ERROR_FILE_NOT_FOUND, 260}};
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.name));
    // The array is larger than any size offered, so cb alone decides whether a value fits.
    std::uint8_t buf[300] = {};
    DWORD type = 0, cb = c.buffer;
    EXPECT_EQ(reg.QueryValue(key, c.name, &type, buf, &cb), c.rc);
    EXPECT_EQ(cb, c.size);
    if (c.rc == ERROR_SUCCESS) {
      EXPECT_EQ(type, REG_SZ);
      // The last two bytes counted are the terminator, so a size that left it out would end on a
      // character instead.
      EXPECT_EQ(buf[cb - 1], 0);
      EXPECT_EQ(buf[cb - 2], 0);
    }
  }
  DWORD cb = 0;
  // With no data pointer the call just asks for the size, so it succeeds although cb comes in as
  // 0.
  EXPECT_EQ(reg.QueryValue(key, L"TooLong", nullptr, nullptr, &cb), ERROR_SUCCESS);
  EXPECT_EQ(cb, 262u);
  EXPECT_EQ(reg.QueryValue(key, L"TooLong", nullptr, nullptr, nullptr), ERROR_SUCCESS);
  std::uint8_t byte = 0;
  // A data pointer without a size is refused, as the call could not know how much room it has.
  EXPECT_EQ(reg.QueryValue(key, L"Fits", nullptr, &byte, nullptr), ERROR_INVALID_PARAMETER);

  // The limit is in bytes and includes the terminator. 129 characters need exactly 260; one more
  // needs 262 and gives no string at all, not a shortened one.
  EXPECT_EQ(reg.QueryString(key, L"Fits", 260), std::wstring(129, L'x'));
  EXPECT_EQ(reg.QueryString(key, L"TooLong", 260), std::nullopt);
}

TEST(RegistryTest, TypedQueriesCheckTheType) {
  Registry reg;
  RegKey key;
  ASSERT_EQ(reg.CreateKey(RootKey::LocalMachine, L"T", key), ERROR_SUCCESS);
  reg.SetDword(key, L"Dword", 0x12345678);
  reg.SetString(key, L"Expand", L"%windir%", REG_EXPAND_SZ);
  const std::uint8_t three[] = {1, 2, 3};
  // SetValue stores three bytes under REG_DWORD without complaint. The length is checked on
  // reading: QueryDword below refuses the value, while QueryRaw still returns it.
  reg.SetValue(key, L"Short", REG_DWORD, three, 3);
  reg.SetBinary(key, L"Empty", {});

  // The string comes back as it was stored, with the variable name still in it.
  EXPECT_EQ(reg.QueryString(key, L"Expand"), L"%windir%");
  EXPECT_EQ(reg.QueryString(key, L"Dword"), std::nullopt);
  EXPECT_EQ(reg.QueryDword(key, L"Expand"), std::nullopt);
  EXPECT_EQ(reg.QueryDword(key, L"Short"), std::nullopt);
  // QueryBinary gives the bytes of a value of another type too. A DWORD is kept with its low byte
  // first, so 0x12345678 reads as 78 56 34 12.
  EXPECT_EQ(reg.QueryBinary(key, L"Dword"), (std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12}));
  // A value with no bytes is an empty vector, which differs from the nullopt of a failed query.
  EXPECT_EQ(reg.QueryBinary(key, L"Empty"), std::vector<std::uint8_t>{});
  auto raw = reg.QueryRaw(key, L"SHORT");
  ASSERT_TRUE(raw);
  // The lookup used "SHORT", but the result carries the name as it was first stored.
  EXPECT_EQ(raw->name, L"Short");
  EXPECT_EQ(raw->type, REG_DWORD);
  // A null pointer is refused when the size says there are four bytes to read.
  EXPECT_EQ(reg.SetValue(key, L"Bad", REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
}

TEST(RegistryTest, RejectsBadNames) {
  Registry reg;
  RegKey key;
  ASSERT_EQ(reg.CreateKey(RootKey::LocalMachine, L"N", key), ERROR_SUCCESS);
  const std::wstring longest(kMaxKeyNameChars, L'k');
  // `key` is parent and output in the same call. From here on it stands for the child with the
  // longest name, and the value names below are tried on that child.
  EXPECT_EQ(reg.CreateKey(key, longest, key), ERROR_SUCCESS);
  RegKey other;
  // The bad paths are a name one character over the limit, an empty part in the middle, at the
  // start and at the end, and a control character. Opening reports them as invalid too, and not as
  // keys that were not found.
  for (const std::wstring& bad : {longest + L"k", std::wstring(L"a\\\\b"), std::wstring(L"\\a"),
                                  std::wstring(L"a\\"), std::wstring(L"line\nbreak")}) {
    SCOPED_TRACE(WideToUtf8(bad));
    EXPECT_EQ(reg.CreateKey(RootKey::LocalMachine, bad, other), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(reg.OpenKey(RootKey::LocalMachine, bad, other), ERROR_INVALID_PARAMETER);
  }
  // The limit itself is still accepted; one character more is not.
  EXPECT_EQ(reg.SetDword(key, std::wstring(kMaxValueNameChars, L'v'), 1), ERROR_SUCCESS);
  EXPECT_EQ(reg.SetDword(key, std::wstring(kMaxValueNameChars + 1, L'v'), 1),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(reg.SetDword(key, L"tab\there", 1), ERROR_INVALID_PARAMETER);

  // Depth is counted from the root, also when creating below an open key.
  std::wstring deep;
  // Joins kMaxKeyDepth one-letter parts, with no separator before the first. A limit of 3 would
  // give d\d\d.
  for (std::size_t i = 0; i < kMaxKeyDepth; ++i) deep += i ? L"\\d" : L"d";
  RegKey bottom;
  EXPECT_EQ(reg.CreateKey(RootKey::CurrentUser, deep, bottom), ERROR_SUCCESS);
  EXPECT_EQ(reg.CreateKey(bottom, L"more", other), ERROR_INVALID_PARAMETER);
}

TEST(RegistryTest, HandlesOfClosedForeignAndDeletedKeys) {
  Registry reg, foreign;
  // No call in this test opens `closed`: the calls that take it as output are expected to fail, so
  // it serves as the handle without a key.
  RegKey parent, child, grandchild, closed;
  ASSERT_EQ(reg.CreateKey(RootKey::LocalMachine, L"Drivers\\Active", parent), ERROR_SUCCESS);
  ASSERT_EQ(reg.CreateKey(parent, L"01\\Deep", grandchild), ERROR_SUCCESS);
  ASSERT_EQ(reg.OpenKey(parent, L"01", child), ERROR_SUCCESS);
  reg.SetString(child, L"Name", L"COM1:");

  RegValue value;
  std::wstring name;
  EXPECT_EQ(reg.SetDword(closed, L"x", 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(reg.EnumKey(closed, 0, name), ERROR_INVALID_HANDLE);
  // A handle belongs to the registry that gave it. Another instance refuses it, even when it
  // stands for a root that both have.
  EXPECT_EQ(reg.OpenKey(foreign.Root(RootKey::LocalMachine), L"", closed), ERROR_INVALID_HANDLE);
  EXPECT_EQ(foreign.SetDword(child, L"x", 1), ERROR_INVALID_HANDLE);

  // Removes Active together with 01 and Deep below it, found through another spelling. Drivers,
  // its parent, stays.
  EXPECT_EQ(reg.DeleteKey(reg.Root(RootKey::LocalMachine), L"DRIVERS\\active"), ERROR_SUCCESS);
  EXPECT_EQ(reg.DeleteKey(reg.Root(RootKey::LocalMachine), L"Drivers\\Active"),
            ERROR_FILE_NOT_FOUND);
  // The whole subtree is gone, and every handle into it says so.
  for (const RegKey* k : {&parent, &child, &grandchild}) {
    EXPECT_EQ(reg.SetDword(*k, L"x", 1), ERROR_KEY_DELETED);
    EXPECT_EQ(reg.EnumValue(*k, 0, value), ERROR_KEY_DELETED);
    EXPECT_EQ(reg.EnumKey(*k, 0, name), ERROR_KEY_DELETED);
    EXPECT_EQ(reg.QueryInfoKey(*k, nullptr, nullptr), ERROR_KEY_DELETED);
  }
  // QueryString has no result code, so a deleted key looks the same here as a missing value.
  EXPECT_EQ(reg.QueryString(child, L"Name"), std::nullopt);
  EXPECT_EQ(reg.CreateKey(parent, L"new", closed), ERROR_KEY_DELETED);

  // Re-creating gives a fresh key; the old handle stays deleted.
  RegKey again;
  ASSERT_EQ(reg.CreateKey(RootKey::LocalMachine, L"Drivers\\Active\\01", again), ERROR_SUCCESS);
  // The new 01 has the path of the old one but not its Name value, so nothing was carried over.
  EXPECT_EQ(reg.QueryString(again, L"Name"), std::nullopt);
  EXPECT_EQ(reg.SetDword(child, L"x", 1), ERROR_KEY_DELETED);
  child.Close();
  EXPECT_FALSE(child.IsOpen());

  EXPECT_EQ(reg.DeleteKey(reg.Root(RootKey::LocalMachine), L""), ERROR_ACCESS_DENIED);
  // After this call `again` is a handle to a deleted key, as the next line shows.
  EXPECT_EQ(reg.DeleteKey(again, L""), ERROR_SUCCESS);  // a key can delete itself
  EXPECT_EQ(reg.SetDword(again, L"x", 1), ERROR_KEY_DELETED);
}

TEST(RegistryTest, RootKeyNames) {
  EXPECT_STREQ(RootKeyName(RootKey::ClassesRoot), "HKEY_CLASSES_ROOT");
  EXPECT_EQ(ParseRootKey(L"hkey_local_machine"), RootKey::LocalMachine);
  EXPECT_EQ(ParseRootKey(L"HKCU"), RootKey::CurrentUser);
  EXPECT_EQ(ParseRootKey(L"HKCR"), RootKey::ClassesRoot);
  EXPECT_EQ(ParseRootKey(L"HKEY_USERS"), std::nullopt);
  EXPECT_EQ(ParseRootKey(L""), std::nullopt);
  // Names as bytes: the same, and nothing beyond ASCII folds to a root.
  EXPECT_EQ(ParseRootKey(std::string_view("hkey_Current_User")), RootKey::CurrentUser);
  EXPECT_EQ(ParseRootKey(std::string_view("hkcr")), RootKey::ClassesRoot);
  // Extra bytes behind a known short name spoil the match, and so does a name cut short, as on the
  // next line.
  EXPECT_EQ(ParseRootKey(std::string_view("HKLM\xC3\xA9")), std::nullopt);
  EXPECT_EQ(ParseRootKey(std::string_view("HKL")), std::nullopt);
}

// Four writers create, fill and delete keys under one parent while a reader enumerates and exports
// it. The reader's results are not compared, since indexes shift as keys come and go; what counts
// is that the writers' calls succeed and the final number of keys is right.
TEST(RegistryTest, ConcurrentWritersAndReaders) {
  Registry reg;
  RegKey top;
  ASSERT_EQ(reg.CreateKey(RootKey::LocalMachine, L"Shared", top), ERROR_SUCCESS);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      std::wstring name;
      for (DWORD i = 0; reg.EnumKey(top, i, name) == ERROR_SUCCESS; ++i) {
      }
      reg.ExportText();
    }
  });
  std::vector<std::thread> writers;
  writers.reserve(4);
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        RegKey k;
        // Thread and index are both part of the name, as in t2_17, so no writer touches a key of
        // another.
        const std::wstring name = L"t" + std::to_wstring(t) + L"_" + std::to_wstring(i);
        // A failed ASSERT returns from this lambda alone, which ends one writer and not the test
        // function.
        ASSERT_EQ(reg.CreateKey(top, name, k), ERROR_SUCCESS);
        ASSERT_EQ(reg.SetDword(k, L"v", static_cast<DWORD>(i)), ERROR_SUCCESS);
        // Odd indexes are deleted again, which leaves 100 of the 200 keys of each writer, or 400
        // in all.
        if (i % 2) {
          ASSERT_EQ(reg.DeleteKey(top, name), ERROR_SUCCESS);
        }
      }
    });
  }
  for (auto& w : writers) w.join();
  // Set once the writers have been joined, so the reader keeps running beside them until the last
  // one ends. It must come before the join of the reader, whose loop ends on this flag.
  done = true;
  reader.join();
  DWORD subkeys = 0;
  ASSERT_EQ(reg.QueryInfoKey(top, &subkeys, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 400u);
}

class RegistryFileTest : public ::testing::Test {
 protected:
  // Binary mode writes the bytes unchanged, line ends included. The stream is a temporary that
  // closes at the end of the statement, so the file is complete on return.
  static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A file that can't be opened reads as an empty string, not as an error.
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Every file of the folder with its bytes.
  std::map<std::string, std::string> Folder() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      files[entry.path().filename().string()] = ReadFile(entry.path());
    }
    return files;
  }

  // These three are initialized in the order they are declared, each from the one before, so the
  // order must stay.
  kvtest::TempDir temp_{"regtest"};
  std::filesystem::path dir_ = temp_.Path();
  std::filesystem::path file_ = dir_ / "registry.reg";
};

TEST_F(RegistryFileTest, LoadAndFlushKeepChanges) {
  WriteFile(file_,
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\ControlPanel\\Owner]\r\n\"Name\"=\"Ann\"\r\n");
  ParseError error;
  auto reg = Registry::Load(file_, &error);
  ASSERT_TRUE(reg) << error.ToString();
  EXPECT_EQ(reg->BackingFile(), file_);
  RegKey key;
  ASSERT_EQ(reg->OpenKey(RootKey::CurrentUser, L"ControlPanel\\Owner", key), ERROR_SUCCESS);
  // This changes the memory copy; the file follows with Flush. Loading it into a second registry
  // then proves that the change came from the disk.
  reg->SetString(key, L"Name", L"Bob");
  ASSERT_EQ(reg->Flush(), ERROR_SUCCESS);

  auto again = Registry::Load(file_, &error);
  ASSERT_TRUE(again) << error.ToString();
  ASSERT_EQ(again->OpenKey(RootKey::CurrentUser, L"ControlPanel\\Owner", key), ERROR_SUCCESS);
  EXPECT_EQ(again->QueryString(key, L"Name"), L"Bob");
  EXPECT_EQ(again->ExportText(), reg->ExportText());
}

// A file is read a piece at a time: a large one, whose lines (a hex list
// continued over lines among them) fall across the pieces, loads as the
// same text parses in memory, in every encoding, and a problem far into it
// is told with its line.
TEST_F(RegistryFileTest, LargeFilesLoadAsTheirTextParses) {
  std::string text = "Windows Registry Editor Version 5.00\n";
  // `lines` is the number of the last line written so far. Each pass adds five: a blank line, the
  // key, Name, and Blob on two lines. After the loop it stands at 100001.
  int lines = 1;
  for (int i = 0; i < 20000; ++i) {
    text += "\n[HKEY_LOCAL_MACHINE\\Big\\Key" + std::to_string(i) + "]\n";
    // The length goes from 0 to 96 and round again, which shifts where the lines fall from one key
    // to the next.
    text += "\"Name\"=\"" + std::string(static_cast<std::size_t>(i % 97), 'v') + "\u00e9\"\n";
    text += "\"Blob\"=hex:01,02,03,\\\n  04,05\n";
    lines += 5;
  }
  text += "\n\"Café\"=\"\xE9\"\n";  // one line in ANSI
  lines += 2;
  // Makes sure that the text is over 2 MiB and can't shrink unnoticed to a size where the test
  // proves little.
  ASSERT_GT(text.size(), 2u << 20);
  // Writes the byte order mark FF FE and then the code units, low byte first.
  auto utf16 = [](const std::string& utf8) {
    std::string out = "\xFF\xFE";
    for (std::uint8_t b : WideToUtf16Le(Utf8ToWide(utf8), false)) out += static_cast<char>(b);
    return out;
  };
  auto crlf = [](const std::string& t) {
    std::string out;
    for (char c : t) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  // The lone E9 byte is not valid UTF-8, so the UTF-16 file is made from the text before that
  // line. The cut falls on the line break after the last Blob, so this file also ends without one.
  const std::string ansi_free = text.substr(0, text.rfind("\n\n\"Caf"));
  const std::string files[] = {text, "\xEF\xBB\xBF" + crlf(text), utf16(ansi_free)};
  for (const std::string& bytes : files) {
    WriteFile(file_, bytes);
    ParseError error;
    auto loaded = Registry::Load(file_, &error);
    ASSERT_TRUE(loaded) << error.ToString();
    auto parsed = Registry::Parse(bytes, "in memory", &error);
    ASSERT_TRUE(parsed) << error.ToString();
    EXPECT_EQ(loaded->ExportText(), parsed->ExportText());
    EXPECT_EQ(loaded->SourceEncoding().Describe(), parsed->SourceEncoding().Describe());
    RegKey key;
    ASSERT_EQ(loaded->OpenKey(RootKey::LocalMachine, L"Big\\Key19999", key), ERROR_SUCCESS);
    EXPECT_EQ(loaded->QueryBinary(key, L"Blob"), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  }
  // The blank line and the ANSI line brought `lines` to 100003, which is the line that should be
  // named as the first in ANSI.
  EXPECT_EQ(Registry::Parse(text, "x", nullptr)->SourceEncoding().first_ansi_line, lines);

  WriteFile(file_, text + "\"Size\"=dword:big\n");
  ParseError error;
  EXPECT_FALSE(Registry::Load(file_, &error));
  EXPECT_EQ(error.line, lines + 1) << error.ToString();
}

TEST_F(RegistryFileTest, FailedLoadReportsAndLeavesTheFileAlone) {
  ParseError error;
  EXPECT_EQ(Registry::Load(file_, &error), nullptr);
  // A file that is missing fills in the error as well, and trying to load it must not create it.
  EXPECT_EQ(error.file, file_.string());
  EXPECT_NE(error.message.find("cannot read"), std::string::npos) << error.message;
  EXPECT_FALSE(std::filesystem::exists(file_));

  const std::string broken =
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:zz\n";
  WriteFile(file_, broken);
  EXPECT_EQ(Registry::Load(file_, &error), nullptr);
  EXPECT_EQ(error.ToString().rfind(file_.string() + ":4: ", 0), 0u) << error.ToString();
  EXPECT_EQ(ReadFile(file_), broken);
}

TEST_F(RegistryFileTest, ReadingChangesNothingAndSavingClearsOnlyItsStaleTempFiles) {
  WriteFile(file_, "Windows Registry Editor Version 5.00\n");
  // Folder contents as Folder() returns them. Beside the registry lie a leftover of its own save,
  // a file that merely shares the prefix, and a leftover of another file's save.
  const std::map<std::string, std::string> before = {
      {"registry.reg", "Windows Registry Editor Version 5.00\n"},
      {"registry.reg.tmp-a1B2c3", "half a save"},
      {"registry.reg.tmp-notes.txt", "someone else's"},
      {"other.reg.tmp-a1B2c3", "another file's save"}};
  for (const auto& [name, bytes] : before) WriteFile(dir_ / name, bytes);
  ParseError error;
  auto reg = Registry::Load(file_, &error);
  ASSERT_TRUE(reg) << error.ToString();
  EXPECT_EQ(Folder(), before);

  // Nothing was changed since the load, yet the flush still clears the leftover. The two similar
  // names must survive it.
  ASSERT_EQ(reg->Flush(), ERROR_SUCCESS);
  auto after = before;
  after.erase("registry.reg.tmp-a1B2c3");
  // The expected bytes come from ExportText, because the saved text need not match the
  // hand-written one.
  after["registry.reg"] = reg->ExportText();
  EXPECT_EQ(Folder(), after);  // and no lock file stays behind
}

TEST_F(RegistryFileTest, SavingThroughALinkReplacesItsFileAndKeepsTheLink) {
  std::filesystem::create_directory(dir_ / "parts");
  WriteFile(dir_ / "parts" / "registry.reg", "Windows Registry Editor Version 5.00\n");
  // The leftover lies beside the real file, not beside the link, so the save has to clean up in
  // the folder that the link leads to.
  WriteFile(dir_ / "parts" / "registry.reg.tmp-a1B2c3", "half a save");
  std::filesystem::create_symlink("parts/registry.reg", file_);
  auto reg = Registry::Load(file_, nullptr);
  ASSERT_TRUE(reg);
  RegKey key;
  reg->CreateKey(RootKey::LocalMachine, L"Ident", key);
  ASSERT_EQ(reg->Flush(), ERROR_SUCCESS);
  // A rename onto the link's own path would turn it into a plain file and leave the old text in
  // parts.
  EXPECT_TRUE(std::filesystem::is_symlink(file_));
  EXPECT_EQ(ReadFile(dir_ / "parts" / "registry.reg"), reg->ExportText());
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir_ / "parts"))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"registry.reg"});
}

// Readers loading the registry over and over beside two savers of the same
// file: no save fails, and every load sees a whole file, old or new.
TEST_F(RegistryFileTest, SaversBesideReadersNeverFail) {
  // The two registries differ in Tag alone, so their exports differ, and a file mixed from both
  // would match neither.
  auto make = [&](const std::wstring& tag) {
    auto reg = std::make_unique<Registry>();
    RegKey key;
    reg->CreateKey(RootKey::CurrentUser, L"Software\\Korvane", key);
    reg->SetString(key, L"Tag", tag);
    reg->SetBinary(key, L"Blob", std::vector<std::uint8_t>(4000, 7));
    return reg;
  };
  auto first = make(L"first");
  auto second = make(L"second");
  // SaveAs makes file_ the backing file that Flush writes to later. It also puts a complete file
  // in place before the first reader starts.
  ASSERT_EQ(first->SaveAs(file_), ERROR_SUCCESS);
  ASSERT_EQ(second->SaveAs(file_), ERROR_SUCCESS);
  const std::set<std::string> whole = {first->ExportText(), second->ExportText()};

  constexpr int kRounds = 200;
  std::atomic<int> failed_saves{0};
  std::atomic<int> bad_loads{0};
  auto save = [&](Registry& reg) {
    // The comparison adds 1 for a failure and 0 for a success.
    for (int i = 0; i < kRounds; ++i) failed_saves += reg.Flush() != ERROR_SUCCESS;
  };
  auto read = [&] {
    for (int i = 0; i < kRounds; ++i) {
      auto loaded = Registry::Load(file_, nullptr);
      // The null test comes first, so a failed load is counted without being dereferenced.
      bad_loads += !loaded || whole.count(loaded->ExportText()) == 0;
    }
  };
  std::vector<std::thread> threads;
  // A thread copies its arguments, so std::ref is needed to hand over the registry itself.
  threads.emplace_back(save, std::ref(*first));
  threads.emplace_back(save, std::ref(*second));
  for (int i = 0; i < 3; ++i) threads.emplace_back(read);
  for (auto& t : threads) t.join();
  EXPECT_EQ(failed_saves, 0);
  EXPECT_EQ(bad_loads, 0);
  EXPECT_EQ(Folder().size(), 1u) << "temp or lock files left";
}

TEST_F(RegistryFileTest, SaveAsMovesTheBackingFileOnlyOnSuccess) {
  Registry reg;
  EXPECT_EQ(reg.Flush(), ERROR_SUCCESS);  // nothing to write to
  // The parent folder does not exist and the save does not create it. The backing file stays
  // unset, as the next line checks.
  EXPECT_EQ(reg.SaveAs(dir_ / "missing" / "registry.reg"), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(reg.BackingFile().empty());
  RegKey key;
  reg.CreateKey(RootKey::LocalMachine, L"Ident", key);
  reg.SetString(key, L"Name", L"Pocket_PC");
  ASSERT_EQ(reg.SaveAs(file_), ERROR_SUCCESS);
  EXPECT_EQ(reg.BackingFile(), file_);
  EXPECT_EQ(ReadFile(file_), reg.ExportText());
}

// The save's system calls, counted by kind; the `fail_at`-th call of the
// kind `failing` fails with `error`. Writes go out in small pieces so a
// save makes several.
class FailingLayer : public FileLayer {
 public:
  // kKinds is the number of kinds and, as the default of `failing`, a value that no call has, so a
  // fresh layer fails nothing.
  enum Kind { kWrite, kSync, kRename, kKinds };
  Kind failing = kKinds;
  // Counts from 0; -1 matches no call.
  int fail_at = -1;
  int error = EIO;
  int calls[kKinds] = {};

  ssize_t Write(int fd, const void* data, std::size_t size) override {
    if (Fails(kWrite)) return -1;
    // Writing less than was asked is allowed for write(), so the caller has to go on with the
    // rest.
    return FileLayer::Write(fd, data, std::min<std::size_t>(size, 1024));
  }
  int Sync(int fd) override { return Fails(kSync) ? -1 : FileLayer::Sync(fd); }
  int Rename(const char* from, const char* to) override {
    return Fails(kRename) ? -1 : FileLayer::Rename(from, to);
  }

 private:
  // Compares the count before raising it, so with fail_at 1 the first call passes and the second
  // fails. The count comes first in the condition and therefore runs for every kind. errno is set
  // because the caller looks there for the reason, as after a real system call.
  bool Fails(Kind kind) {
    if (calls[kind]++ != fail_at || kind != failing) return false;
    errno = error;
    return true;
  }
};

// Puts a layer in place for one scope and resets it with null at the end. The layer must outlive
// this object, so declare it first.
struct ScopedLayer {
  explicit ScopedLayer(FileLayer* layer) { detail::SetFileLayerForTesting(layer); }
  ~ScopedLayer() { detail::SetFileLayerForTesting(nullptr); }
};

// Every write, fsync and rename of a save fails in turn: the caller gets
// the error, and the file is still the old one. Only the folder's fsync
// comes after the rename: the new file is then in place, whole.
TEST_F(RegistryFileTest, EachFailingStepOfASaveReachesTheCallerAndKeepsTheOldFile) {
  auto reg = std::make_unique<Registry>();
  RegKey key;
  reg->CreateKey(RootKey::LocalMachine, L"Ident", key);
  reg->SetBinary(key, L"Blob", std::vector<std::uint8_t>(3000, 1));
  ASSERT_EQ(reg->SaveAs(file_), ERROR_SUCCESS);
  const std::string old_text = ReadFile(file_);
  reg->SetString(key, L"Name", L"changed");
  // The change exists in memory only, so this is the text a successful flush has to write, while
  // the file still holds old_text.
  const std::string new_text = reg->ExportText();

  int failed[FailingLayer::kKinds] = {};
  for (int kind = 0; kind < FailingLayer::kKinds; ++kind) {
    // Has no upper bound: each pass fails a later call, until a save makes too few calls to reach
    // it.
    for (int at = 0;; ++at) {
      SCOPED_TRACE("kind " + std::to_string(kind) + ", call " + std::to_string(at));
      FailingLayer layer;
      layer.failing = static_cast<FailingLayer::Kind>(kind);
      layer.fail_at = at;
      layer.error = ENOSPC;
      LONG rc = ERROR_SUCCESS;
      {
        // The layer is gone again when this block ends, before the results are checked.
        ScopedLayer use(&layer);
        rc = reg->Flush();
      }
      // With two syncs in a save, passes 0 and 1 fail one each. Pass 2 counts two calls, 2 <= 2,
      // and the save must have worked.
      if (layer.calls[kind] <= at) {  // the save made fewer such calls: it went through
        EXPECT_EQ(rc, ERROR_SUCCESS);
        EXPECT_TRUE(ReadFile(file_) == new_text);
        WriteFile(file_, old_text);
        break;
      }
      ++failed[kind];
      EXPECT_EQ(rc, ERROR_DISK_FULL);
      // Sync 0 is for the file and sync 1 for the folder, after the rename.
      const bool after_rename = kind == FailingLayer::kSync && at == 1;
      EXPECT_TRUE(ReadFile(file_) == (after_rename ? new_text : old_text));
      std::string names;
      for (const auto& [name, bytes] : Folder()) names += name + " ";
      EXPECT_EQ(names, "registry.reg ") << "temp or lock file left";
      if (after_rename) WriteFile(file_, old_text);  // back to the old file for the next round
    }
  }
  // 3000 bytes become about 9000 characters of hex text, and a write takes at most 1024, so well
  // over two writes fail in turn.
  EXPECT_GT(failed[FailingLayer::kWrite], 2);
  EXPECT_EQ(failed[FailingLayer::kSync], 2);  // the file, then the folder
  EXPECT_EQ(failed[FailingLayer::kRename], 1);
}

// Builds a registry big enough that a save takes a while, so kills land
// in the middle of writes.
std::unique_ptr<Registry> BigRegistry(const std::wstring& tag) {
  // Registries with different tags differ in every key, so a file put together from two saves
  // equals neither text.
  auto reg = std::make_unique<Registry>();
  for (int i = 0; i < 3000; ++i) {
    RegKey key;
    reg->CreateKey(RootKey::LocalMachine, L"Software\\Apps\\App" + std::to_wstring(i), key);
    reg->SetString(key, L"Tag", tag);
    reg->SetDword(key, L"Index", static_cast<DWORD>(i));
    // The cast keeps the low byte of the index: key 300 is filled with 44.
    reg->SetBinary(key, L"Blob", std::vector<std::uint8_t>(40, static_cast<std::uint8_t>(i)));
  }
  return reg;
}

// Reads `count` bytes, one for each save the child finished; false when
// the child ended first.
bool AwaitSaves(int fd, int count) {
  // read() blocks until a byte arrives and returns 0 once every write end is closed. The parent
  // must therefore close its own write end first, or a dead child would leave it waiting for good.
  char done = 0;
  for (int i = 0; i < count; ++i)
    if (::read(fd, &done, 1) != 1) return false;
  return true;
}

TEST_F(RegistryFileTest, SaveKilledAtRandomLeavesOldOrNewFile) {
  auto old_reg = BigRegistry(L"old");
  auto new_reg = BigRegistry(L"new");
  const std::string old_text = old_reg->ExportText();
  const std::string new_text = new_reg->ExportText();
  // The first save puts the old content in place, and the time it takes sets the range for the
  // delay before each kill.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(old_reg->SaveAs(file_), ERROR_SUCCESS);
  const auto save_us = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - started)
                           .count();

  // The child saves new, old, new, ... and reports each finished save. Each
  // round lets it finish one to four saves, then kills it part-way into the
  // next: whatever the machine's speed, some rounds end on each content.
  std::mt19937 rng(12345);
  const int rounds = 30;
  int saw_new = 0;
  for (int round = 0; round < rounds; ++round) {
    int saves[2];
    ASSERT_EQ(::pipe(saves), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child stays in this loop until it is killed, so it does not return into the test
    // framework it was forked from.
    if (child == 0) {
      ::close(saves[0]);
      // Starting with new, a kill during the second save leaves new in the file, or old if that
      // save had already replaced it.
      for (bool next_new = true;; next_new = !next_new) {
        (next_new ? new_reg : old_reg)->SaveAs(file_);
        (void)!::write(saves[1], "s", 1);
      }
    }
    ::close(saves[1]);
    const bool saved = AwaitSaves(saves[0], std::uniform_int_distribution<int>(1, 4)(rng));
    ::usleep(static_cast<useconds_t>(
        std::uniform_int_distribution<long long>(0, std::max<long long>(save_us, 1))(rng)));
    ::kill(child, SIGKILL);
    // Waiting for the child makes sure that it has ended, and can't write any more, before the
    // file is loaded.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(saves[0]);
    // Checked after the child is reaped and the pipe closed, so a failure here leaves neither
    // behind.
    ASSERT_TRUE(saved) << "round " << round << ": the saving child ended by itself";

    ParseError error;
    auto loaded = Registry::Load(file_, &error);
    ASSERT_TRUE(loaded) << "round " << round << ": " << error.ToString();
    const std::string text = loaded->ExportText();
    // Compares whole texts, so a file cut short or mixed would fail even if it could be parsed.
    ASSERT_TRUE(text == old_text || text == new_text) << "round " << round;
    saw_new += text == new_text;
    // The killed save's temp file (and lock file) stay until the next save.
    ASSERT_EQ(loaded->Flush(), ERROR_SUCCESS);
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      EXPECT_EQ(entry.path().filename(), "registry.reg") << "stale file left";
    }
  }
  RecordProperty("rounds_with_new_content", saw_new);
  // Both contents must have been seen: the kills fell at different points
  // of the saves, and the new content really replaced the old.
  EXPECT_GT(saw_new, 0);
  EXPECT_LT(saw_new, rounds);
}

}  // namespace
}  // namespace ce
