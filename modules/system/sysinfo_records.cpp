/*
 * Holds the fixed category table and the text rules behind single rows. SysInfoTreeItems filters
 * the table in its own order, SysInfoCategoryOf looks up one entry, and ParseOwnerRecord slices a
 * raw byte record into five texts. Apart from FolderList, which owns its pairs, the functions keep
 * no state between calls.
 */
#include "modules/system/sysinfo_records.h"

#include <algorithm>

#include "platform/format.h"
#include "platform/text.h"

namespace korvane {
namespace {

// Table order is append order: every parent comes before its children.
constexpr SysInfoCategoryInfo kCategories[] = {
    {kSysInfoRoot, L"", kSysInfoRoot, 0},
    {kSysInfoOwner, L"Owner Information", kSysInfoRoot, 2},
    {kSysInfoDevice, L"Device Information", kSysInfoRoot, 6},
    {kSysInfoMemory, L"Memory", kSysInfoDevice, 1},
    {kSysInfoDisplay, L"Display", kSysInfoDevice, 5},
    {kSysInfoFolders, L"System Folders", kSysInfoDevice, 3},
    {kSysInfoTaskSwitch, L"Task Switch List", kSysInfoDevice, 7},
    {kSysInfoAutoStart, L"Auto Start Programs", kSysInfoDevice, 4},
};

void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty, since an empty match would be
  // found without end.
  for (std::size_t at = text.find(from); at != std::wstring::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

const wchar_t* LeadingZero(unsigned value) { return value < 10 ? L"0" : L""; }

}  // namespace

std::vector<SysInfoCategoryInfo> SysInfoTreeItems(bool withFolders, bool withTaskSwitch) {
  std::vector<SysInfoCategoryInfo> items;
  for (const SysInfoCategoryInfo& info : kCategories) {
    // Only the two optional categories are dropped, and neither is a parent, so no remaining item
    // loses the entry it hangs under.
    if (info.category == kSysInfoFolders && !withFolders) continue;
    if (info.category == kSysInfoTaskSwitch && !withTaskSwitch) continue;
    items.push_back(info);
  }
  return items;
}

const SysInfoCategoryInfo& SysInfoCategoryOf(SysInfoCategory category) {
  for (const SysInfoCategoryInfo& info : kCategories)
    if (info.category == category) return info;
  // An unknown number falls back to the root entry, whose text is empty.
  return kCategories[0];
}

void FolderList::Set(std::wstring name, std::wstring path) {
  // A linear search keeps the pairs in insertion order; a replaced path stays at its old position.
  for (Pair& pair : m_pairs) {
    if (pair.first == name) {
      pair.second = std::move(path);
      return;
    }
  }
  m_pairs.emplace_back(std::move(name), std::move(path));
}

std::array<std::wstring, 5> ParseOwnerRecord(std::span<const std::uint8_t> record) {
  std::array<std::wstring, 5> texts;
  for (std::size_t i = 0; i < kOwnerFields.size(); ++i) {
    const OwnerField& field = kOwnerFields[i];
    // Keeps the unsigned subtraction below from wrapping. A record of 100 bytes yields texts for
    // offsets 0 and 72 and leaves the other three empty.
    if (field.offset >= record.size()) continue;
    std::size_t bytes = record.size() - field.offset;
    if (field.maxChars) bytes = std::min(bytes, field.maxChars * 2);
    texts[i] = ce::Utf16LeToWide(record.data() + field.offset, bytes, true);
  }
  return texts;
}

std::wstring JoinAddressLines(std::wstring address) {
  ReplaceAll(address, L"\r\n", L", ");
  return address;
}

std::wstring TrimTrailingSpace(std::wstring text) {
  const std::size_t end = text.find_last_not_of(L" \t\r\n\v\f");
  // Text made up of white space alone has no last character to keep and is erased whole.
  text.erase(end == std::wstring::npos ? 0 : end + 1);
  return text;
}

std::wstring ProcessorTypeName(ce::DWORD type, std::uint16_t level) {
  switch (type) {
    case 105:
      return L"SH3DSP";
    case 1824:
      return L"ARM720";
    case 2577:
      return L"StrongARM";
    case 4000:
      // The level names the series: level 4 is the R4000.
      return ce::Format(L"MIPS R%u000", {level});
    case 10003:
      return L"SH3";
    case 10005:
      return L"SH4";
    default:
      return {};
  }
}

std::wstring SystemTimeText(const std::wstring& shortDate, const ce::SYSTEMTIME& time) {
  // The plain %d does not pad, so each part brings its own zero: 9, 5 and 30 become "09:05:30".
  return ce::Format(L"%s %s%d:%s%d:%s%d",
                    {shortDate, LeadingZero(time.wHour), time.wHour, LeadingZero(time.wMinute),
                     time.wMinute, LeadingZero(time.wSecond), time.wSecond});
}

std::wstring TimeZoneText(const ce::TimeZoneInfo& zone) {
  std::wstring text = zone.daylight_name;
  if (!zone.standard_name.empty()) {
    text += ce::Format(L" (%s", {zone.standard_name});
    // With a standard name and hour 2 the parentheses end in " 2:00"; hour 0 leaves just the name.
    if (zone.daylight_date.wHour > 0) text += ce::Format(L" %d:00", {zone.daylight_date.wHour});
    text += L")";
  }
  return text;
}

}  // namespace korvane
