// What the System Information module shows: its categories (the tree's
// items), the name/value rows of a category, the folder list of System
// Folders, and the small text rules behind single rows (the owner record,
// the processor name, the clock and the time zone). No display needed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/locale.h"
#include "platform/time_types.h"

namespace korvane {

// The number stored in each tree item.
enum SysInfoCategory : int {
  kSysInfoRoot = 0,
  kSysInfoOwner = 1,
  kSysInfoMemory = 2,
  kSysInfoDisplay = 3,
  kSysInfoFolders = 4,
  kSysInfoDevice = 5,
  kSysInfoAutoStart = 6,
  kSysInfoTaskSwitch = 7,
};

struct SysInfoCategoryInfo {
  SysInfoCategory category;
  const wchar_t* text;  // the tree text (the root shows the device name instead)
  SysInfoCategory parent;
  int image;  // into the page's image list
};

// The tree's items in the order they are appended (each parent before its
// children, so this is also the order of a walk through the tree). System
// Folders and Task Switch List are left out when they had no content.
std::vector<SysInfoCategoryInfo> SysInfoTreeItems(bool withFolders, bool withTaskSwitch);
const SysInfoCategoryInfo& SysInfoCategoryOf(SysInfoCategory category);

// One name/value row of a category.
struct SysInfoItem {
  std::wstring name;
  std::wstring value;
  SysInfoCategory category = kSysInfoRoot;
};

// The rows of one category as gathered, and whether any of the texts that
// decide the value column's width was not empty (the owner's five texts,
// the start-up shortcuts' targets).
struct SysInfoRows {
  std::vector<SysInfoItem> items;
  bool anyText = false;
};

// Who the rows are for: the list joins the owner's address lines with ", ",
// the report keeps them.
enum class SysInfoUse { List, Report };

// System Folders: (name, path) pairs in order. Setting a name already there
// (exact comparison) replaces its path; a new name is appended.
class FolderList {
 public:
  using Pair = std::pair<std::wstring, std::wstring>;
  void Clear() { m_pairs.clear(); }
  void Set(std::wstring name, std::wstring path);
  const std::vector<Pair>& Pairs() const { return m_pairs; }
  bool Empty() const { return m_pairs.empty(); }

 private:
  std::vector<Pair> m_pairs;
};

// ---- The owner record ("ControlPanel\Owner" value "Owner") ----

struct OwnerField {
  const wchar_t* name;
  std::size_t offset;    // bytes into the record
  std::size_t maxChars;  // 0: up to the end of the record
};
inline constexpr std::array<OwnerField, 5> kOwnerFields = {{
    {L"Owner", 0, 71},
    {L"Company", 72, 71},
    {L"Address", 144, 371},
    {L"Telephone", 516, 49},
    {L"Email", 566, 0},
}};
inline constexpr std::size_t kOwnerAddressField = 2;
// The longest record read, in bytes.
inline constexpr ce::DWORD kOwnerRecordMaxBytes = 1024;

// The five texts of a record, each up to its terminating zero, its limit or
// the end of the record; a field past the end is empty.
std::array<std::wstring, 5> ParseOwnerRecord(std::span<const std::uint8_t> record);
// "1420 Orchard Lane, Suite 5" for the list.
std::wstring JoinAddressLines(std::wstring address);

// ---- Single rows ----

// White space (space, tab, line breaks, vertical tab, form feed) cut off the end.
std::wstring TrimTrailingSpace(std::wstring text);
// The processor's name from the system when the maker's library gives none:
// 105 SH3DSP, 1824 ARM720, 2577 StrongARM, 4000 MIPS R<level>000, 10003 SH3,
// 10005 SH4; empty for any other type.
std::wstring ProcessorTypeName(ce::DWORD type, std::uint16_t level);
// "<short date> hh:mm:ss" on a 24-hour clock, each part two digits.
std::wstring SystemTimeText(const std::wstring& shortDate, const ce::SYSTEMTIME& time);
// The daylight-time name, then " (<standard name>[ <hour>:00])" when there
// is a standard name; the hour is that of the daylight-time transition, only
// when it is above 0.
std::wstring TimeZoneText(const ce::TimeZoneInfo& zone);

}  // namespace korvane
