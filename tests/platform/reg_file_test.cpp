/*
 * Tests the reading and writing of .reg text: values, key names, text encodings, error positions,
 * and parsing in pieces or on first use. Many tests play the two directions against each other:
 * RichRegistry builds awkward data in memory, ExportText turns it into text, and Registry::Parse
 * reads that back for comparison. ExportFromValues supplies the reference export, written from
 * parsed values alone, and both the exports of registries made by Registry::Parse and the verdicts
 * of IsRegExportText are held against it. Small piece_bytes arguments force cuts inside short
 * texts, where results must not change. The tests share helpers but no state, since each builds
 * its own registries.
 */
#include "platform/reg_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/reg_export_form.h"
#include "platform/text.h"

namespace ce {
namespace {

// A failed parse is recorded with EXPECT, which does not stop the test, and null is returned. A
// caller that goes on to use the registry therefore needs its own ASSERT_TRUE.
std::unique_ptr<Registry> MustParse(std::string_view text) {
  ParseError error;
  auto reg = Registry::Parse(text, "test.reg", &error);
  EXPECT_TRUE(reg) << error.ToString();
  return reg;
}

// Returns nullopt both for a key that cannot be opened and for a value that is not in it, so a
// test that must tell the two apart has to call OpenKey itself.
std::optional<RegValue> Value(const Registry& reg, RootKey root, std::wstring_view key,
                              std::wstring_view name) {
  RegKey k;
  if (reg.OpenKey(root, key, k) != ERROR_SUCCESS) return std::nullopt;
  return reg.QueryRaw(k, name);
}

// Takes ints so that literals such as 0xFF can be listed without casts; the cast keeps the low
// eight bits of each.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> out;
  for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

// Every type and the awkward names and data a registry can hold.
std::unique_ptr<Registry> RichRegistry() {
  // The tests below depend on details of this content: the names listed in the round-trip test,
  // the two direct subkeys of CurrentUser, and the .txt\empty\deeper chain. Change them together.
  auto reg = std::make_unique<Registry>();
  RegKey k;
  reg->CreateKey(RootKey::LocalMachine, L"Types", k);
  reg->SetString(k, L"", L"default text");
  reg->SetString(k, L"sz", L"C:\\Windows\\\"quoted\"");
  reg->SetString(k, L"empty", L"");
  reg->SetString(k, L"expand", L"%windir%\\x", REG_EXPAND_SZ);
  // The explicit length of 8 (3 + 1 + 3 + 1) keeps the embedded NULs; built from the pointer
  // alone, the string would end after "one".
  reg->SetString(k, std::wstring(L"multi"), std::wstring(L"one\0two\0", 8), REG_MULTI_SZ);
  reg->SetDword(k, L"dword", 0xDEADBEEF);
  reg->SetBinary(k, L"binary", Bytes({0x00, 0x7F, 0x80, 0xFF}));
  reg->SetBinary(k, L"empty binary", {});
  // 300 bytes take several export lines, so this value exercises wrapping. The cast makes the
  // pattern start again at 0 from index 256.
  std::vector<std::uint8_t> long_blob(300);
  for (std::size_t i = 0; i < long_blob.size(); ++i) long_blob[i] = static_cast<std::uint8_t>(i);
  reg->SetBinary(k, L"long", long_blob);
  reg->SetValue(k, L"none", REG_NONE, nullptr, 0);
  // Type 11 is REG_QWORD, which has no notation of its own in the text and is written as hex(b),
  // the type number in hexadecimal.
  const auto qword = Bytes({1, 2, 3, 4, 5, 6, 7, 8});
  reg->SetValue(k, L"qword", 11, qword.data(), 8);
  // Data that does not fit its type: three bytes cannot be written as an eight-digit dword, and a
  // REG_SZ without its NUL would gain one if it were written in quotes. Both need the hex(N) form
  // to come back unchanged.
  const auto odd = Bytes({1, 2, 3});
  reg->SetValue(k, L"short dword", REG_DWORD, odd.data(), 3);
  reg->SetValue(k, L"sz without nul", REG_SZ, odd.data(), 2);
  // A raw line break inside quotes would end the line in the middle of the string, so this value
  // tests that the writer picks a form that survives.
  const auto lines = WideToUtf16Le(L"two\r\nlines");
  reg->SetValue(k, L"sz with line break", REG_SZ, lines.data(), static_cast<DWORD>(lines.size()));
  const auto lone = Bytes({0x00, 0xD8, 0x00, 0x00});  // unpaired high surrogate
  reg->SetValue(k, L"sz with lone surrogate", REG_SZ, lone.data(), 4);

  // The backslash makes this two nested keys. The ']' inside the first name means a reader cannot
  // take the first ']' on the line as the end of the key.
  reg->CreateKey(RootKey::CurrentUser, L"Odd]Names\\with \"quotes\" and \u00e9\u4e2d\U0001F600", k);
  reg->SetString(k, L"\"q\"\\b]", L"\u00e9\u4e2d\U0001F600");
  // A value really named "@" has to stay distinct from the default value, whose name is empty and
  // which is written as a bare @.
  reg->SetString(k, L"@", L"not the default");
  // The outer spaces belong to the name, so a reader that trims inside the brackets would lose
  // this key.
  reg->CreateKey(RootKey::CurrentUser, L" spaced ", k);
  reg->CreateKey(RootKey::ClassesRoot, L".txt\\empty\\deeper", k);
  // Puts a value directly in a root, so the root's own section must carry values as well as
  // subkeys.
  reg->SetDword(reg->Root(RootKey::ClassesRoot), L"at the root", 1);
  return reg;
}

TEST(RegFileTest, RoundTripKeepsEveryKeyAndValue) {
  auto original = RichRegistry();
  const std::string text = original->ExportText();
  auto parsed = MustParse(text);
  ASSERT_TRUE(parsed);
  // Exporting the parsed copy must give the first text again, which also covers the order of keys
  // and values.
  EXPECT_EQ(parsed->ExportText(), text);

  // Identical text could still hide a writer and reader that agree on a
  // wrong form, so compare the data itself too.
  for (const wchar_t* name :
       {L"", L"sz", L"empty", L"expand", L"multi", L"dword", L"binary", L"empty binary", L"long",
        L"none", L"qword", L"short dword", L"sz without nul", L"sz with line break",
        L"sz with lone surrogate"}) {
    // Names the value in a failure message, because the loop runs the same checks for each of
    // them.
    SCOPED_TRACE(WideToUtf8(name));
    auto want = Value(*original, RootKey::LocalMachine, L"Types", name);
    auto got = Value(*parsed, RootKey::LocalMachine, L"Types", name);
    ASSERT_TRUE(want && got);
    EXPECT_EQ(got->name, want->name);
    EXPECT_EQ(got->type, want->type);
    EXPECT_EQ(got->data, want->data);
  }
  const std::wstring odd = L"Odd]Names\\with \"quotes\" and \u00e9\u4e2d\U0001F600";
  auto v = Value(*parsed, RootKey::CurrentUser, odd, L"\"q\"\\b]");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->data, WideToUtf16Le(L"\u00e9\u4e2d\U0001F600"));
  // "@" is found while the empty name is not, which shows that the quoted "@" was not taken for
  // the default value.
  EXPECT_TRUE(Value(*parsed, RootKey::CurrentUser, odd, L"@"));
  EXPECT_FALSE(Value(*parsed, RootKey::CurrentUser, odd, L""));
  RegKey k;
  EXPECT_EQ(parsed->OpenKey(RootKey::CurrentUser, L" spaced ", k), ERROR_SUCCESS);
  EXPECT_EQ(parsed->OpenKey(RootKey::ClassesRoot, L".txt\\empty\\deeper", k), ERROR_SUCCESS);
  EXPECT_EQ(parsed->QueryDword(parsed->Root(RootKey::ClassesRoot), L"at the root"), 1u);

  // regedit-style wrapping keeps lines within 80 columns.
  std::istringstream lines(text);
  // getline drops the newline, so the limit of 80 covers the visible characters and the trailing
  // backslash of a wrapped line.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST(RegFileTest, ExportFormat) {
  Registry reg;
  RegKey k;
  // Only the deepest key is created here, yet the export shows a section for Drivers and for
  // Active too: CreateKey makes the missing parents.
  reg.CreateKey(RootKey::LocalMachine, L"Drivers\\Active\\01", k);
  reg.SetString(k, L"Name", L"COM1:");
  // The default value is set second and also expected second below: values are written in the
  // order they were set, with no special place for the default.
  reg.SetString(k, L"", L"a\\b \"c\"");
  reg.SetDword(k, L"Hnd", 0x1A2B);
  reg.SetBinary(k, L"Raw", Bytes({0x0a, 0xff}));
  // REG_EXPAND_SZ is written as UTF-16LE bytes with the terminator: "%s" becomes
  // 25,00,73,00,00,00.
  reg.SetString(k, L"Path", L"%s", REG_EXPAND_SZ);
  reg.CreateKey(RootKey::LocalMachine, L"Drivers\\Builtin", k);
  reg.CreateKey(RootKey::CurrentUser, L"Empty", k);
  // Each section is preceded by a blank line, and the three roots appear even when they hold
  // nothing, as HKEY_CLASSES_ROOT shows at the end.
  EXPECT_EQ(reg.ExportText(),
            "Windows Registry Editor Version 5.00\n"
            "\n[HKEY_LOCAL_MACHINE]\n"
            "\n[HKEY_LOCAL_MACHINE\\Drivers]\n"
            "\n[HKEY_LOCAL_MACHINE\\Drivers\\Active]\n"
            "\n[HKEY_LOCAL_MACHINE\\Drivers\\Active\\01]\n"
            "\"Name\"=\"COM1:\"\n"
            "@=\"a\\\\b \\\"c\\\"\"\n"
            "\"Hnd\"=dword:00001a2b\n"
            "\"Raw\"=hex:0a,ff\n"
            "\"Path\"=hex(2):25,00,73,00,00,00\n"
            "\n[HKEY_LOCAL_MACHINE\\Drivers\\Builtin]\n"
            "\n[HKEY_CURRENT_USER]\n"
            "\n[HKEY_CURRENT_USER\\Empty]\n"
            "\n[HKEY_CLASSES_ROOT]\n");
  // Exporting one key finds it regardless of case but writes the stored spelling, and it leaves
  // out the sections of the parents.
  EXPECT_EQ(reg.ExportText(RootKey::LocalMachine, L"drivers\\builtin"),
            "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Drivers\\Builtin]\n");
  EXPECT_EQ(reg.ExportText(RootKey::LocalMachine, L"Drivers\\Missing"), std::nullopt);
  // An empty name prints as @, and the type number is in hexadecimal, so 11 becomes b. There is no
  // newline at the end, which is why callers that build text from this add one.
  EXPECT_EQ(FormatRegValue({L"", 11, Bytes({1, 2})}), "@=hex(b):01,02");
}

TEST(RegFileTest, ReadsEveryEncodingAndLineEnd) {
  const std::string body = "[HKEY_CURRENT_USER\\Owner]\r\n\"Name\"=\"Caf\xC3\xA9\"\r\n";
  // Passing false leaves out the terminating NUL that WideToUtf16Le otherwise appends; these bytes
  // are file content, not string data.
  auto utf16 =
      WideToUtf16Le(Utf8ToWide("Windows Registry Editor Version 5.00\r\n\r\n" + body), false);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"utf-8", "Windows Registry Editor Version 5.00\r\n\r\n" + body},
      {"utf-8 with bom", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n" + body},
      {"utf-16le with bom", "\xFF\xFE" + std::string(utf16.begin(), utf16.end())},
      {"ansi regedit4, lf, no final newline",
       "REGEDIT4\n\n[HKEY_CURRENT_USER\\Owner]\n\"Name\"=\"Caf\xE9\""},
      {"short root, blanks and comments",
       "\n\nREGEDIT4\n; a comment\n  \n[HKCU\\Owner]\n  ; another\n\"Name\" = \"Caf\xE9\"  \n"},
  };
  // The cases spell the same key and value in different bytes, such as C3 A9 or E9 for the
  // accented letter, so a single expected result serves them all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto reg = MustParse(c.bytes);
    ASSERT_TRUE(reg);
    auto v = Value(*reg, RootKey::CurrentUser, L"Owner", L"Name");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, REG_SZ);
    EXPECT_EQ(v->data, WideToUtf16Le(L"Caf\u00e9"));
  }
  // ANSI is code page 1252: 0x80 is the euro sign.
  auto reg = MustParse("REGEDIT4\n[HKLM\\A]\n\"p\"=\"\x80\xE9\"\n");
  EXPECT_EQ(Value(*reg, RootKey::LocalMachine, L"A", L"p")->data, WideToUtf16Le(L"\u20ac\u00e9"));
}

// Each line is UTF-8 when it can be, else Windows-1252: an ANSI file still
// reads, one stray byte no longer re-decodes the whole file, and the
// registry tells which it was.
TEST(RegFileTest, LinesThatAreNotUtf8AloneAreReadAsAnsiAndSaidSo) {
  using Kind = RegTextEncoding::Kind;
  const std::string h = "Windows Registry Editor Version 5.00\n[HKLM\\A]\n";
  const std::string name = "\"Name\"=\"M\xC3\xBCller\"\n";  // UTF-8
  // The byte 0xFF cannot occur in UTF-8, so this line has to be read as Windows-1252, where it is
  // U+00FF.
  const std::string bad = "\"Bad\"=\"x\xFF\"\n";            // one byte that is not
  // first_ansi_line counts from 1, and 0 means there is none. Plain ASCII lines fit either
  // encoding and do not make a file mixed, but a UTF-8 byte order mark does count as UTF-8, as the
  // last case shows.
  struct Case {
    const char* what;
    std::string bytes;
    Kind kind;
    int first_ansi_line;
    const char* described;
  } cases[] = {
      {"utf-8", h + name, Kind::Utf8, 0, "UTF-8"},
      {"ascii", h, Kind::Utf8, 0, "UTF-8"},
      {"ansi", "REGEDIT4\n[HKLM\\A]\n\n\"Bad\"=\"Caf\xE9\"\n", Kind::Windows1252, 4,
       "Windows-1252 (ANSI): line 4 is the first"},
      {"utf-8 with a stray byte", h + name + bad + bad, Kind::Mixed, 4,
       "2 lines are not UTF-8 and read as Windows-1252 (ANSI): the first is line 4"},
      {"bom with a stray byte", "\xEF\xBB\xBF" + h + bad, Kind::Mixed, 3, "the first is line 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto reg = MustParse(c.bytes);
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->SourceEncoding().kind, c.kind);
    EXPECT_EQ(reg->SourceEncoding().first_ansi_line, c.first_ansi_line);
    // described is only a part of the expected text, so it is searched for rather than compared.
    EXPECT_NE(reg->SourceEncoding().Describe().find(c.described), std::string::npos)
        << reg->SourceEncoding().Describe();
  }

  // The UTF-8 value is read as written, and saved back byte for byte; the
  // stray line keeps its ANSI reading through a save and a reload.
  auto reg = MustParse(h + name + bad);
  ASSERT_TRUE(reg);
  EXPECT_EQ(Value(*reg, RootKey::LocalMachine, L"A", L"Name")->data, WideToUtf16Le(L"M\u00fcller"));
  EXPECT_EQ(Value(*reg, RootKey::LocalMachine, L"A", L"Bad")->data, WideToUtf16Le(L"x\u00ff"));
  RegKey key;
  // A change to another key makes the save more than a copy of the input, while key A is expected
  // to keep its data.
  reg->CreateKey(RootKey::LocalMachine, L"B", key);
  reg->SetDword(key, L"changed", 1);
  const std::string saved = reg->ExportText();
  EXPECT_NE(saved.find(name), std::string::npos) << saved;
  auto again = MustParse(saved);
  ASSERT_TRUE(again);
  // The export is UTF-8 throughout: the stray FF is written as C3 BF, so the reload no longer
  // finds an ANSI line.
  EXPECT_EQ(again->SourceEncoding().kind, Kind::Utf8);
  EXPECT_EQ(again->ExportText(), saved);
}

// Names are their characters, not their bytes: a line in the other
// encoding may start with the bytes of the key before it and name another
// key, and one name spelt in both encodings is one key and one value. A
// key line ending in '\' names the key before it when it is that key's
// path: only there is it read.
TEST(RegFileTest, KeysAndValuesAreNamedByTheirCharactersInEitherEncoding) {
  // The encoding is chosen for a whole line. In the fourth line the final E9 is not UTF-8, so the
  // C3 A9 before it is read as two Windows-1252 characters, U+00C3 and U+00A9, and the line names
  // a different key although its first bytes match.
  auto reg = MustParse(
      "Windows Registry Editor Version 5.00\n"
      "[HKLM\\Caf\xC3\xA9]\n"           // UTF-8
      "[HKLM\\Caf\xE9\\]\n"             // ANSI, the key before again
      "[HKLM\\Caf\xC3\xA9\\sub\xE9]\n"  // ANSI, so not below the key before
      "[HKLM\\Caf\xE9]\n"               // ANSI, the first key again
      "[HKLM\\Caf\xC3\xA9\\x]\n"        // UTF-8, below it
      "\"N\xC3\xA9\"=\"\xE2\x82\xAC\"\n"
      "\"n\xC9\"=\"\x80\xE9\"\n");  // ANSI, the same name in other case
  ASSERT_TRUE(reg);
  DWORD subkeys = 0;
  reg->QueryInfoKey(reg->Root(RootKey::LocalMachine), &subkeys, nullptr);
  // The two are the key ending in U+00E9, named by four of the lines, and the one ending in U+00C3
  // U+00A9.
  EXPECT_EQ(subkeys, 2u);
  RegKey k;
  EXPECT_EQ(reg->OpenKey(RootKey::LocalMachine, L"Caf\u00c3\u00a9\\sub\u00e9", k), ERROR_SUCCESS);
  EXPECT_EQ(reg->OpenKey(RootKey::LocalMachine, L"Caf\u00e9\\sub\u00e9", k), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(reg->OpenKey(RootKey::LocalMachine, L"Caf\u00e9\\x", k), ERROR_SUCCESS);
  RegValue value;
  ASSERT_EQ(reg->EnumValue(k, 0, value), ERROR_SUCCESS);
  // Setting a value again under a name that differs only in case keeps the first spelling and
  // takes the later data; the next call to EnumValue confirms there is no second entry.
  EXPECT_EQ(value.name, L"N\u00e9");
  EXPECT_EQ(value.data, WideToUtf16Le(L"\u20ac\u00e9"));
  EXPECT_EQ(reg->EnumValue(k, 1, value), ERROR_NO_MORE_ITEMS);
}

TEST(RegFileTest, StringTypesInHexFollowTheHeader) {
  // 5.00 files hold UTF-16LE bytes; REGEDIT4 files hold ANSI bytes.
  auto v5 = MustParse(
      "Windows Registry Editor Version 5.00\n[HKLM\\A]\n"
      "\"e\"=hex(2):25,00,e9,00,00,00\n\"m\"=hex(7):61,00,00,00,62,00,00,00,00,00\n");
  // The same strings as in the 5.00 text, one byte per character: 25,e9,00 must be widened to
  // 25,00,e9,00,00,00 on reading.
  auto v4 = MustParse(
      "REGEDIT4\n[HKLM\\A]\n\"e\"=hex(2):25,e9,00\n\"m\"=hex(7):61,00,62,00,00\n"
      "\"b\"=hex:25,e9,00\n");
  for (const auto* reg : {v5.get(), v4.get()}) {
    auto e = Value(*reg, RootKey::LocalMachine, L"A", L"e");
    auto m = Value(*reg, RootKey::LocalMachine, L"A", L"m");
    ASSERT_TRUE(e && m);
    EXPECT_EQ(e->type, REG_EXPAND_SZ);
    EXPECT_EQ(e->data, WideToUtf16Le(L"%\u00e9"));
    EXPECT_EQ(m->type, REG_MULTI_SZ);
    // The four characters a, NUL, b, NUL plus the NUL that WideToUtf16Le appends make the ten
    // bytes of the 5.00 form, ending in the double NUL of a REG_MULTI_SZ.
    EXPECT_EQ(m->data, WideToUtf16Le(std::wstring(L"a\0b\0", 4)));
  }
  // Plain hex is binary, so its bytes are kept as they are even under a REGEDIT4 header; only
  // string types are converted.
  EXPECT_EQ(Value(*v4, RootKey::LocalMachine, L"A", L"b")->data, Bytes({0x25, 0xe9, 0x00}));
}

TEST(RegFileTest, ValueSyntaxContinuationsAndDeletions) {
  // Lines take effect in order, so a deletion removes what earlier lines made. Deleting DROP takes
  // its whole subtree and ignores case, and deleting a key or value that does not exist is no
  // error.
  auto reg = MustParse(
      "Windows Registry Editor Version 5.00\n"
      "[HKEY_LOCAL_MACHINE\\Keep\\Sub]\n"
      "\"gone\"=dword:1\n"
      "[HKEY_LOCAL_MACHINE\\Drop\\Sub\\Deeper]\n"
      "@=\"x\"\n"
      "[HKEY_LOCAL_MACHINE\\Keep]\n"
      "@=\"default\"\n"
      "\"path\"=\"C:\\\\dir\\\\\"\n"
      "\"raw\\q\"=\"a\\tb\"\n"
      "\"Dw\"=DWORD:FfFf\n"
      "\"blob\"=hex:01,02,\\\n"
      "  03,04,\\\n"
      "\n"
      "\"q\"=hex(b):01,02,03,04,05,06,07,08,\n"
      "\"none\"=hex(0):\n"
      "[-HKEY_LOCAL_MACHINE\\DROP]\n"
      "[-HKEY_LOCAL_MACHINE\\Never\\Existed]\n"
      "[HKEY_LOCAL_MACHINE\\Keep\\Sub]\n"
      "\"gone\"=-\n"
      "\"never\"=-\n");
  ASSERT_TRUE(reg);
  auto get = [&](const wchar_t* name) { return Value(*reg, RootKey::LocalMachine, L"Keep", name); };
  EXPECT_EQ(get(L"")->data, WideToUtf16Le(L"default"));
  EXPECT_EQ(get(L"path")->data, WideToUtf16Le(L"C:\\dir\\"));  // a trailing \\ is no continuation
  EXPECT_EQ(get(L"raw\\q")->data, WideToUtf16Le(L"a\\tb"));    // unknown escapes stay as written
  EXPECT_EQ(get(L"dw")->name, L"Dw");
  // FfFf is 0x0000FFFF, stored low byte first; fewer than eight digits and digits in either case
  // are accepted.
  EXPECT_EQ(get(L"dw")->data, Bytes({0xff, 0xff, 0, 0}));
  EXPECT_EQ(get(L"blob")->data, Bytes({1, 2, 3, 4}));  // continued over a blank line too
  EXPECT_EQ(get(L"q")->type, 11u);
  // The line ends in a comma without a backslash, and the comma adds no ninth byte.
  EXPECT_EQ(get(L"q")->data.size(), 8u);
  EXPECT_EQ(get(L"none")->type, REG_NONE);
  EXPECT_TRUE(get(L"none")->data.empty());
  RegKey k;
  EXPECT_EQ(reg->OpenKey(RootKey::LocalMachine, L"Drop", k), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(reg->OpenKey(RootKey::LocalMachine, L"Keep\\Sub", k), ERROR_SUCCESS);
  EXPECT_FALSE(reg->QueryRaw(k, L"gone"));
}

TEST(RegFileTest, ErrorsNameFileAndLine) {
  const std::string h = "Windows Registry Editor Version 5.00\n";
  // message is only a part of the expected text. Line numbers start at 1, and 0 stands for empty
  // input, which has no line to name.
  struct Case {
    std::string text;
    int line;
    const char* message;
  } cases[] = {
      {"", 0, "missing"},
      {"[HKEY_LOCAL_MACHINE\\A]\n", 1, "missing header"},
      {"Windows Registry Editor Version 4.00\n", 1, "missing header"},
      {h + "\n[HKEY_USERS\\A]\n", 3, "unknown root key 'HKEY_USERS'"},
      {h + "\"v\"=\"x\"\n", 2, "value outside a key"},
      {h + "[HKLM\\A]\n[-HKLM\\A]\n\"v\"=\"x\"\n", 4, "value outside a key"},
      {h + "[HKLM\\A\n", 2, "closing ']'"},
      {h + "[HKLM\\A\\\\B]\n", 2, "invalid key name"},
      {h + "[HKLM\\]\n", 2, "invalid key name"},
      {h + "[-HKLM]\n", 2, "root key cannot be deleted"},
      {h + "[HKLM\\A]\nv=1\n", 3, "expected a [key] or a value"},
      {h + "[HKLM\\A]\n\"v\"\n", 3, "expected '='"},
      {h + "[HKLM\\A]\n\"v=\"x\"\n", 3, "expected '='"},
      {h + "[HKLM\\A]\n\"v\"=\"x\n", 3, "unterminated string"},
      {h + "[HKLM\\A]\n\"v\"=\"x\" y\n", 3, "after the string"},
      {h + "[HKLM\\A]\n\"v\n", 3, "unterminated value name"},
      {h + "[HKLM\\A]\n\"v\"=dword:123456789\n", 3, "bad dword"},
      {h + "[HKLM\\A]\n\"v\"=dword:\n", 3, "bad dword"},
      {h + "[HKLM\\A]\n\"v\"=dword:-1\n", 3, "bad dword"},
      {h + "[HKLM\\A]\n\"v\"=hex:0g\n", 3, "bad hex data"},
      {h + "[HKLM\\A]\n\"v\"=hex:123\n", 3, "bad hex data"},
      {h + "[HKLM\\A]\n\"v\"=hex:01,,02\n", 3, "bad hex data"},
      {h + "[HKLM\\A]\n\"v\"=hex(zz):01\n", 3, "bad hex(N)"},
      {h + "[HKLM\\A]\n\"v\"=hex 01\n", 3, "expected ':'"},
      {h + "[HKLM\\A]\n\"v\"=hex:01,\\\n", 3, "continuation"},
      {h + "[HKLM\\A]\n\"v\"=text\n", 3, "unrecognised value data"},
      {h + "[HKLM\\A]\n\"" + std::string(256, 'n') + "\"=\"x\"\n", 3, "invalid value name"},
  };
  // Cut into pieces of a few bytes, the text fails at the same line.
  for (const std::size_t piece_bytes : {kRegPieceBytes, std::size_t{8}}) {
    // Eight bytes is shorter than the header line, so the reported line has to be counted from the
    // start of the text and not from the start of a piece.
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      ParseError error;
      EXPECT_EQ(Registry::Parse(c.text, "image/registry.reg", &error, piece_bytes), nullptr);
      EXPECT_EQ(error.file, "image/registry.reg");
      EXPECT_EQ(error.line, c.line);
      EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
  }
}

// The export of `text` parsed without keeping it: every key written from
// its values.
std::string ExportFromValues(std::string_view text) {
  // Serves as the reference in the tests below: what Registry::Parse exports, whether copied or
  // rewritten, must equal this.
  Registry reg;
  ParseError error;
  EXPECT_TRUE(ParseRegText(text, "test.reg", reg, &error)) << error.ToString();
  return reg.ExportText();
}

TEST(RegFileTest, ExportCopiesTheFileWhereItIsWrittenAsTheExportWrites) {
  const std::string canonical = RichRegistry()->ExportText();
  const std::string h = "Windows Registry Editor Version 5.00\n";
  const std::string a = "\n[HKEY_LOCAL_MACHINE]\n\n[HKEY_LOCAL_MACHINE\\A]\n";
  // Each parses to a registry whose export differs from the text somewhere.
  const std::string others[] = {
      h + a + "\"v\"=dword:0000ABCD\n",
      h + a + "\"v\"=dword:abcd\n",
      h + a + "\"v\" = \"x\"\n",
      h + a + "\"v\"=\"x\" \n",
      h + a + "\"v\"=\"x\"\r\n",
      h + a + "  \"v\"=\"x\"\n",
      h + a + "\"v\"=\"a\\q\"\n",
      h + a + "\"\"=\"default\"\n",
      h + a + "\"v\"=\"tab\there\"\n",
      h + a + "\"v\"=hex:01,02\n\"w\"=HEX:01\n",
      h + a + "\"v\"=hex(3):01\n",
      h + a + "\"v\"=hex(1):41,00,00,00\n",
      h + a + "\"v\"=hex:01,\\\n02\n",
      h + a + "\"v\"=\"1\"\n; a comment\n\"w\"=\"2\"\n",
      h + a + "\"v\"=\"1\"\n\"v\"=\"2\"\n",
      h + a + "\"v\"=\"1\"\n\"v\"=-\n",
      h + a + "\"v\"=\"1\"\n" + a + "\"w\"=\"2\"\n",
      h + a + "\"v\"=\"1\"\n\n[hkey_local_machine\\a\\B]\n",
      h + a + "\"v\"=\"1\"\n\n[HKLM\\A]\n\"v\"=\"2\"\n",
      h + "\n  [HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"1\"\n",
      h + "\n[HKEY_LOCAL_MACHINE\\A] \n\"v\"=\"1\"\n",
      "REGEDIT4\n" + a + "\"v\"=hex(2):41,00\n",
      h + a + "\"v\"=\"caf\xE9\"\n",
      h + a + "\"v\"=\"1\"",
  };
  // The canonical text must come back unchanged and each hand-made text must come back as its
  // rewritten form, whatever the piece size.
  for (const std::size_t piece_bytes : {kRegPieceBytes, std::size_t{16}}) {
    auto reg = Registry::Parse(canonical, "test.reg", nullptr, piece_bytes);
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->ExportText(), canonical);
    for (const std::string& text : others) {
      SCOPED_TRACE(text);
      const std::string expected = ExportFromValues(text);
      // Guards the table: a text equal to its own export would prove nothing here. These texts
      // have no sections for the other two roots, which the export adds, so they differ at least
      // there.
      ASSERT_NE(expected, text);
      auto other = Registry::Parse(text, "test.reg", nullptr, piece_bytes);
      ASSERT_TRUE(other);
      EXPECT_EQ(other->ExportText(), expected);
      std::string streamed;
      // The overload with a callback hands the export over in parts. Joined in order, they must
      // equal the string the other overload returns.
      other->ExportText([&](std::string_view piece) { streamed += piece; });
      EXPECT_EQ(streamed, expected);
    }
  }
}

// Export text around `body`, the text of HKEY_LOCAL_MACHINE\A's values and
// of any keys after it in that root.
std::string AroundA(const std::string& body) {
  // Supplies the header and the sections of the other roots, so any difference from the export
  // comes from body. A body that is not empty must end in a newline, because the "\n" after it is
  // only the blank line before the next section.
  return "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE]\n\n"
         "[HKEY_LOCAL_MACHINE\\A]\n" +
         body + "\n[HKEY_CURRENT_USER]\n\n[HKEY_CLASSES_ROOT]\n";
}

// Returns the value as the writer wraps it, without a final newline. The repeated byte makes ",ab"
// easy to search for when a test moves the line breaks.
std::string WrappedHexValue(std::size_t bytes) {
  return FormatRegValue(RegValue{L"v", REG_BINARY, std::vector<std::uint8_t>(bytes, 0xab)});
}

TEST(RegFileTest, ExportTextIsRecognisedOnlyWhereTheExportWritesTheSameBytes) {
  std::string many_values;
  // Twenty distinct names; one case below adds "N7", which repeats n7 in another case and must be
  // noticed among this many.
  for (int i = 0; i < 20; ++i) many_values += "\"n" + std::to_string(i) + "\"=dword:00000001\n";
  std::string unwrapped = WrappedHexValue(40) + "\n";
  // Removes each backslash, newline and two-space indent, four characters in all, leaving one
  // line. Forty bytes give 8 + 119 = 127 characters, more than the 80 the writer allows.
  for (std::size_t at; (at = unwrapped.find("\\\n  ")) != std::string::npos;)
    unwrapped.erase(at, 4);
  std::string wrapped_early = unwrapped;
  // Breaks the line after the first byte and its comma, far earlier than the writer would, so the
  // continuation is valid but in the wrong place.
  wrapped_early.insert(wrapped_early.find(",ab,ab,ab") + 1, "\\\n  ");

  // Subkeys come before the next sibling, and siblings are ordered as if in upper case: Bb
  // precedes B_ because B is 0x42 and _ is 0x5F, while a lower-case b, 0x62, would come after. The
  // hex(4) and hex(1) values belong here because their data does not fit the usual dword or string
  // form.
  const std::string exported[] = {
      RichRegistry()->ExportText(),
      AroundA(""),
      AroundA("\"v\"=dword:0000abcd\n@=\"x\"\n\"w\"=hex(4):01,02\n\"s\"=hex(1):41,00\n"),
      AroundA(WrappedHexValue(100) + "\n\"w\"=hex(a):01\n"),
      AroundA(many_values),
      AroundA("\n[HKEY_LOCAL_MACHINE\\Bb]\n\n[HKEY_LOCAL_MACHINE\\B_]\n"),
      AroundA("\n[HKEY_LOCAL_MACHINE\\A\\x]\n\n[HKEY_LOCAL_MACHINE\\A\\x\\y]\n\n"
              "[HKEY_LOCAL_MACHINE\\Ab]\n"),
  };
  // Each parses, and exports to other bytes.
  const std::string others[] = {
      AroundA("\"v\"=dword:0000ABCD\n"),
      AroundA("\"v\"=dword:abcd\n"),
      AroundA("\"v\" = \"x\"\n"),
      AroundA("\"v\"=\"x\" \n"),
      AroundA("\"v\"=\"x\"\r\n"),
      AroundA("  \"v\"=\"x\"\n"),
      AroundA("\"v\"=\"a\\q\"\n"),
      AroundA("\"\"=\"default\"\n"),
      AroundA("\"v\"=\"tab\there\"\n"),
      AroundA("\"v\"=HEX:01\n"),
      AroundA("\"v\"=hex(3):01\n"),
      AroundA("\"v\"=hex(1):41,00,00,00\n"),
      AroundA("\"v\"=hex(4):01,02,03,04\n"),
      AroundA("\"v\"=hex(04):01,02\n"),
      AroundA("\"v\"=hex(A):01\n"),
      AroundA("\"v\"=hex:01,\\\n02\n"),
      AroundA("\"v\"=hex:01,02,\n"),
      AroundA(unwrapped),
      AroundA(wrapped_early),
      AroundA("\"v\"=\"1\"\n; a comment\n\"w\"=\"2\"\n"),
      AroundA("\"v\"=\"1\"\n\"V\"=\"2\"\n"),
      AroundA(many_values + "\"N7\"=dword:00000002\n"),
      AroundA("\"\xC3\xA9\"=\"1\"\n\"\xC3\x89\"=\"2\"\n"),
      AroundA("@=\"1\"\n@=\"2\"\n"),
      AroundA("\"v\"=\"1\"\n\"v\"=-\n"),
      AroundA("\"v\"=\"caf\xE9\"\n"),
      AroundA("\n[HKEY_LOCAL_MACHINE\\C]\n\n[HKEY_LOCAL_MACHINE\\B]\n"),
      AroundA("\n[HKEY_LOCAL_MACHINE\\B_]\n\n[HKEY_LOCAL_MACHINE\\Bb]\n"),
      AroundA("\n[HKEY_LOCAL_MACHINE\\a]\n"),
      AroundA("\n[HKEY_LOCAL_MACHINE\\B\\C]\n"),
      AroundA("\n[HKEY_LOCAL_MACHINE\\a\\C]\n"),
      AroundA("\n[HKLM\\B]\n"),
      AroundA("\n[-HKEY_LOCAL_MACHINE\\A]\n"),
      AroundA("\n\n[HKEY_LOCAL_MACHINE\\B]\n"),
      AroundA("\n[HKEY_LOCAL_MACHINE]\n"),
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE]\n\n[HKEY_CURRENT_USER]\n",
      std::string("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE]\n\n") +
          "[HKEY_CLASSES_ROOT]\n\n[HKEY_CURRENT_USER]\n",
      AroundA("").substr(0, AroundA("").size() - 1),
      "\xEF\xBB\xBF" + AroundA(""),
      "REGEDIT4" + AroundA("").substr(AroundA("").find('\n')),
  };
  for (const std::size_t piece_bytes : {kRegPieceBytes, std::size_t{16}}) {
    SCOPED_TRACE(piece_bytes);
    for (const std::string& text : exported) {
      SCOPED_TRACE(text);
      EXPECT_TRUE(detail::IsRegExportText(text, piece_bytes));
      // Checks the verdict against the writer itself, so a change to the export format that is not
      // matched in IsRegExportText fails here.
      EXPECT_EQ(ExportFromValues(text), text);
    }
    // Each of these is readable but not what the writer produces. For instance, hex(3) is plain
    // binary, which is written as hex:, and hex(4) with four bytes is written as a dword.
    for (const std::string& text : others) {
      SCOPED_TRACE(text);
      EXPECT_FALSE(detail::IsRegExportText(text, piece_bytes));
      EXPECT_NE(ExportFromValues(text), text);
    }
  }
}

// A registry that leaves its keys for first use exports the text as it is,
// and builds the keys once, whichever use comes first.
TEST(RegFileTest, KeysLeftForFirstUseAreBuiltOnceWhenFirstUsed) {
  const std::string text = RichRegistry()->ExportText();
  const auto when = Registry::BuildKeys::kOnFirstUse;
  // This registry is only exported and asked for its encoding, neither of which needs the keys.
  auto idle = Registry::Parse(text, "test.reg", nullptr, 16, when);
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->ExportText(), text);
  std::string streamed;
  idle->ExportText([&](std::string_view piece) { streamed += piece; });
  EXPECT_EQ(streamed, text);
  EXPECT_EQ(idle->SourceEncoding().kind, RegTextEncoding::Kind::Utf8);

  // A second registry, so that its first use is the one made by several threads at once.
  auto used = Registry::Parse(text, "test.reg", nullptr, 16, when);
  ASSERT_TRUE(used);
  std::vector<DWORD> counts(4);
  std::vector<std::thread> readers;
  readers.reserve(counts.size());
  // count refers to an element of counts, and each thread writes only its own element. The vector
  // must not be resized while the threads run, and it is read only after the joins.
  for (DWORD& count : counts) {
    readers.emplace_back(
        [&] { used->QueryInfoKey(used->Root(RootKey::CurrentUser), &count, nullptr); });
  }
  for (auto& reader : readers) reader.join();
  // CurrentUser has two direct subkeys, "Odd]Names" and " spaced "; the key nested in the first is
  // not counted. A thread that saw the keys half built could report fewer.
  EXPECT_EQ(counts, std::vector<DWORD>(4, 2));
  EXPECT_EQ(Value(*used, RootKey::LocalMachine, L"Types", L"dword")->data,
            Bytes({0xEF, 0xBE, 0xAD, 0xDE}));
  RegKey k;
  // After a change the text that was read no longer matches, so the export must show the new key,
  // just as a registry built in memory with the same change does.
  ASSERT_EQ(used->CreateKey(RootKey::ClassesRoot, L".txt\\new", k), ERROR_SUCCESS);
  auto made = RichRegistry();
  ASSERT_EQ(made->CreateKey(RootKey::ClassesRoot, L".txt\\new", k), ERROR_SUCCESS);
  EXPECT_EQ(used->ExportText(), made->ExportText());

  // Text that is not the export's is parsed at once, with the same errors.
  const std::string hand = "Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"v\"=dword:1\n";
  auto parsed = Registry::Parse(hand, "test.reg", nullptr, 16, when);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->ExportText(), ExportFromValues(hand));
  ParseError now;
  ParseError later;
  EXPECT_FALSE(Registry::Parse(hand + "\"w\"=dword:x\n", "test.reg", &now, 16));
  EXPECT_FALSE(Registry::Parse(hand + "\"w\"=dword:x\n", "test.reg", &later, 16, when));
  EXPECT_EQ(later.ToString(), now.ToString());
}

TEST(RegFileTest, AChangedKeyIsWrittenFromItsValues) {
  const std::string canonical = RichRegistry()->ExportText();
  auto loaded = MustParse(canonical);
  auto made = RichRegistry();
  // The same edits are applied to a loaded registry and to one made in memory. ASSERT inside the
  // lambda leaves only the lambda, not the test.
  const auto change = [](Registry& reg) {
    RegKey k;
    ASSERT_EQ(reg.OpenKey(RootKey::LocalMachine, L"Types", k), ERROR_SUCCESS);
    reg.SetDword(k, L"dword", 7);
    reg.DeleteValue(k, L"binary");
    // The key already exists, so CreateKey opens it here.
    ASSERT_EQ(reg.CreateKey(RootKey::ClassesRoot, L".txt\\empty", k), ERROR_SUCCESS);
    reg.SetString(k, L"new", L"value");
    // Removes a subkey without touching the values of its parent, so a section has to disappear
    // from the export.
    reg.DeleteKey(reg.Root(RootKey::ClassesRoot), L".txt\\empty\\deeper");
  };
  change(*loaded);
  change(*made);
  EXPECT_EQ(loaded->ExportText(), made->ExportText());
  EXPECT_EQ(loaded->ExportText(RootKey::LocalMachine, L"types"),
            made->ExportText(RootKey::LocalMachine, L"types"));
}

TEST(RegFileTest, PiecesParseToWhatTheWholeParsesTo) {
  // Keys given again in later pieces, keys named again by "[path\]" right
  // after them, deletions reaching back, continuation lines and a line that
  // is not UTF-8 far from the start.
  std::string text = "Windows Registry Editor Version 5.00\n";
  // Two hundred sections share fifty names, so each key is given four times, i = 3, 53, 103 and
  // 153 for K3. The deletions use i % 40 and so often hit a key written earlier: i = 52 writes K2
  // and deletes K12.
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i % 50);
    text += "\n[HKEY_LOCAL_MACHINE\\K" + n + "\\Sub]\n\"v" + std::to_string(i) +
            "\"=hex:01,\\\n  02\n\"s\"=\"" + std::to_string(i) + "\"\n";
    if (i % 7 == 0) text += "\"s\"=-\n";
    if (i % 3 == 0) text += "[HKEY_LOCAL_MACHINE\\K" + n + "\\Sub\\]\n\"again\"=dword:1\n";
    if (i % 13 == 0) text += "\n[-HKEY_LOCAL_MACHINE\\K" + std::to_string(i % 40) + "]\n";
    // A comment line sets no value, but its bytes still count when the encoding is determined.
    if (i == 150) text += "; caf\xE9\n";
  }
  Registry whole;
  RegTextEncoding whole_encoding;
  ParseError error;
  ASSERT_TRUE(ParseRegText(text, "t.reg", whole, &error, &whole_encoding)) << error.ToString();
  // 64 bytes is about one section, so cuts fall throughout the text, while a third of its size
  // gives only a few large pieces.
  for (const std::size_t piece_bytes : {std::size_t{64}, std::size_t{1000}, text.size() / 3}) {
    SCOPED_TRACE(piece_bytes);
    Registry pieces;
    RegTextEncoding encoding;
    ASSERT_TRUE(ParseRegTextInPieces(text, "t.reg", pieces, &error, &encoding, piece_bytes));
    EXPECT_EQ(pieces.ExportText(), whole.ExportText());
    // The description names the first line that is not UTF-8, so it matches only if lines are
    // counted across pieces.
    EXPECT_EQ(encoding.Describe(), whole_encoding.Describe());
  }
  // The other lines are plain ASCII, so nothing speaks for UTF-8 and the kind is not Mixed.
  EXPECT_EQ(whole_encoding.kind, RegTextEncoding::Kind::Windows1252);
}

TEST(RegFileTest, HostileInputFailsOrParsesWithoutBlowingUp) {
  // Nesting deeper than the registry allows is an error, not a stack overflow.
  std::string deep = "REGEDIT4\n[HKLM";
  // A path of 100000 levels, which code that descends by recursion would pay for in stack.
  for (int i = 0; i < 100000; ++i) deep += "\\a";
  deep += "]\n";
  ParseError error;
  EXPECT_EQ(Registry::Parse(deep, "deep.reg", &error), nullptr);
  EXPECT_NE(error.message.find("invalid key name"), std::string::npos);

  // A huge name is quoted only in part.
  const std::string huge(1000000, 'n');
  // The long name stands in turn as a root, a key and a value name, since each has its own error
  // message.
  for (const std::string& text : {"REGEDIT4\n[" + huge + "]\n", "REGEDIT4\n[HKLM\\" + huge + "]\n",
                                  "REGEDIT4\n[HKLM\\A]\n\"" + huge + "\"=\"x\"\n"}) {
    EXPECT_EQ(Registry::Parse(text, "long.reg", &error), nullptr);
    EXPECT_LT(error.ToString().size(), 300u) << error.ToString().substr(0, 200);
    EXPECT_NE(error.message.find("nnn..."), std::string::npos) << error.message.substr(0, 200);
  }

  // A long run of continuation lines ends with the input.
  std::string cont = "REGEDIT4\n[HKLM\\A]\n\"v\"=hex:\\\n";
  // Each line ends in a backslash, so the value is still open when the text ends, which is an
  // error.
  for (int i = 0; i < 100000; ++i) cont += "00,\\\n";
  EXPECT_EQ(Registry::Parse(cont, "cont.reg", &error), nullptr);
  EXPECT_NE(error.message.find("continuation"), std::string::npos);
  cont += "01\n";
  auto reg = MustParse(cont);
  ASSERT_TRUE(reg);
  // The closing line completes the value: 100000 bytes of 00 and the final 01.
  EXPECT_EQ(Value(*reg, RootKey::LocalMachine, L"A", L"v")->data.size(), 100001u);

  // Binary junk is rejected at its first line.
  const std::string junk("\x00\x01\xFE\xFF\x80garbage\x00\n", 13);
  EXPECT_EQ(Registry::Parse(junk, "junk.reg", &error), nullptr);
  EXPECT_EQ(error.line, 1);
}

}  // namespace
}  // namespace ce
