/*
 * Turns facts about the device into name and value rows, one category at a time. Gather picks the
 * method for the category; that method asks the registry, file system, shell, kernel or maker's
 * library through the pointers in SysInfoSource, copes with a null one, and appends its rows with
 * Add. Folder rows come from a FolderList that the caller has built beforehand with
 * BuildFolderList. Gathering writes nothing to the registry; DeleteTaskSwitchEntry does, and it
 * takes the registry itself instead of a collector.
 */
#include "modules/system/sysinfo_collect.h"

#include <array>
#include <vector>

#include "common/format_helpers.h"
#include "platform/device_image.h"
#include "platform/format.h"
#include "platform/text.h"

namespace korvane {
namespace {

// Value data is read into buffers of this many bytes; longer data is
// skipped as unreadable.
constexpr ce::DWORD kValueBufferBytes = 260;
constexpr std::size_t kShortcutTargetChars = 399;
// Device drops a formatted date of this many characters or more instead of cutting it, so 399
// characters is the longest it shows.
constexpr std::size_t kShortDateChars = 400;

// ---- The maker's library ----

enum class LibraryValue { Number, YesNo, Text };
// One library function to ask: `function` is the export looked up, `name` the label of the row,
// and `value` decides how CallLibrary calls it and turns the answer into text.
struct LibraryRow {
  const char* function;
  const wchar_t* name;
  LibraryValue value;
};

// AskLibrary walks a table from front to back, so the order here is the order of the rows; a
// function that does not answer leaves no gap.
constexpr LibraryRow kMemoryLibraryRows[] = {
    {"iPAQGetRomSize", L"ROM Size", LibraryValue::Number},
    {"iPAQGetRomIsFlash", L"ROM Is Flash", LibraryValue::YesNo},
    {"iPAQGetFlashManufacturer", L"Flash Manufacturer", LibraryValue::Text},
    {"iPAQGetFlashChipType", L"Flash Chip Type", LibraryValue::Text},
    {"iPAQGetFlashBlockSize", L"Flash Block Size", LibraryValue::Number},
};
constexpr LibraryRow kDisplayLibraryRows[] = {
    {"iPAQGetDisplayManufacturer", L"Manufacturer", LibraryValue::Text},
    {"iPAQGetDisplayType", L"Type", LibraryValue::Text},
};
// Device compares against this constant to learn whether the library named the processor, so the
// table and the check share one spelling.
constexpr const char* kProcessorTypeFunction = "iPAQGetProcessorType";
constexpr LibraryRow kDeviceLibraryRows[] = {
    {"iPAQGetManufacturer", L"Manufacturer", LibraryValue::Text},
    {"iPAQGetModelID", L"Model ID", LibraryValue::Text},
    {kProcessorTypeFunction, L"Processor Type", LibraryValue::Text},
    {"iPAQGetProcessorRevision", L"Processor Revision", LibraryValue::Text},
    {"iPAQGetRomVersion", L"Rom Version", LibraryValue::Text},
    {"iPAQGetRomDate", L"Rom Date", LibraryValue::Text},
    {"iPAQGetProductID", L"Product ID", LibraryValue::Text},
    {"iPAQGetProductRevision", L"Product Revision", LibraryValue::Text},
    {"iPAQGetSerialNumber", L"Serial No.", LibraryValue::Text},
};

// The value of one library row; nullopt when the function is missing or fails.
std::optional<std::wstring> CallLibrary(const ce::DeviceLibraryModule& module,
                                        const LibraryRow& row) {
  const auto function = module.GetProcAddress(row.function);
  if (!function) return std::nullopt;
  if (row.value == LibraryValue::Text) {
    // Starts zeroed, so a call that succeeds without writing anything gives an empty text; the
    // copy below stops at the first null character.
    std::array<wchar_t, ce::kDeviceLibraryTextChars> buffer{};
    if (!function->Call(buffer.data(), buffer.size())) return std::nullopt;
    return std::wstring(buffer.data());
  }
  ce::DWORD number = 0;
  if (!function->Call(&number)) return std::nullopt;
  if (row.value == LibraryValue::YesNo) return std::wstring(number ? L"Yes" : L"No");
  return ce::Format(L"%d", {number});
}

// Loads the library for one category and lets it go afterwards; returns
// the functions that answered, by name.
template <std::size_t N>
std::vector<std::pair<const LibraryRow*, std::wstring>> AskLibrary(ce::DeviceLibrary* library,
                                                                   const LibraryRow (&rows)[N]) {
  // The answers point into `rows`, so the table must outlive them; the constant tables above do. A
  // null library or a failed load gives no answers, and the callers go on with what the kernel
  // tells them.
  std::vector<std::pair<const LibraryRow*, std::wstring>> answers;
  if (!library) return answers;
  const auto module = library->LoadLibrary(ce::DeviceLibrary::kName);
  if (!module) return answers;
  for (const LibraryRow& row : rows)
    if (auto value = CallLibrary(*module, row)) answers.emplace_back(&row, std::move(*value));
  return answers;
}

void Add(SysInfoRows& rows, SysInfoCategory category, std::wstring name, std::wstring value) {
  rows.items.push_back({std::move(name), std::move(value), category});
}

// ---- Registry texts ----

// A string value's text as a 260-byte buffer takes it; nullopt for another
// type or longer data.
std::optional<std::wstring> ValueText(const ce::RegValue& value) {
  if (value.type != ce::REG_SZ && value.type != ce::REG_EXPAND_SZ) return std::nullopt;
  // The size is in bytes: 260 bytes hold 130 UTF-16 units, and data of 262 bytes is refused, not
  // cut.
  if (value.data.size() > kValueBufferBytes) return std::nullopt;
  return ce::Utf16LeToWide(value.data, true);
}

std::optional<std::wstring> QueryText(const ce::Registry& registry, const ce::RegKey& key,
                                      std::wstring_view name) {
  const auto raw = registry.QueryRaw(key, name);
  return raw ? ValueText(*raw) : std::nullopt;
}

template <class Each>
void ForEachValue(const ce::Registry& registry, const ce::RegKey& key, Each each) {
  // One record is reused for each step, so `each` must copy what it wants to keep. It must not add
  // or delete values either, because the walk goes by index. An error in the middle ends the walk
  // just like the end of the key.
  ce::RegValue value;
  for (ce::DWORD i = 0; registry.EnumValue(key, i, value) == ce::ERROR_SUCCESS; ++i) each(value);
}

bool Exists(ce::FileSystem* fs, const std::wstring& path) {
  // Asks for attributes only, so a folder counts as existing too.
  return fs && !path.empty() && fs->GetFileAttributes(path) != ce::INVALID_FILE_ATTRIBUTES;
}

std::wstring WithoutQuotes(std::wstring text) {
  // Removes quotes anywhere in the text, not just around it: `"\My App\a.exe" -s` becomes `\My
  // App\a.exe -s`.
  std::erase(text, L'"');
  return text;
}

}  // namespace

SysInfoSource SysInfoSourceOf(ce::DeviceImage* image) {
  if (!image) return {};
  // The pointers are borrowed from the image, which must outlive each collector made from this
  // source. Their order has to follow the members of SysInfoSource.
  return {&image->GetRegistry(), &image->GetFileSystem(), &image->GetShell(), &image->GetKernel(),
          &image->GetDeviceLibrary()};
}

SysInfoRows SysInfoCollector::Gather(SysInfoCategory category, SysInfoUse use,
                                     const FolderList& folders) {
  // `use` matters to the owner rows alone and `folders` to System Folders alone; the other
  // categories ignore both.
  switch (category) {
    case kSysInfoOwner:
      return Owner(use);
    case kSysInfoMemory:
      return Memory();
    case kSysInfoDisplay:
      return Display();
    case kSysInfoDevice:
      return Device();
    case kSysInfoAutoStart:
      return AutoStart();
    case kSysInfoTaskSwitch:
      return TaskSwitch();
    case kSysInfoFolders: {
      SysInfoRows rows;
      for (const auto& [name, path] : folders.Pairs()) Add(rows, kSysInfoFolders, name, path);
      return rows;
    }
    case kSysInfoRoot:
      break;
  }
  return {};
}

SysInfoRows SysInfoCollector::Owner(SysInfoUse use) const {
  SysInfoRows rows;
  if (!m_source.registry) return rows;
  // Only read: showing the owner never creates the key.
  ce::RegKey key;
  if (m_source.registry->OpenKey(ce::RootKey::CurrentUser, L"ControlPanel\\Owner", key) !=
      ce::ERROR_SUCCESS)
    return rows;
  std::vector<std::uint8_t> record(kOwnerRecordMaxBytes);
  // Goes in as the room in the buffer and comes back as the bytes read. The record is then cut to
  // that size so that the parser does not see the unused tail.
  ce::DWORD size = kOwnerRecordMaxBytes;
  ce::DWORD type = 0;
  if (m_source.registry->QueryValue(key, L"Owner", &type, record.data(), &size) !=
      ce::ERROR_SUCCESS)
    return rows;
  record.resize(size);
  std::array<std::wstring, 5> texts = ParseOwnerRecord(record);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Looked at before the text is moved out on the next line. All five rows are added even when
    // empty, so this flag is how a caller tells a filled-in owner from a blank one.
    rows.anyText = rows.anyText || !texts[i].empty();
    std::wstring text = std::move(texts[i]);
    if (use == SysInfoUse::List && i == kOwnerAddressField)
      text = JoinAddressLines(std::move(text));
    Add(rows, kSysInfoOwner, kOwnerFields[i].name, std::move(text));
  }
  return rows;
}

ce::DWORD SysInfoCollector::PageSize() {
  // The optional tells "not asked yet" from an answer of 0, so a missing kernel is remembered as 0
  // and not tried again.
  if (!m_nPageSize) m_nPageSize = m_source.kernel ? m_source.kernel->GetSystemInfo().dwPageSize : 0;
  return *m_nPageSize;
}

SysInfoRows SysInfoCollector::Memory() {
  SysInfoRows rows;
  ce::MEMORYSTATUS status;
  ce::STORE_INFORMATION store;
  if (m_source.kernel) {
    m_source.kernel->GlobalMemoryStatus(status);
    m_source.kernel->GetStoreInformation(store);
  }
  // Widened before adding because two 32-bit sizes can exceed 32 bits together. With 32 MB for
  // programs and 32 MB for storage the first row shows the sum, 64 MB, and the next two rows its
  // parts.
  const std::uint64_t total = std::uint64_t{status.dwTotalPhys} + store.dwStoreSize;
  Add(rows, kSysInfoMemory, L"Total Physical Memory", FormatSize(total, 2));
  Add(rows, kSysInfoMemory, L"Alloc. Storage Memory", FormatSize(store.dwStoreSize, 2));
  Add(rows, kSysInfoMemory, L"Alloc. Program Memory", FormatSize(status.dwTotalPhys, 2));
  for (auto& [row, value] : AskLibrary(m_source.library, kMemoryLibraryRows))
    Add(rows, kSysInfoMemory, row->name, std::move(value));
  Add(rows, kSysInfoMemory, L"Page Size", ce::Format(L"%d", {PageSize()}));
  Add(rows, kSysInfoMemory, L"Total Page File Size", ce::Format(L"%d", {status.dwTotalPageFile}));
  Add(rows, kSysInfoMemory, L"Available Page File Size",
      ce::Format(L"%d", {status.dwAvailPageFile}));
  return rows;
}

SysInfoRows SysInfoCollector::Display() const {
  SysInfoRows rows;
  for (auto& [row, value] : AskLibrary(m_source.library, kDisplayLibraryRows))
    Add(rows, kSysInfoDisplay, row->name, std::move(value));
  const ce::Kernel* kernel = m_source.kernel;
  // Gives 0 without a kernel, so the four rows below appear in either case.
  const auto caps = [kernel](int index) {
    return ce::Format(L"%d", {kernel ? kernel->GetDeviceCaps(index) : 0});
  };
  Add(rows, kSysInfoDisplay, L"Driver Version", caps(ce::DRIVERVERSION));
  Add(rows, kSysInfoDisplay, L"Horizontal Pixels", caps(ce::HORZRES));
  Add(rows, kSysInfoDisplay, L"Vertical Pixels", caps(ce::VERTRES));
  Add(rows, kSysInfoDisplay, L"Color Depth", caps(ce::SIZEPALETTE));
  return rows;
}

SysInfoRows SysInfoCollector::Device() const {
  SysInfoRows rows;
  bool processorGiven = false;
  for (auto& [row, value] : AskLibrary(m_source.library, kDeviceLibraryRows)) {
    processorGiven = processorGiven || std::string_view(row->function) == kProcessorTypeFunction;
    Add(rows, kSysInfoDevice, row->name, std::move(value));
  }
  ce::Kernel* kernel = m_source.kernel;
  // The kernel is asked only when the library gave no processor name, which keeps the list to one
  // "Processor Type" row. The fallback row stands after the library's rows instead of among them.
  if (!processorGiven) {
    const ce::SYSTEM_INFO info = kernel ? kernel->GetSystemInfo() : ce::SYSTEM_INFO{};
    Add(rows, kSysInfoDevice, L"Processor Type",
        ProcessorTypeName(info.dwProcessorType, info.wProcessorLevel));
  }
  // A failed query leaves the zeroed record, as on the device.
  ce::OSVERSIONINFO version;
  if (kernel) kernel->GetVersionEx(version);
  Add(rows, kSysInfoDevice, L"OS Version",
      ce::Format(L"%d.%d Build %d",
                 {version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber}));
  // A version record left zeroed has another platform number, so it shows "0.0 Build 0" above and
  // no "OS Name" row.
  if (version.dwPlatformId == ce::VER_PLATFORM_WIN32_CE)
    Add(rows, kSysInfoDevice, L"OS Name", L"Microsoft Windows CE");
  // The clock, time zone and locale rows below all need the kernel.
  if (!kernel) return rows;

  const ce::SYSTEMTIME now = kernel->GetSystemTime();
  std::wstring date = ce::GetDateFormat(kernel->Locale(), ce::DATE_SHORTDATE, now).value_or(L"");
  if (date.size() >= kShortDateChars) date.clear();
  Add(rows, kSysInfoDevice, L"System Time (UTC)", SystemTimeText(date, now));
  ce::TimeZoneInfo zone;
  kernel->GetTimeZoneInformation(zone);
  if (std::wstring text = TimeZoneText(zone); !text.empty())
    Add(rows, kSysInfoDevice, L"Time Zone", std::move(text));
  const auto locale = [kernel](ce::LCTYPE item) {
    return ce::GetLocaleInfo(kernel->Locale(), item).value_or(L"");
  };
  Add(rows, kSysInfoDevice, L"Locale Identifier", locale(ce::LOCALE_ILANGUAGE));
  Add(rows, kSysInfoDevice, L"Language Identifier", locale(ce::LOCALE_IDEFAULTLANGUAGE));
  Add(rows, kSysInfoDevice, L"OEM Code Page", locale(ce::LOCALE_IDEFAULTCODEPAGE));
  return rows;
}

SysInfoRows SysInfoCollector::AutoStart() const {
  SysInfoRows rows;
  ce::FileSystem* fs = m_source.fs;
  if (!fs) return rows;
  ce::WIN32_FIND_DATA entry;
  ce::FindHandle find = fs->FindFirstFile(std::wstring(kStartUpFolder) + L"*.*", entry);
  if (!find) return rows;
  // FindFirstFile has already filled `entry` with the first match, so the body must run once
  // before FindNextFile overwrites it.
  do {
    const std::wstring path = kStartUpFolder + entry.cFileName;
    std::optional<std::wstring> target;
    if (m_source.shell) target = m_source.shell->GetShortcutTarget(path, kShortcutTargetChars);
    if (target) {
      *target = WithoutQuotes(TrimTrailingSpace(std::move(*target)));
      // Set by a target text that is not empty, even if that target turns out not to exist and the
      // row shows the entry's own path.
      rows.anyText = rows.anyText || !target->empty();
    }
    // A shortcut shows its target only while the target exists. For `a.lnk` that is, say,
    // `\Apps\a.exe`; with the program gone, or for an entry without a target, it is
    // `\Windows\StartUp\a.lnk`.
    Add(rows, kSysInfoAutoStart, entry.cFileName, target && Exists(fs, *target) ? *target : path);
  } while (ce::FindNextFile(find, entry));
  return rows;
}

SysInfoRows SysInfoCollector::TaskSwitch() const {
  SysInfoRows rows;
  if (!m_source.registry) return rows;
  ce::RegKey key;
  if (m_source.registry->OpenKey(ce::RootKey::CurrentUser, kTaskSwitchKey, key) !=
      ce::ERROR_SUCCESS)
    return rows;
  // The registry value's name becomes the row's name unchanged, since DeleteTaskSwitchEntry needs
  // it to find the value again. Values that are not strings, are too long or hold only trailing
  // space give no row.
  ForEachValue(*m_source.registry, key, [&rows](const ce::RegValue& value) {
    const auto text = ValueText(value);
    if (!text) return;
    std::wstring program = TrimTrailingSpace(*text);
    if (!program.empty()) Add(rows, kSysInfoTaskSwitch, value.name, std::move(program));
  });
  return rows;
}

FolderList SysInfoCollector::BuildFolderList() const {
  FolderList folders;
  const ce::Registry* registry = m_source.registry;
  if (!registry) return folders;
  ce::RegKey machine;
  // A missing machine key is no reason to stop: the user's browser folders are still read below.
  if (registry->OpenKey(ce::RootKey::LocalMachine, L"Explorer\\Shell Folders", machine) ==
      ce::ERROR_SUCCESS) {
    ForEachValue(*registry, machine, [&folders](const ce::RegValue& value) {
      if (const auto text = ValueText(value)) folders.Set(value.name, TrimTrailingSpace(*text));
    });
  }
  ce::RegKey user;
  if (registry->OpenKey(ce::RootKey::CurrentUser,
                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                        user) != ce::ERROR_SUCCESS)
    return folders;
  // Each pair is the registry value to read, then the name the folder is listed under. One that is
  // missing or blank is passed over without ending the loop.
  const std::pair<const wchar_t*, const wchar_t*> kBrowserFolders[] = {
      {L"Cache", L"IE Cache"}, {L"Cookies", L"IE Cookies"}, {L"History", L"IE History"}};
  for (const auto& [value, name] : kBrowserFolders) {
    const auto text = QueryText(*registry, user, value);
    if (!text) continue;
    if (std::wstring path = TrimTrailingSpace(*text); !path.empty()) folders.Set(name, path);
  }
  return folders;
}

ce::LONG DeleteTaskSwitchEntry(ce::Registry& registry, const std::wstring& name) {
  ce::RegKey key;
  // An error from opening the key is returned as it is, so a caller sees one kind of result for
  // both steps and can keep its row on any failure.
  if (const ce::LONG opened = registry.OpenKey(ce::RootKey::CurrentUser, kTaskSwitchKey, key);
      opened != ce::ERROR_SUCCESS)
    return opened;
  const ce::LONG deleted = registry.DeleteValue(key, name);
  // The list lives in the image's registry file, as on the handheld; like
  // every settings write, a file that cannot be written keeps the change
  // for this session only.
  if (deleted == ce::ERROR_SUCCESS) registry.Flush();
  return deleted;
}

}  // namespace korvane
