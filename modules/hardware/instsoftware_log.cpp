/*
 * Reads a program's uninstall log and derives three results from its text: a disk size, flat
 * entries for a report and a tree for display. ReadUninstallLogText supplies the text for the size
 * and the entries. The size goes through InstalledFileScanPaths, which tests line after line for
 * "0", while ParseUninstallRecords cuts the text into records of two or three lines, chosen by the
 * code line. Those records feed both UninstallEntriesOf and BuildUninstallTree, which map the same
 * codes to types and to groups. The functions share no state and hand results on by value.
 */
#include "modules/hardware/instsoftware_log.h"

#include <algorithm>

#include "common/format_helpers.h"
#include "common/message_box.h"
#include "platform/filesystem.h"
#include "platform/format.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace korvane {
namespace {

// More than any installer writes; a larger log is treated as one the
// device had no memory to read.
constexpr std::uint64_t kMaxLogBytes = 16u << 20;
// The CR belongs to the set because lines are split at the LF alone; without it a code line would
// read "0\r" and match no code.
constexpr const wchar_t* kWhiteSpace = L" \t\r\n\v\f";
constexpr const wchar_t* kErrorCaption = L"Error";

constexpr const wchar_t* kFilesGroup = L"Files";
constexpr const wchar_t* kSharedFilesGroup = L"Shared Files";
constexpr const wchar_t* kDirectoriesGroup = L"Directories";
constexpr const wchar_t* kSelfRegisterGroup = L"DLL Self-Register";
constexpr const wchar_t* kRegistryGroup = L"Registry";

// Codes are compared as text, not as numbers, so "00" is a different code from "0".
bool IsCode(const std::wstring& code, const wchar_t* expected) {
  return ce::EqualsNoCase(code, expected);
}
bool IsFileCode(const std::wstring& code) { return IsCode(code, L"0") || IsCode(code, L"1"); }
bool IsRegistryCode(const std::wstring& code) { return IsCode(code, L"4") || IsCode(code, L"7"); }

bool EndsWith(std::wstring_view text, wchar_t ch) { return !text.empty() && text.back() == ch; }

bool EndsWithDll(std::wstring_view name) {
  constexpr std::wstring_view kDll = L".dll";
  // The length test comes first because the subtraction is unsigned and would wrap for a name
  // shorter than four characters.
  return name.size() >= kDll.size() &&
         ce::EqualsNoCase(name.substr(name.size() - kDll.size()), kDll);
}

// Folder and name as one path; no second separator after a folder that
// ends in one.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  return folder + (EndsWith(folder, L'\\') ? L"" : L"\\") + name;
}

// The lines of `text` that end in a LF, trimmed.
std::vector<std::wstring> TerminatedLines(std::wstring_view text) {
  // Blank lines stay in the result as empty strings, so a line keeps its position relative to its
  // neighbours. Text after the last LF is dropped.
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find(L'\n'); end != std::wstring_view::npos;
       end = text.find(L'\n', start)) {
    lines.push_back(TrimLogLine(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

int LeafImage(ce::Shell* shell, const std::wstring& path) {
  // Without a shell the tree can still be built; its leaves then get the same image as a failed
  // lookup.
  if (!shell) return kUninstallFallbackImage;
  const auto info = shell->GetFileInfo(path);
  return info ? info->icon_index : kUninstallFallbackImage;
}

UninstallTreeNode Node(UninstallTreeNode::Kind kind, std::wstring text,
                       int image = kUninstallNodeImage, int extraIcon = -1) {
  UninstallTreeNode node;
  node.kind = kind;
  node.text = std::move(text);
  node.image = image;
  node.extraIcon = extraIcon;
  return node;
}

// The child of `parent` with `text` and `kind`, appended on first need.
UninstallTreeNode& ChildNode(UninstallTreeNode& parent, UninstallTreeNode::Kind kind,
                             const wchar_t* text) {
  // The kind is compared as well as the text, so a leaf directly under the root whose text happens
  // to be "Registry" is not taken for the group. The returned reference points into
  // parent.children and holds only until that vector grows again, so callers use it at once.
  for (UninstallTreeNode& child : parent.children)
    if (child.kind == kind && child.text == text) return child;
  parent.children.push_back(Node(kind, text));
  return parent.children.back();
}

void SortChildren(UninstallTreeNode& node) {
  // A stable sort keeps texts that differ only in case in the order of the log.
  std::stable_sort(node.children.begin(), node.children.end(),
                   [](const UninstallTreeNode& a, const UninstallTreeNode& b) {
                     return ce::CompareNoCase(a.text, b.text) < 0;
                   });
}

// The file leaf's text: the full path, or the folder line alone when the
// name line is blank.
std::wstring FileItemText(const UninstallRecord& r) {
  return r.third.empty() ? r.second : JoinPath(r.second, r.third);
}

UninstallTreeNode FileLeaf(const UninstallRecord& r, ce::Shell* shell) {
  const std::wstring text = FileItemText(r);
  UninstallTreeNode leaf =
      Node(UninstallTreeNode::Leaf, text, LeafImage(shell, text), r.isDll ? kUninstallDllIcon : -1);
  leaf.fileLeaf = true;
  return leaf;
}

UninstallTreeNode PlainLeaf(const std::wstring& text, ce::Shell* shell) {
  return Node(UninstallTreeNode::Leaf, text, LeafImage(shell, text));
}

void AddRegistryLeaf(UninstallTreeNode& root, const UninstallRecord& r, ce::Shell* shell) {
  const RegistryLine line = SplitRegistryLine(r.second);
  // The node shows the key path without its root letter, while the image lookup gets the whole
  // line with "\*.reg" appended. For "l Software\Foo" the text is "Software\Foo" and the lookup
  // name is "l Software\Foo\*.reg".
  UninstallTreeNode leaf = Node(UninstallTreeNode::Leaf, line.keyPath,
                                LeafImage(shell, r.second + L"\\*.reg"), kUninstallRegistryIcon);
  UninstallTreeNode& registry = ChildNode(root, UninstallTreeNode::Group, kRegistryGroup);
  // A key under a root the log does not name sits beside the roots.
  if (line.rootName.empty()) {
    registry.children.push_back(std::move(leaf));
    return;
  }
  // Adding a root node grows registry.children, not root.children, so the reference to the group
  // stays valid here.
  ChildNode(registry, UninstallTreeNode::RegistryRoot, line.rootName.c_str())
      .children.push_back(std::move(leaf));
}

// Groups come into being with their first record, so a log without shared files shows no empty
// group for them. The leaves are appended in log order and sorted later by BuildUninstallTree.
void AddTreeRecord(UninstallTreeNode& root, const UninstallRecord& r, ce::Shell* shell) {
  using K = UninstallTreeNode::Kind;
  if (IsCode(r.code, L"0"))
    ChildNode(root, K::Group, kFilesGroup).children.push_back(FileLeaf(r, shell));
  else if (IsCode(r.code, L"1"))
    ChildNode(root, K::Group, kSharedFilesGroup).children.push_back(FileLeaf(r, shell));
  else if (IsCode(r.code, L"2"))
    ChildNode(root, K::Group, kDirectoriesGroup).children.push_back(PlainLeaf(r.second, shell));
  else if (IsCode(r.code, L"6"))
    ChildNode(root, K::Group, kSelfRegisterGroup).children.push_back(PlainLeaf(r.second, shell));
  else if (IsRegistryCode(r.code))
    AddRegistryLeaf(root, r, shell);
  else
    root.children.push_back(PlainLeaf(r.second, shell));  // a code the installer has no name for
}

}  // namespace

std::wstring UninstallLogPath(const std::wstring& programName) {
  return ce::Format(L"\\Windows\\%s.unload", {programName});
}

UninstallLogText ReadUninstallLogText(ce::FileSystem& fs, const std::wstring& path) {
  UninstallLogText log;
  const auto data = fs.GetFileData(path);
  if (!data || data->IsDirectory()) {
    // For a folder the lookup itself succeeded and left no error to fetch, so a code is supplied
    // here.
    log.error = data ? static_cast<ce::DWORD>(ce::ERROR_ACCESS_DENIED) : ce::GetLastError();
    return log;
  }
  const auto bytes = fs.ReadFile(path, kMaxLogBytes);
  if (!bytes) {
    log.error = ce::GetLastError();
    // Only a lack of memory still counts as opened. The length then comes from the file data
    // fetched above, since no bytes arrived to be counted.
    if (log.error != static_cast<ce::DWORD>(ce::ERROR_NOT_ENOUGH_MEMORY)) return log;
    log.opened = true;
    log.byteLength = data->nFileSizeLow;
    return log;
  }
  log.opened = true;
  log.error = ce::ERROR_SUCCESS;
  log.byteLength = static_cast<std::uint32_t>(bytes->size());
  log.text = ce::Utf16LeToWide(*bytes, false);
  return log;
}

void ShowLogOpenFailure(ce::DWORD error) {
  std::wstring text = ce::SystemMessageText(error);
  // An error without a system text still gets a readable box, for example "Error 5".
  if (text.empty()) text = ce::Format(L"Error %u", {error});
  SuiteMessageBox(text, kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
}

std::wstring TrimLogLine(std::wstring_view line) {
  const std::size_t first = line.find_first_not_of(kWhiteSpace);
  // A line of nothing but white space must return here, because substr throws when its start lies
  // past the end.
  if (first == std::wstring_view::npos) return {};
  const std::size_t last = line.find_last_not_of(kWhiteSpace);
  return std::wstring(line.substr(first, last - first + 1));
}

std::vector<std::wstring> InstalledFileScanPaths(std::wstring_view text) {
  const std::vector<std::wstring> lines = TerminatedLines(text);
  std::vector<std::wstring> paths;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The lines "0", "\Foo", "a.exe" give "\Foo\a.exe". Any other line is passed over singly, so
    // shared files (code "1") add no path.
    if (lines[i] != L"0" || i + 2 >= lines.size()) continue;
    paths.push_back(lines[i + 1] + L"\\" + lines[i + 2]);
    // Together with the loop's own step this moves past the folder and the name, so a file named
    // "0" is not read as the next code.
    i += 2;
  }
  return paths;
}

// On false `size` is left untouched; callers set it to zero beforehand.
bool InstalledFileSize(ce::FileSystem& fs, const std::wstring& path, std::uint32_t& size) {
  const auto data = fs.GetFileData(path);
  if (!data || data->IsDirectory()) return false;
  size = data->nFileSizeLow;
  return true;
}

std::uint32_t MeasureInstalledSize(ce::FileSystem& fs, const std::wstring& programName) {
  const UninstallLogText log = ReadUninstallLogText(fs, UninstallLogPath(programName));
  if (!log.opened) {
    ShowLogOpenFailure(log.error);
    return 0;
  }
  // A log of 200 bytes naming files of 1000 and 3000 bytes measures 4200; a file that is gone adds
  // nothing. A log too large to hold has empty text, so only its own length is returned.
  std::uint32_t sum = 0;
  for (const std::wstring& path : InstalledFileScanPaths(log.text)) {
    std::uint32_t size = 0;
    if (InstalledFileSize(fs, path, size)) sum += size;
  }
  return log.byteLength + sum;
}

std::vector<UninstallRecord> ParseUninstallRecords(std::wstring_view text) {
  constexpr auto npos = std::wstring_view::npos;
  std::vector<UninstallRecord> records;
  std::size_t start = 0;
  // `start` is the first character of a code line on each pass. For "0\n\Foo\na.exe\n2\n\Foo\n"
  // the first pass takes three lines and the second takes two, giving two records.
  while (start < text.size()) {
    const std::size_t codeEnd = text.find(L'\n', start);
    if (codeEnd == npos || codeEnd == start) break;
    UninstallRecord r;
    r.code = TrimLogLine(text.substr(start, codeEnd - start));
    // A blank line (a lone CR) ends the log as an empty one does.
    if (r.code.empty()) break;
    const std::size_t secondEnd = text.find(L'\n', codeEnd + 1);
    if (secondEnd == npos) break;  // a code with nothing after it
    r.second = TrimLogLine(text.substr(codeEnd + 1, secondEnd - codeEnd - 1));
    // `last` is the position of the LF that closes the record: that of the second line, or of the
    // third for file codes. The next record starts one past it.
    std::size_t last = secondEnd;
    if (IsFileCode(r.code)) {
      const std::size_t thirdEnd = text.find(L'\n', secondEnd + 1);
      // The folder is known but the name line has no LF, so the record is kept with an empty third
      // line and marked. Later code must test cutShort before it trusts the code.
      if (thirdEnd == npos) {
        r.cutShort = true;
        records.push_back(std::move(r));
        break;
      }
      r.third = TrimLogLine(text.substr(secondEnd + 1, thirdEnd - secondEnd - 1));
      r.isDll = EndsWithDll(r.third);
      last = thirdEnd;
    }
    records.push_back(std::move(r));
    start = last + 1;
  }
  return records;
}

std::size_t CountedRecords(const std::vector<UninstallRecord>& records) {
  return static_cast<std::size_t>(std::count_if(
      records.begin(), records.end(), [](const UninstallRecord& r) { return !r.cutShort; }));
}

RegistryLine SplitRegistryLine(const std::wstring& line) {
  RegistryLine result;
  // Taking two characters and trimming them makes the blank count: "l Software" yields "l" and
  // matches, while "lmSoftware" yields "lm" and leaves the root name empty.
  const std::wstring letter = TrimLogLine(std::wstring_view(line).substr(0, 2));
  if (ce::EqualsNoCase(letter, L"c"))
    result.rootName = L"HKEY_CURRENT_USER";
  else if (ce::EqualsNoCase(letter, L"l"))
    result.rootName = L"HKEY_LOCAL_MACHINE";
  else if (ce::EqualsNoCase(letter, L"r"))
    result.rootName = L"HKEY_CLASSES_ROOT";
  // A line of one or two characters has no key path, and substr(2) would throw on a single
  // character.
  if (line.size() > 2) result.keyPath = line.substr(2);
  return result;
}

const wchar_t* UninstallTypeWord(UninstallEntryType type) {
  switch (type) {
    case UninstallEntryType::File:
      return L"File";
    case UninstallEntryType::SharedFile:
      return L"Shared File";
    case UninstallEntryType::Directory:
      return L"Directory";
    case UninstallEntryType::SelfRegisterDll:
      return L"Self-Register DLL";
    case UninstallEntryType::Registry:
      return L"Registry";
    case UninstallEntryType::Other:
      break;
  }
  return L"";
}

// Gives one entry for each record, in log order, including a cut-short one that the tree leaves
// out. A record without a file name shows its second line as the name and has no location.
std::vector<UninstallEntry> UninstallEntriesOf(ce::FileSystem& fs,
                                               const std::vector<UninstallRecord>& records) {
  std::vector<UninstallEntry> entries;
  for (const UninstallRecord& r : records) {
    UninstallEntry e;
    if (!r.third.empty()) {
      e.name = r.third;
      e.location = r.second;
    } else {
      e.name = r.second;
    }
    // A record cut short is listed as it stands, without a kind.
    if (!r.cutShort) {
      if (IsCode(r.code, L"0")) {
        e.type = UninstallEntryType::File;
        std::uint32_t size = 0;
        // Only code "0" gets a size. The text stays empty when the file no longer exists, which
        // keeps it apart from a file of zero bytes.
        if (InstalledFileSize(fs, JoinPath(e.location, e.name), size)) e.size = FormatSize(size, 1);
      } else if (IsCode(r.code, L"1")) {
        e.type = UninstallEntryType::SharedFile;
      } else if (IsCode(r.code, L"2")) {
        e.type = UninstallEntryType::Directory;
      } else if (IsCode(r.code, L"6")) {
        e.type = UninstallEntryType::SelfRegisterDll;
      } else if (IsRegistryCode(r.code)) {
        const RegistryLine line = SplitRegistryLine(r.second);
        e.type = UninstallEntryType::Registry;
        // Replaces the raw line set above: "c Software\Foo" becomes the name "Software\Foo" with
        // the location "HKEY_CURRENT_USER".
        e.name = line.keyPath;
        e.location = line.rootName;
      }
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<UninstallEntry> ReadUninstallEntries(ce::FileSystem& fs, const std::wstring& path) {
  const UninstallLogText log = ReadUninstallLogText(fs, path);
  if (!log.opened) {
    ShowLogOpenFailure(log.error);
    return {};
  }
  return UninstallEntriesOf(fs, ParseUninstallRecords(log.text));
}

// Looks at direct children only and compares with regard to case, returning the first match of
// whatever kind. The pointer refers into `children` and is no longer valid once that vector
// changes.
const UninstallTreeNode* UninstallTreeNode::Child(std::wstring_view childText) const {
  for (const UninstallTreeNode& child : children)
    if (child.text == childText) return &child;
  return nullptr;
}

UninstallTree BuildUninstallTree(const std::wstring& programName,
                                 const std::vector<UninstallRecord>& records, ce::Shell* shell) {
  UninstallTree tree;
  tree.root =
      Node(UninstallTreeNode::Root, programName, kUninstallNodeImage, kUninstallProgramIcon);
  for (const UninstallRecord& r : records) {
    // Matches CountedRecords, which leaves out the cut-short record too, so the count equals the
    // number of leaves in the tree.
    if (r.cutShort) break;
    AddTreeRecord(tree.root, r, shell);
  }
  tree.count = CountedRecords(records);
  // Sorting waits until all records are in. The root's own children are not sorted, so groups keep
  // the order of first appearance; within "Registry", root nodes and keys without a known root are
  // sorted together by text.
  for (UninstallTreeNode& group : tree.root.children) {
    if (group.kind != UninstallTreeNode::Group) continue;
    SortChildren(group);
    for (UninstallTreeNode& registryRoot : group.children)
      if (registryRoot.kind == UninstallTreeNode::RegistryRoot) SortChildren(registryRoot);
  }
  return tree;
}

}  // namespace korvane
