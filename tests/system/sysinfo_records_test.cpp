// The small rules behind single System Information rows: the owner
// record's fields, the processor's name, the clock and the time zone, the
// folder list and which categories the tree has.
#include "modules/system/sysinfo_records.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace korvane::test {
namespace {

// One text to place in a raw owner record. The offset counts bytes, not characters, and
// `terminated` set to false leaves out the closing null, so that a reader runs on into whatever
// bytes follow.
struct Field {
  std::size_t offset;
  std::wstring text;
  bool terminated = true;
};

// Builds a record of exactly `size` zeroed bytes and lays the texts over it in list order, so a
// later field overwrites an earlier one where they overlap. The zeros left over end an
// unterminated text that stops short of the record's end.
std::vector<std::uint8_t> Record(std::size_t size, const std::vector<Field>& fields) {
  std::vector<std::uint8_t> record(size, 0);
  for (const Field& f : fields) {
    const auto bytes = ce::WideToUtf16Le(f.text, f.terminated);
    // Bytes past the end of the record are dropped, which is how a case gets a text cut short: 26
    // letters at offset 566 of a 600-byte record keep 34 bytes, the 17 letters up to q.
    for (std::size_t i = 0; i < bytes.size() && f.offset + i < size; ++i)
      record[f.offset + i] = bytes[i];
  }
  return record;
}

struct OwnerCase {
  const char* what;
  std::vector<std::uint8_t> record;
  std::array<std::wstring, 5> expected;
};

// The expected lengths follow from two bytes per character. 80 letters at offset 0 fill bytes 0 to
// 159: the owner stops at its limit of 71, the company reads bytes 72 to 159 as 44 letters and the
// address bytes 144 to 159 as 8. Likewise 400 letters from 144 end at byte 943, which leaves 189
// for the email at 566.
TEST(OwnerRecord, FieldsAtTheirOffsetsWithTheirLimits) {
  const std::wstring a80(80, L'a');
  const std::wstring b400(400, L'b');
  const std::wstring t60(60, L't');
  const OwnerCase cases[] = {
      {"every field at its offset",
       Record(700, {{0, L"Mara"},
                    {72, L"Halden"},
                    {144, L"1 Lane\r\nSuite 5"},
                    {516, L"555"},
                    {566, L"m@x"}}),
       {L"Mara", L"Halden", L"1 Lane\r\nSuite 5", L"555", L"m@x"}},
      // Without a terminator a field runs to its limit, over the next
      // field's bytes; the next field still starts at its own offset.
      {"owner runs over company",
       Record(700, {{0, a80, false}}),
       {std::wstring(71, L'a'), std::wstring(44, L'a'), std::wstring(8, L'a'), L"", L""}},
      {"address stops at 371 characters",
       Record(1024, {{144, b400, false}}),
       {L"", L"", std::wstring(371, L'b'), std::wstring(49, L'b'), std::wstring(189, L'b')}},
      {"telephone stops at 49 characters",
       Record(700, {{516, t60, false}}),
       {L"", L"", L"", std::wstring(49, L't'), std::wstring(35, L't')}},
      {"email runs to the end of the record",
       Record(600, {{566, L"abcdefghijklmnopqrstuvwxyz", false}}),
       {L"", L"", L"", L"", L"abcdefghijklmnopq"}},
      {"a short record leaves the later fields empty",
       Record(150, {{0, L"Mara"}, {72, a80, false}}),
       {L"Mara", std::wstring(39, L'a'), L"aaa", L"", L""}},
      {"an empty record has five empty fields", {}, {L"", L"", L"", L"", L""}},
  };
  for (const OwnerCase& c : cases) {
    const auto texts = ParseOwnerRecord(c.record);
    for (std::size_t i = 0; i < 5; ++i)
      EXPECT_EQ(texts[i], c.expected[i]) << c.what << ", field " << i;
  }
}

TEST(OwnerRecord, ListJoinsAddressLines) {
  EXPECT_EQ(JoinAddressLines(L"1 Lane\r\nSuite 5\r\nPortland"), L"1 Lane, Suite 5, Portland");
  // Only the pair is a line break here.
  EXPECT_EQ(JoinAddressLines(L"a\nb\rc"), L"a\nb\rc");
}

// The level decides the name for type 4000, where 4 and 5 differ. A type without a name, such as
// 586, gives an empty text and not its number.
TEST(ProcessorType, SystemFallbackNames) {
  const struct {
    ce::DWORD type;
    std::uint16_t level;
    const wchar_t* name;
  } cases[] = {
      {105, 0, L"SH3DSP"},
      {1824, 0, L"ARM720"},
      {2577, 4, L"StrongARM"},
      {4000, 4, L"MIPS R4000"},
      {4000, 5, L"MIPS R5000"},
      {10003, 0, L"SH3"},
      {10005, 0, L"SH4"},
      {586, 0, L""},
      {0, 0, L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProcessorTypeName(c.type, c.level), c.name) << c.type << " level " << c.level;
}

// Hour, minute and second are each padded to two digits, while the date text goes in front just as
// passed. An empty date still leaves the separating space.
TEST(SystemTime, TwoDigitsOnATwentyFourHourClock) {
  EXPECT_EQ(SystemTimeText(L"5/28/04", {2004, 5, 5, 28, 9, 5, 3, 0}), L"5/28/04 09:05:03");
  EXPECT_EQ(SystemTimeText(L"5/28/04", {2004, 5, 5, 28, 23, 59, 10, 0}), L"5/28/04 23:59:10");
  EXPECT_EQ(SystemTimeText(L"", {2004, 5, 5, 28, 0, 0, 0, 0}), L" 00:00:00");
}

// The steps change one zone in turn, so their order matters. Hour 0 drops just the hour; without a
// standard name the whole bracket goes, even though the hour is 3 by then.
TEST(TimeZone, DaylightNameThenStandardNameAndHour) {
  ce::TimeZoneInfo zone;  // Pacific, daylight time from 2:00
  EXPECT_EQ(TimeZoneText(zone), L"Pacific Daylight Time (Pacific Standard Time 2:00)");
  zone.daylight_date.wHour = 0;
  EXPECT_EQ(TimeZoneText(zone), L"Pacific Daylight Time (Pacific Standard Time)");
  zone.standard_name.clear();
  zone.daylight_date.wHour = 3;
  EXPECT_EQ(TimeZoneText(zone), L"Pacific Daylight Time");
  zone.daylight_name.clear();
  EXPECT_EQ(TimeZoneText(zone), L"");
}

TEST(TrailingSpace, CutOffTheEndOnly) {
  EXPECT_EQ(TrimTrailingSpace(L"  a b \t\r\n"), L"  a b");
  EXPECT_EQ(TrimTrailingSpace(L" \t "), L"");
}

// A replaced pair keeps its place: Desktop stays first with its new path and does not move to the
// end.
TEST(FolderList, SameNameReplacesOtherNamesAppend) {
  FolderList folders;
  folders.Set(L"Desktop", L"\\Windows\\Desktop");
  folders.Set(L"Fonts", L"\\Windows\\Fonts");
  folders.Set(L"Desktop", L"\\Desk");
  folders.Set(L"desktop", L"\\lower");  // names compare exactly
  const std::vector<FolderList::Pair> expected = {
      {L"Desktop", L"\\Desk"}, {L"Fonts", L"\\Windows\\Fonts"}, {L"desktop", L"\\lower"}};
  EXPECT_EQ(folders.Pairs(), expected);
}

// The two flags add categories 4 and 7 independently, each at a fixed place in the sequence. The
// order is that of appending, not of the numbers: 5 comes before 2, and 6 is last.
TEST(Tree, OptionalCategoriesAndAppendOrder) {
  const auto categories = [](bool folders, bool taskSwitch) {
    std::vector<int> out;
    for (const auto& item : SysInfoTreeItems(folders, taskSwitch)) out.push_back(item.category);
    return out;
  };
  EXPECT_EQ(categories(true, true), (std::vector<int>{0, 1, 5, 2, 3, 4, 7, 6}));
  EXPECT_EQ(categories(false, false), (std::vector<int>{0, 1, 5, 2, 3, 6}));
  EXPECT_EQ(categories(false, true), (std::vector<int>{0, 1, 5, 2, 3, 7, 6}));
  for (const auto& item : SysInfoTreeItems(true, true)) {
    if (item.category == kSysInfoRoot) continue;
    // Owner and device hang directly under the root; the remaining categories, optional ones
    // included, are children of the device.
    const bool topLevel = item.category == kSysInfoOwner || item.category == kSysInfoDevice;
    EXPECT_EQ(item.parent, topLevel ? kSysInfoRoot : kSysInfoDevice) << item.category;
  }
  EXPECT_EQ(SysInfoCategoryOf(kSysInfoTaskSwitch).image, 7);
  EXPECT_STREQ(SysInfoCategoryOf(kSysInfoAutoStart).text, L"Auto Start Programs");
}

}  // namespace
}  // namespace korvane::test
