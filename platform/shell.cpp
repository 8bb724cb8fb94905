/*
 * Answers the handheld shell's questions about file types, special folders and shortcuts, and
 * decides what an open request does. A request enters at ShellExecuteEx, is recorded, and goes to
 * OpenProgram, which sorts it by file name and extension: programs are only reported, shortcuts
 * are followed, documents and folders pass to OpenDeviceTarget. That turns the device path into a
 * host path for HandToDesktop, the single place that calls the launcher. Failures travel through
 * the last error, so it is read straight after the call that set it. The mutex covers just the
 * recorded requests, so no lock is held while a target opens.
 */
#include "platform/shell.h"

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>  // environ

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/text.h"

namespace ce {
namespace {

// Longest shortcut file read; real ones hold one command line.
constexpr std::uint64_t kMaxShortcutBytes = 4096;
// OpenProgram counts hops from 0 and stops following at this depth. With a.lnk to b.lnk to c.lnk,
// the target of c is only reported, which also ends a ring of shortcuts pointing at each other.
constexpr int kMaxShortcutHops = 2;

// One row of the type table. FileInfoForName lower-cases the name's extension and compares it
// exactly, so a row with a capital in ext would never match.
struct TypeEntry {
  const wchar_t* ext;  // lower case, without the dot
  const wchar_t* type_name;
  SystemIcon icon;
};

// The desktop shell's names for the types a handheld carries.
const TypeEntry kTypes[] = {
    {L"exe", L"Application", SystemIcon::Application},
    {L"dll", L"Application Extension", SystemIcon::Library},
    {L"cpl", L"Control Panel Extension", SystemIcon::Library},
    {L"txt", L"Text Document", SystemIcon::Text},
    {L"log", L"Text Document", SystemIcon::Text},
    {L"ini", L"Configuration Settings", SystemIcon::Text},
    {L"htm", L"HTML Document", SystemIcon::Html},
    {L"html", L"HTML Document", SystemIcon::Html},
    {L"xml", L"XML Document", SystemIcon::Html},
    {L"wav", L"Wave Sound", SystemIcon::Sound},
    {L"mp3", L"MP3 Audio", SystemIcon::Sound},
    {L"wma", L"Windows Media Audio", SystemIcon::Sound},
    {L"mid", L"MIDI Sequence", SystemIcon::Sound},
    {L"jpg", L"JPEG Image", SystemIcon::Image},
    {L"jpeg", L"JPEG Image", SystemIcon::Image},
    {L"gif", L"GIF Image", SystemIcon::Image},
    {L"bmp", L"Bitmap Image", SystemIcon::Image},
    {L"png", L"PNG Image", SystemIcon::Image},
    {L"avi", L"Video Clip", SystemIcon::Video},
    {L"wmv", L"Windows Media Video", SystemIcon::Video},
    {L"asf", L"Windows Media", SystemIcon::Video},
    {L"mpg", L"Movie Clip", SystemIcon::Video},
    {L"lnk", L"Shortcut", SystemIcon::Shortcut},
    {L"pwd", L"Pocket Word Document", SystemIcon::Document},
    {L"psw", L"Pocket Word Document", SystemIcon::Document},
    {L"pxl", L"Pocket Excel Workbook", SystemIcon::Document},
    {L"doc", L"Word Document", SystemIcon::Document},
    {L"xls", L"Excel Workbook", SystemIcon::Document},
    {L"pdf", L"PDF Document", SystemIcon::Document},
    {L"cab", L"Cabinet File", SystemIcon::Archive},
    {L"zip", L"ZIP Archive", SystemIcon::Archive},
};

// Host files the desktop might run rather than show: never handed over.
const wchar_t* const kNeverToDesktop[] = {L"desktop", L"exe", L"com",      L"bat", L"cmd",  L"sh",
                                          L"jar",     L"msi", L"appimage", L"run", L"py",   L"pl",
                                          L"dll",     L"cpl", L"lnk",      L"scr", L"bash", L"ps1"};

// Programs of the handheld that exist there whether or not the image has them.
const wchar_t* const kSystemPrograms[] = {L"ctlpnl.exe",   L"peghelp.exe", L"iexplore.exe",
                                          L"fexplore.exe", L"pword.exe",   L"pxl.exe",
                                          L"calendar.exe", L"tmail.exe",   L"poutlook.exe"};

// Takes what follows the last dot, so "a.tar.GZ" gives "gz"; no dot, or a dot at the very end,
// gives an empty string. The whole view is searched, so a dot in a folder name counts too unless
// the caller passes a base name.
std::wstring Extension(std::wstring_view name) {
  const std::size_t dot = name.rfind(L'.');
  if (dot == name.npos || dot + 1 == name.size()) return {};
  return ToLower(name.substr(dot + 1));
}

// Both separators count. A path that ends in one has an empty base name.
std::wstring BaseName(std::wstring_view path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return std::wstring(slash == path.npos ? path : path.substr(slash + 1));
}

// The result is a view into the caller's text and must not outlive it.
std::wstring_view TrimSpaces(std::wstring_view s) {
  const auto ws = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

// Trims outside the quotes first, then drops one surrounding pair; spaces inside the quotes stay.
// The size test keeps a lone quote from being taken for both ends.
std::wstring Unquote(std::wstring_view s) {
  s = TrimSpaces(s);
  if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"') s = s.substr(1, s.size() - 2);
  return std::wstring(s);
}

// Taking the array by reference lets N be deduced, so a list can grow without a count to update.
template <std::size_t N>
bool InList(std::wstring_view value, const wchar_t* const (&list)[N]) {
  return std::any_of(std::begin(list), std::end(list),
                     [&](const wchar_t* v) { return EqualsNoCase(value, v); });
}

// Shortcut files are ANSI on the handheld; UTF-8 and UTF-16LE ones are read too.
std::wstring DecodeShortcutText(std::string_view bytes) {
  // The byte order mark FF FE decides first: those two bytes cannot occur in UTF-8, so no UTF-8
  // file is mistaken for UTF-16.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    return Utf16LeToWide(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2, bytes.size() - 2,
                         false);
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::wstring wide = Utf8ToWide(bytes);
  // Valid UTF-8 survives the trip to wide text and back unchanged. If the bytes differ, the file
  // was not UTF-8 and is decoded again byte by byte.
  if (WideToUtf8(wide) == bytes) return wide;
  wide.clear();
  // Each byte becomes the character of the same number, so E9 becomes U+00E9. Without the unsigned
  // cast a byte above 7F could turn negative and widen to a wrong character.
  for (char c : bytes) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return wide;
}

bool IsUrl(std::wstring_view s) {
  const std::wstring lower = ToLower(s.substr(0, 8));
  return lower.starts_with(L"http://") || lower.starts_with(L"https://");
}

// Sets the last error and the result's error together so the two cannot disagree. The code comes
// in by value, so callers can pass GetLastError() directly.
OpenResult Failure(DWORD error, std::wstring message) {
  SetLastError(error);
  OpenResult r;
  r.outcome = OpenOutcome::Failed;
  r.error = error;
  r.message = std::move(message);
  return r;
}

// Counts as ok(): error keeps its default of success and the thread's last error is left as it
// was.
OpenResult RecordedOnly(std::wstring message) {
  OpenResult r;
  r.outcome = OpenOutcome::RecordedOnly;
  r.message = std::move(message);
  return r;
}

std::wstring CommandText(std::wstring_view program, std::wstring_view parameters) {
  std::wstring text(program);
  if (!parameters.empty()) text += L' ' + std::wstring(parameters);
  return text;
}

// How long the desktop's opener has to report a failure before the target
// counts as opened: in a bare session xdg-open runs the handler in the
// foreground, so while the file stays open it does not end at all.
constexpr int kOpenVerdictMs = 1000;

// xdg-open's exit status as the error the handheld's shell would give:
// 2 is a missing file; 3 (no tool), 4 (the action failed) and a signal
// mean nothing could open it.
DWORD OpenerError(int status) {
  // A process ended by a signal has no exit code, so this test must come before WEXITSTATUS.
  if (!WIFEXITED(status)) return ERROR_NO_ASSOCIATION;
  switch (WEXITSTATUS(status)) {
    case 0:
      return ERROR_SUCCESS;
    case 2:
      return ERROR_FILE_NOT_FOUND;
    default:
      return ERROR_NO_ASSOCIATION;
  }
}

// Waits up to `ms` for `pid` to end; its status, or nullopt while it runs.
std::optional<int> AwaitExit(pid_t pid, int ms) {
  int status = 0;
  // A pidfd becomes readable when the process ends, so poll can wait for it with a time limit,
  // which waitpid itself does not offer.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    pollfd ended{fd, POLLIN, 0};
    // A signal that interrupts poll says nothing about the child, so the wait starts again.
    while (::poll(&ended, 1, ms) < 0 && errno == EINTR) {
    }
    ::close(fd);
    // WNOHANG settles both cases: it reaps a child that has ended, and returns 0 for one still
    // running after the time ran out. Once a status is returned the pid is gone and must not be
    // waited for again.
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    return std::nullopt;
  }
  // Kernels without pidfd: look now and then.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The check comes before the sleep, so the child is looked at once even when ms is 0.
  do {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

// Starts the desktop's opener; false with the last error when it cannot
// start or says at once that it could not open the target.
bool LaunchOpener(const std::vector<std::string>& argv) {
  // Set up front so that both early returns below, an empty argv and a failed spawn, leave a
  // meaningful error.
  SetLastError(ERROR_NO_ASSOCIATION);
  if (argv.empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers borrow argv's strings, which stay alive through the spawn call. The cast only
  // satisfies the C signature.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // The program is found through PATH and started without a shell, so a path with spaces or quotes
  // stays one argument. The child gets this process's environment.
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  // A status within the time limit is the final verdict, and AwaitExit has already reaped the
  // child.
  if (const auto status = AwaitExit(pid, kOpenVerdictMs)) {
    const DWORD error = OpenerError(*status);
    SetLastError(error);
    return error == ERROR_SUCCESS;
  }
  // Still running: the handler has the file. Reap it whenever it ends.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  // No verdict in time counts as success; a later failure of the handler is not reported to
  // anyone.
  SetLastError(ERROR_SUCCESS);
  return true;
}

}  // namespace

// Built on first use and shared by reference. Each Shell copies it before applying its own
// overrides, so one shell's folders do not affect another's.
const SpecialFolderTable& DefaultSpecialFolders() {
  static const SpecialFolderTable kFolders = {
      {CSIDL_DESKTOP, L"\\Windows\\Desktop"},
      {CSIDL_PROGRAMS, L"\\Windows\\Start Menu\\Programs"},
      {CSIDL_PERSONAL, L"\\My Documents"},
      {CSIDL_FAVORITES, L"\\Windows\\Favorites"},
      {CSIDL_STARTUP, L"\\Windows\\StartUp"},
      {CSIDL_RECENT, L"\\Windows\\Recent"},
      {CSIDL_STARTMENU, L"\\Windows\\Start Menu"},
      {CSIDL_MYMUSIC, L"\\My Documents\\My Music"},
      {CSIDL_MYVIDEO, L"\\My Documents\\My Videos"},
      {CSIDL_DESKTOPDIRECTORY, L"\\Windows\\Desktop"},
      {CSIDL_FONTS, L"\\Windows\\Fonts"},
      {CSIDL_APPDATA, L"\\Windows\\Application Data"},
      {CSIDL_WINDOWS, L"\\Windows"},
      {CSIDL_PROGRAM_FILES, L"\\Program Files"},
      {CSIDL_MYPICTURES, L"\\My Documents\\My Pictures"},
  };
  return kFolders;
}

// Tries the text as a name first and as a number second. Names are compared without case, prefix
// or underscores: "CSIDL_PROGRAM_FILES" becomes "PROGRAMFILES" and matches "programfiles".
std::optional<int> CsidlFromName(std::wstring_view name) {
  static const std::map<std::wstring, int, NoCaseLess> kNames = {
      {L"desktop", CSIDL_DESKTOP},       {L"programs", CSIDL_PROGRAMS},
      {L"personal", CSIDL_PERSONAL},     {L"favorites", CSIDL_FAVORITES},
      {L"startup", CSIDL_STARTUP},       {L"recent", CSIDL_RECENT},
      {L"startmenu", CSIDL_STARTMENU},   {L"mymusic", CSIDL_MYMUSIC},
      {L"myvideo", CSIDL_MYVIDEO},       {L"desktopdirectory", CSIDL_DESKTOPDIRECTORY},
      {L"fonts", CSIDL_FONTS},           {L"appdata", CSIDL_APPDATA},
      {L"windows", CSIDL_WINDOWS},       {L"programfiles", CSIDL_PROGRAM_FILES},
      {L"mypictures", CSIDL_MYPICTURES},
  };
  std::wstring key(name);
  // Longer than six, so that the bare prefix is not reduced to an empty key.
  if (key.size() > 6 && EqualsNoCase(key.substr(0, 6), L"CSIDL_")) key.erase(0, 6);
  key.erase(std::remove(key.begin(), key.end(), L'_'), key.end());
  if (const auto it = kNames.find(key); it != kNames.end()) return it->second;
  // A number, decimal or 0x hex.
  const std::string text = WideToUtf8(name);
  // Ten characters are ample for a value capped at 0xFFFF and keep the number short before strtol
  // sees it.
  if (text.empty() || text.size() > 10) return std::nullopt;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty()) return std::nullopt;
  const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  // strtol would accept leading spaces and a sign and stop quietly at the first bad character, so
  // other characters are refused beforehand. "0x1A" passes with digits "1A" and gives 26,
  // CSIDL_APPDATA.
  if (digits.find_first_not_of(allowed) != std::string::npos) return std::nullopt;
  const long value = std::strtol(digits.c_str(), nullptr, hex ? 16 : 10);
  // Only the range is checked. A number that names no known folder is still returned, and
  // GetSpecialFolderPath is where it fails.
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<int>(value);
}

// Row order must match the SystemIcon values, because FileInfoForName returns the enum value as an
// index into this list: a .wav gives 6, and row 6 is Sound. Add new kinds at the end of both.
const std::vector<SystemIconKind>& SystemSmallIcons() {
  static const std::vector<SystemIconKind> kIcons = {
      {SystemIcon::File, "File", "text-x-generic"},
      {SystemIcon::Folder, "Folder", "folder"},
      {SystemIcon::Application, "Application", "application-x-executable"},
      {SystemIcon::Library, "Application Extension", "application-x-sharedlib"},
      {SystemIcon::Text, "Text Document", "text-x-generic"},
      {SystemIcon::Html, "HTML Document", "text-html"},
      {SystemIcon::Sound, "Sound", "audio-x-generic"},
      {SystemIcon::Image, "Image", "image-x-generic"},
      {SystemIcon::Video, "Video", "video-x-generic"},
      {SystemIcon::Shortcut, "Shortcut", "emblem-symbolic-link"},
      {SystemIcon::Document, "Document", "x-office-document"},
      {SystemIcon::Archive, "Archive", "package-x-generic"},
  };
  return kIcons;
}

// The folder test comes first, so a folder called "backup.zip" is a Folder and not an archive. An
// extension the table lacks is shown in capitals: "a.xyz" gives "XYZ File" with the generic icon.
ShellFileInfo FileInfoForName(std::wstring_view name, bool is_folder) {
  if (is_folder) return {L"Folder", static_cast<int>(SystemIcon::Folder)};
  const std::wstring ext = Extension(BaseName(name));
  if (ext.empty()) return {L"File", static_cast<int>(SystemIcon::File)};
  for (const auto& t : kTypes) {
    if (ext == t.ext) return {t.type_name, static_cast<int>(t.icon)};
  }
  return {ToUpper(ext) + L" File", static_cast<int>(SystemIcon::File)};
}

// Finds where the program ends and leaves `rest` at the first character after it; what follows,
// trimmed, is the arguments. An empty target gives two empty strings.
CommandLine SplitCommandLine(std::wstring_view target) {
  target = TrimSpaces(target);
  CommandLine out;
  std::size_t rest = 0;
  if (!target.empty() && target.front() == L'"') {
    const std::size_t close = target.find(L'"', 1);
    // Without a closing quote everything after the opening one is the program and no arguments
    // remain. Otherwise close - 1 is the length between the quotes, as the text starts at index 1.
    out.program = std::wstring(target.substr(1, close == target.npos ? target.npos : close - 1));
    rest = close == target.npos ? target.size() : close + 1;
  } else {
    const std::size_t space = target.find_first_of(L" \t");
    // When there is no space, npos as the length takes the whole target.
    out.program = std::wstring(target.substr(0, space));
    rest = space == target.npos ? target.size() : space;
  }
  out.arguments = std::wstring(TrimSpaces(target.substr(rest)));
  return out;
}

// Reads the digits, requires '#', then cuts the rest to the count: "5#\abcdef" gives "\abcd", and
// "99#\abc" gives "\abc". The count is in characters of the decoded text, not in bytes of the
// file.
std::optional<std::wstring> ParseShortcut(std::string_view content) {
  const std::wstring text = DecodeShortcutText(content);
  std::size_t i = 0;
  std::uint64_t count = 0;
  constexpr std::uint64_t kSaturated = 1ULL << 40;  // far beyond any shortcut file
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
    // Capping after each digit keeps the sum in range: ten times 2^40 plus 9 fits easily in 64
    // bits, so a long run of digits cannot wrap round to a small count.
    count = std::min(kSaturated, count * 10 + static_cast<std::uint64_t>(text[i] - L'0'));
    ++i;
  }
  // Refuses text with no leading digits, or with digits that are not followed by '#'. The length
  // is tested before text[i] is read.
  if (i == 0 || i >= text.size() || text[i] != L'#') return std::nullopt;
  const std::wstring_view stored = std::wstring_view(text).substr(i + 1);
  // The count says how much of the rest is the target; a count beyond the
  // data only gets the data.
  const std::wstring target(
      stored.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(count, stored.size()))));
  // A count of 0 or a target of only spaces names nothing to open, so the file is not taken for a
  // shortcut.
  if (TrimSpaces(target).empty()) return std::nullopt;
  return target;
}

// Starts from a copy of the defaults, then writes the caller's entries over them. An entry with an
// empty path therefore switches that folder off, as GetSpecialFolderPath treats it like an unknown
// id.
Shell::Shell(FileSystem& fs, const SpecialFolderTable& folders)
    : fs_(fs), folders_(DefaultSpecialFolders()), launcher_(LaunchOpener) {
  for (const auto& [id, path] : folders) folders_[id] = path;
}

std::optional<ShellFileInfo> Shell::GetFileInfo(std::wstring_view path) {
  const auto data = fs_.GetFileData(path);
  if (!data) return std::nullopt;
  // The type comes from the name the lookup returned, not from the path as the caller typed it.
  return FileInfoForName(data->cFileName, data->IsDirectory());
}

std::optional<std::wstring> Shell::GetSpecialFolderPath(int csidl) const {
  const auto it = folders_.find(csidl);
  if (it == folders_.end() || it->second.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  return it->second;
}

std::optional<std::wstring> Shell::GetShortcutTarget(std::wstring_view path,
                                                     std::size_t max_chars) {
  const auto data = fs_.GetFileData(path);
  if (!data) return std::nullopt;
  // The size is checked before reading, so a large file renamed to .lnk is turned away instead of
  // being cut short and parsed.
  if (data->IsDirectory() || data->FileSize() > kMaxShortcutBytes) {
    SetLastError(ERROR_INVALID_DATA);
    return std::nullopt;
  }
  const auto bytes = fs_.ReadFile(path, kMaxShortcutBytes);
  if (!bytes) return std::nullopt;
  auto target =
      ParseShortcut(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!target) {
    SetLastError(ERROR_INVALID_DATA);
    return std::nullopt;
  }
  // A target that is too long is cut without an error, so a result of exactly max_chars characters
  // may be incomplete.
  if (target->size() > max_chars) target->resize(max_chars);
  return target;
}

// Returns a copy, so the caller can walk the list while other threads add requests.
std::vector<ShellExecuteInfo> Shell::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void Shell::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

// An empty launcher is allowed: HandToDesktop tests for it and reports a failure instead of
// calling it.
void Shell::SetLauncher(Launcher launcher) { launcher_ = std::move(launcher); }

bool Shell::DesktopAvailable() {
  const auto set = [](const char* name) {
    // A display variable that is set but empty counts as unset. KORVANE_NO_LAUNCH below is
    // different: its presence alone, even with an empty value, turns launching off.
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
  };
  return (set("DISPLAY") || set("WAYLAND_DISPLAY")) && std::getenv("KORVANE_NO_LAUNCH") == nullptr;
}

OpenResult Shell::ShellExecuteEx(const ShellExecuteInfo& info) {
  {
    // The lock ends with this block. The default launcher can wait a full second for a verdict,
    // and Requests() should not be blocked that long.
    std::lock_guard lock(mutex_);
    requests_.push_back(info);
  }
  const std::wstring verb = ToLower(TrimSpaces(info.verb));
  // Exploring goes straight to the path and ignores the parameters; no program or shortcut
  // handling applies.
  if (verb == L"explore") return OpenDeviceTarget(Unquote(info.file), true);
  if (!verb.empty() && verb != L"open") {
    return Failure(ERROR_NOT_SUPPORTED, L"The verb \"" + info.verb + L"\" is not supported.");
  }
  return OpenProgram(Unquote(info.file), std::wstring(TrimSpaces(info.parameters)), 0);
}

// Tries the cases in order: the two browsers by name, then programs, shortcuts and control panels
// by extension, and whatever is left as a document or folder. It calls itself for shortcut
// targets, with depth counting the hops.
OpenResult Shell::OpenProgram(std::wstring_view file, std::wstring_view parameters, int depth) {
  if (file.empty()) return Failure(ERROR_FILE_NOT_FOUND, L"No file to open.");
  const std::wstring name = BaseName(file);
  // A bare program name is looked for where the handheld keeps its programs.
  const std::wstring path =
      file.find(L'\\') == file.npos ? L"\\Windows\\" + std::wstring(file) : std::wstring(file);
  const std::wstring ext = Extension(name);
  const std::wstring command = CommandText(path, parameters);

  if (EqualsNoCase(name, L"iexplore.exe")) {
    const std::wstring target = Unquote(parameters);
    if (target.empty()) return RecordedOnly(L"The handheld would run: " + command);
    // A URL travels in the host path field. The path type keeps its text as given, so
    // host.string() yields the same URL for xdg-open.
    if (IsUrl(target)) return HandToDesktop(WideToUtf8(target), target);
    return OpenDeviceTarget(target, false);
  }
  if (EqualsNoCase(name, L"fexplore.exe")) {
    const std::wstring target = Unquote(parameters);
    // Without a folder argument the explorer opens the root of the device.
    return OpenDeviceTarget(target.empty() ? L"\\" : target, true);
  }
  if (ext == L"exe" || ext == L"com") {
    // The listed programs count as present by name alone, so only others are looked up in the file
    // system.
    const bool known = InList(name, kSystemPrograms);
    if (!known && fs_.GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) {
      return Failure(GetLastError(), L"Cannot find " + path + L".");
    }
    return RecordedOnly(L"The handheld would run: " + command);
  }
  if (ext == L"lnk") {
    // Asks for more than the default 259 characters so that a long target keeps its arguments.
    const auto target = GetShortcutTarget(path, 1024);
    if (!target) return Failure(GetLastError(), path + L" is not a shortcut.");
    if (depth >= kMaxShortcutHops) return RecordedOnly(L"The handheld would run: " + *target);
    // An unquoted target naming an existing file is that file, spaces and all.
    const std::wstring whole(TrimSpaces(*target));
    // This must be tried before splitting: "\My Documents\a b.txt" would otherwise be cut at its
    // first space and "\My" opened as the program.
    if (!whole.starts_with(L'"') && fs_.GetFileAttributes(whole) != INVALID_FILE_ATTRIBUTES) {
      return OpenProgram(whole, L"", depth + 1);
    }
    const CommandLine line = SplitCommandLine(*target);
    return OpenProgram(line.program, line.arguments, depth + 1);
  }
  if (ext == L"cpl") {
    if (fs_.GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) {
      return Failure(GetLastError(), L"Cannot find " + path + L".");
    }
    return RecordedOnly(L"The handheld would run: " + command);
  }
  return OpenDeviceTarget(path, false);
}

// Checks the path's form first and its existence second, so a malformed path and a missing file
// give different errors. Only then is the path normalized and mapped to the host.
OpenResult Shell::OpenDeviceTarget(std::wstring_view path, bool explore) {
  DWORD error = ERROR_SUCCESS;
  const auto parts = SplitDevicePath(path, false, &error);
  if (!parts) return Failure(error, L"The path " + std::wstring(path) + L" is not valid.");
  const auto data = fs_.GetFileData(path);
  if (!data) return Failure(GetLastError(), L"Cannot find " + std::wstring(path) + L".");
  std::wstring target = NormalizeDevicePath(path);
  if (explore && !data->IsDirectory()) {
    // The explorer shows a file in its folder.
    const std::size_t slash = target.rfind(L'\\');
    // For "\a.txt" the last separator is at 0 and the parent is the root, which must keep its
    // backslash; "\My Documents\a.txt" gives "\My Documents".
    target = slash == 0 ? L"\\" : target.substr(0, slash);
  }
  // Applies to files that are about to be opened. Folders pass whatever their name, and so does
  // exploring, since the target is then the file's folder.
  if (!data->IsDirectory() && !explore && InList(Extension(target), kNeverToDesktop)) {
    return Failure(ERROR_ACCESS_DENIED,
                   L"The handheld would open " + target + L"; it is not handed to the desktop.");
  }
  const auto host = fs_.HostPath(target);
  if (!host) return Failure(GetLastError(), L"Cannot find " + target + L".");
  return HandToDesktop(*host, target);
}

// Fills in host_target on every way out, so a caller can see what would have been opened even
// without a desktop.
OpenResult Shell::HandToDesktop(const std::filesystem::path& host, const std::wstring& what) {
  OpenResult r;
  r.host_target = host;
  if (!DesktopAvailable()) {
    r.outcome = OpenOutcome::RecordedOnly;
    r.message = L"No desktop to open " + what + L" with.";
    return r;
  }
  // Cleared so that an error found after the launcher returns is its own. If it fails and sets
  // none, ERROR_NO_ASSOCIATION is used instead.
  SetLastError(ERROR_SUCCESS);
  if (!launcher_ || !launcher_({"xdg-open", host.string()})) {
    const DWORD error = GetLastError();
    r = Failure(error == ERROR_SUCCESS ? ERROR_NO_ASSOCIATION : error,
                L"The desktop could not open " + what + L".");
    // Failure() returned a new result, so the host path has to be stored again.
    r.host_target = host;
    return r;
  }
  r.outcome = OpenOutcome::Launched;
  r.message = L"Opened " + what + L" on the desktop.";
  return r;
}

}  // namespace ce
