/*
 * Turns the text of a list row into a path that can be opened. A program row passes through
 * ShortcutTarget, then WithoutArguments, then an existence test with a second try under \Windows;
 * a folder row is matched by name against three shell folders. Nothing is kept between calls, and
 * both entry points accept a null shell.
 */
#include "modules/system/sysinfo_program.h"

#include "modules/system/sysinfo_records.h"
#include "platform/file_attributes.h"
#include "platform/filesystem.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace korvane {
namespace {

constexpr std::size_t kShortcutTargetChars = 511;

// Without a file system nothing exists, so ResolveRowProgram then reports every non-empty path as
// missing.
bool Exists(ce::FileSystem* fs, const std::wstring& path) {
  return fs && fs->GetFileAttributes(path) != ce::INVALID_FILE_ATTRIBUTES;
}

void EraseAll(std::wstring& text, std::wstring_view what) {
  for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at))
    text.erase(at, what.size());
}

std::wstring ShortcutTarget(const std::wstring& value, ce::Shell* shell) {
  if (!shell || ce::ToLower(value).find(L".lnk") == std::wstring::npos) return value;
  auto target = shell->GetShortcutTarget(value, kShortcutTargetChars);
  if (!target) return value;
  EraseAll(*target, L"\"");
  EraseAll(*target, L"\r\n");
  return TrimTrailingSpace(std::move(*target));
}

std::wstring WithoutArguments(std::wstring text) {
  // The last ".exe" is located in a lowercased copy and its position used on the original. In
  // "a.exe /b" it is at 1 and the slash at 6; erasing from 5 takes the space too and leaves
  // "a.exe".
  const std::size_t exe = ce::ToLower(text).rfind(L".exe");
  if (exe == std::wstring::npos || exe < 1) return text;
  const std::size_t slash = text.find(L'/', exe + 4);
  if (slash != std::wstring::npos) text.erase(slash - 1);
  return TrimTrailingSpace(std::move(text));
}

}  // namespace

ResolvedProgram ResolveRowProgram(const std::wstring& value, ce::FileSystem* fs, ce::Shell* shell) {
  ResolvedProgram result;
  result.path = WithoutArguments(ShortcutTarget(value, shell));
  // An empty path returns with missing still false, which keeps "nothing named" apart from "named
  // but not found".
  if (result.path.empty() || Exists(fs, result.path)) return result;
  const std::wstring underWindows =
      (result.path.starts_with(L'\\') ? L"\\Windows" : L"\\Windows\\") + result.path;
  if (Exists(fs, underWindows)) {
    result.path = underWindows;
  } else {
    result.path.clear();
    result.missing = true;
  }
  return result;
}

std::wstring SystemFolderPath(const std::wstring& name, const std::wstring& value,
                              const ce::Shell* shell) {
  const std::pair<const wchar_t*, int> kShellFolders[] = {
      {L"Desktop", ce::CSIDL_DESKTOP},
      {L"Application Data", ce::CSIDL_APPDATA},
      {L"Fonts", ce::CSIDL_FONTS},
  };
  for (const auto& [folder, csidl] : kShellFolders) {
    if (!ce::EqualsNoCase(name, folder)) continue;
    if (!shell) return {};
    return shell->GetSpecialFolderPath(csidl).value_or(L"");
  }
  return value;
}

}  // namespace korvane
