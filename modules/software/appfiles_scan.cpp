#include "modules/software/appfiles_scan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "common/format_helpers.h"
#include "common/module_ids.h"
#include "common/settings_store.h"
#include "platform/device_image.h"
#include "platform/file_attributes.h"
#include "platform/file_walker.h"
#include "platform/format.h"
#include "platform/ordered_work.h"
#include "platform/text.h"
#include "platform/version_info.h"
#include "report/report_writer.h"

namespace korvane {
namespace {

constexpr const wchar_t* kProgramPattern = L"*.exe";
constexpr const wchar_t* kAllPattern = L"*.*";
constexpr const wchar_t* kFallbackIconPath = L"\\Windows\\device.exe";
constexpr int kFallbackIcon = 2;
// Programs read on the walk's own thread before the workers start: a
// handheld with fewer is read sooner than threads to read it are started.
constexpr std::size_t kProgramsBeforeWorkers = 64;

void DebugLine(const char* text) {
  if (std::getenv("KORVANE_DEBUG")) std::fputs(text, stderr);
}

bool IsRomEntry(ce::DWORD attributes) {
  return (attributes & (ce::FILE_ATTRIBUTE_INROM | ce::FILE_ATTRIBUTE_ROMMODULE)) != 0;
}

void Trim(std::wstring& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && std::iswspace(static_cast<wint_t>(text[first]))) ++first;
  while (last > first && std::iswspace(static_cast<wint_t>(text[last - 1]))) --last;
  if (first == 0 && last == text.size()) return;
  text = text.substr(first, last - first);
}

// The fixed spelling of a version string's key, or nothing.
const std::wstring* FixedName(const std::wstring& key) {
  for (const std::wstring& name : AppFileVersionNames())
    if (ce::EqualsNoCase(name, key)) return &name;
  return nullptr;
}

using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

void SetPair(Pairs& pairs, const std::wstring& name, std::wstring value) {
  for (auto& pair : pairs) {
    if (pair.first == name) {
      pair.second = std::move(value);
      return;
    }
  }
  if (pairs.empty()) pairs.reserve(AppFileVersionNames().size());
  pairs.emplace_back(name, std::move(value));
}

// ---- The version block ----

std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

std::uint16_t Word(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// One entry: its key, where its value and children start and where it ends.
struct BlockEntry {
  std::wstring key;
  std::size_t value = 0;     // offset of the value
  std::size_t children = 0;  // offset of the first child, before alignment of the value
  std::size_t end = 0;       // offset past the entry
  std::uint16_t valueLength = 0;
};

// The entry at `at`, inside [at, limit); nothing at a zero or overlong length.
std::optional<BlockEntry> ReadEntry(std::span<const std::uint8_t> b, std::size_t at,
                                    std::size_t limit) {
  if (at + 6 > limit) return std::nullopt;
  const std::uint16_t length = Word(b, at);
  if (length < 6 || at + length > limit) return std::nullopt;
  BlockEntry e;
  e.end = at + length;
  e.valueLength = Word(b, at + 2);
  std::size_t p = at + 6;
  for (; p + 1 < e.end; p += 2) {
    const wchar_t c = Word(b, p);
    if (c == 0) break;
    e.key += c;
  }
  e.value = std::min(Align4(p + 2), e.end);
  e.children = e.value;
  return e;
}

// The children of an entry from `from` to its end, in order.
template <class Fn>
void ForEachChild(std::span<const std::uint8_t> b, std::size_t from, std::size_t end, Fn&& fn) {
  for (std::size_t at = Align4(from); at < end;) {
    const auto child = ReadEntry(b, at, end);
    if (!child) return;
    fn(*child);
    at += Align4(child->end - at);
  }
}

std::wstring StringValue(std::span<const std::uint8_t> b, const BlockEntry& e) {
  std::wstring text;
  for (std::size_t i = 0, p = e.value; i < e.valueLength && p + 1 < e.end; ++i, p += 2) {
    const wchar_t c = Word(b, p);
    if (c == 0) break;
    text += c;
  }
  return text;
}

// ---- The report ----

std::wstring Esc(std::wstring text, int format) {
  if (format == kReportXml)
    EscapeXml(text);
  else
    EscapeHtml(text);
  return text;
}

const wchar_t* Sep(const std::wstring& folder) {
  return !folder.empty() && folder.back() == L'\\' ? L"" : L"\\";
}

void PutEscaped(ReportSink& out, std::wstring_view value, int format) {
  if (format == kReportXml)
    PutEscapedXml(out, value);
  else
    PutEscapedHtml(out, value);
}

// The program's folder, "\" unless the folder ends with one, and its name,
// escaped for `format`.
void PutProgramPath(const AppFilesTree& tree, int node, const AppFileRecord& record, int format,
                    ReportSink& out) {
  const std::wstring& folder = tree.FolderText(record.folder);
  PutEscaped(out, folder, format);
  out.Put(Sep(folder));
  PutEscaped(out, tree.Node(node).text, format);
}

// A program's block (reports of large trees build no temporary per
// string); nothing for a program without a record.
void PutHtmlProgram(const AppFilesTree& tree, int node, ReportSink& out) {
  const AppFileRecord* record = tree.RecordOf(node);
  if (!record) return;
  out.Put(L"\r\n<tr><td>FileName</td><td>");
  PutProgramPath(tree, node, *record, kReportHtml, out);
  out.Put(L"</td></tr>");
  for (const auto& [name, value] : record->pairs) {
    out.Put(L"\r\n<tr><td>");
    out.Put(name);
    out.Put(L"</td><td>");
    PutEscapedHtml(out, value);
    out.Put(L"</td></tr>");
  }
}

void PutXmlProgram(const AppFilesTree& tree, int node, ReportSink& out) {
  const AppFileRecord* record = tree.RecordOf(node);
  if (!record) return;
  out.Put(L"\r\n<item name=\"");
  PutProgramPath(tree, node, *record, kReportXml, out);
  for (const auto& [name, value] : record->pairs) {
    out.Put(L"\" ");
    out.Put(name);
    out.Put(L"=\"");
    PutEscapedXml(out, value);
  }
  out.Put(L"\"/>");
}

constexpr const wchar_t* kBlankRow = L"\r\n<tr><td colspan=\"2\">&nbsp;</td></tr>";

// The report's body as steps, so that long stretches of it can be made on
// several threads: fixed markup, a company's heading, or a program.
struct ReportStep {
  enum Kind : unsigned char { kMarkup, kCompany, kProgram };
  Kind kind = kMarkup;
  int node = -1;
  const wchar_t* markup = nullptr;
};
using ReportSteps = std::vector<ReportStep>;

// The programs of a group or company that have a record, with `between`
// (when given) between two of them.
void AddProgramSteps(const AppFilesTree& tree, int parent, const wchar_t* between,
                     ReportSteps& steps) {
  bool first = true;
  for (int child : tree.Node(parent).children) {
    if (!tree.RecordOf(child)) continue;
    if (!first && between) steps.push_back({ReportStep::kMarkup, -1, between});
    first = false;
    steps.push_back({ReportStep::kProgram, child, nullptr});
  }
}

ReportSteps HtmlSteps(const AppFilesTree& tree) {
  ReportSteps steps;
  for (int company : tree.Node(AppFilesTree::kRecognized).children) {
    steps.push_back({ReportStep::kCompany, company, nullptr});
    AddProgramSteps(tree, company, kBlankRow, steps);
  }
  steps.push_back({ReportStep::kMarkup, -1, kBlankRow});
  if (!tree.Node(AppFilesTree::kUnrecognized).children.empty()) {
    steps.push_back({ReportStep::kMarkup, -1,
                     L"\r\n<tr><td colspan=\"2\"><b>UnRegconsized software</b></td></tr>"});
    AddProgramSteps(tree, AppFilesTree::kUnrecognized, kBlankRow, steps);
  }
  return steps;
}

ReportSteps XmlSteps(const AppFilesTree& tree) {
  constexpr const wchar_t* kRowEnd = L"\r\n</row>";
  ReportSteps steps;
  for (int company : tree.Node(AppFilesTree::kRecognized).children) {
    steps.push_back({ReportStep::kCompany, company, nullptr});
    AddProgramSteps(tree, company, nullptr, steps);
    steps.push_back({ReportStep::kMarkup, -1, kRowEnd});
  }
  if (!tree.Node(AppFilesTree::kUnrecognized).children.empty()) {
    steps.push_back({ReportStep::kMarkup, -1, L"\r\n<row companyname=\"UnRegconsized\">"});
    AddProgramSteps(tree, AppFilesTree::kUnrecognized, nullptr, steps);
    steps.push_back({ReportStep::kMarkup, -1, kRowEnd});
  }
  return steps;
}

void PutStep(const AppFilesTree& tree, const ReportStep& step, int format, ReportSink& out) {
  const bool xml = format == kReportXml;
  switch (step.kind) {
    case ReportStep::kMarkup:
      out.Put(step.markup);
      return;
    case ReportStep::kCompany:
      out.Put(xml ? L"\r\n<row companyname=\""
                  : L"\r\n<tr><td colspan=\"2\" bgColor=\"#ffffcc\"><b><i>");
      PutEscaped(out, tree.Node(step.node).text, format);
      out.Put(xml ? L"\">" : L"</i></b></td></tr>");
      return;
    case ReportStep::kProgram:
      if (xml)
        PutXmlProgram(tree, step.node, out);
      else
        PutHtmlProgram(tree, step.node, out);
      return;
  }
}

// Steps a stretch made on one thread takes: enough that handing it over
// costs little beside it.
constexpr std::size_t kStepsPerStretch = 2048;

void PutSteps(const AppFilesTree& tree, const ReportSteps& steps, int format, ReportSink& out) {
  const std::size_t stretches = (steps.size() + kStepsPerStretch - 1) / kStepsPerStretch;
  PutStretches(out, stretches, [&](std::size_t index, ReportSink& part) {
    const std::size_t first = index * kStepsPerStretch;
    const std::size_t last = std::min(steps.size(), first + kStepsPerStretch);
    for (std::size_t i = first; i < last; ++i) PutStep(tree, steps[i], format, part);
  });
}

// About what the report of `tree` holds, so that its text is allocated
// once: a large tree's report is tens of megabytes.
std::size_t ReportSizeHint(const AppFilesTree& tree) {
  constexpr std::size_t kMarkupPerString = 16, kMarkupPerProgram = 64;
  std::size_t size = 0;
  for (std::size_t node = 0; node < tree.NodeCount(); ++node) {
    const int id = static_cast<int>(node);
    const AppFileRecord* record = tree.RecordOf(id);
    if (!record) continue;
    size += kMarkupPerProgram + tree.FolderText(record->folder).size() + tree.Node(id).text.size();
    for (const auto& [name, value] : record->pairs)
      size += kMarkupPerString + name.size() + value.size();
  }
  return size + size / 8;  // room for escapes
}

void PutHtmlReport(const AppFilesTree& tree, const std::wstring& title, ReportSink& out) {
  std::wstring device = DeviceName(), pageTitle = title;
  EscapeHtmlEntities(device);
  EscapeHtmlEntities(pageTitle);
  out.Put(L"<html>\r\n<head>\r\n<title>" + device + L" - " + pageTitle +
          L"</title>\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n"
          L"<font face=\"Tahoma\" size=\"1\">\r\n");
  out.Put(L"<h3>" + Esc(DeviceName(), kReportHtml) + L" - " + Esc(title, kReportHtml) +
          L"</h3>\r\n<table width=\"100%\" bordercolor=\"#003399\" cellspacing=\"0\" "
          L"cellpadding=\"2\" border=\"1\">\r\n<tr><td colspan=\"2\"><b>Recognized "
          L"Software</b></td></tr>");
  PutSteps(tree, HtmlSteps(tree), kReportHtml, out);
  out.Put(L"\r\n</table>\r\n</font>\r\n</body>\r\n</html>");
}

void PutXmlReport(const AppFilesTree& tree, ReportSink& out) {
  std::wstring header;
  XmlHeader(header);
  out.Put(header);
  PutSteps(tree, XmlSteps(tree), kReportXml, out);
  std::wstring footer;
  XmlFooter(footer);
  out.Put(footer);
}

}  // namespace

const std::vector<std::wstring>& AppFileVersionNames() {
  static const std::vector<std::wstring> kNames = {
      L"FileDescription",  L"FileVersion", L"InternalName",  L"LegalCopyright",
      L"OriginalFilename", L"ProductName", L"ProductVersion"};
  return kNames;
}

std::vector<VersionBlockEvent> WalkVersionBlock(std::span<const std::uint8_t> block) {
  std::vector<VersionBlockEvent> events;
  const auto root = ReadEntry(block, 0, block.size());
  if (!root) return events;
  // The root's value (the fixed information) is skipped by its length.
  const std::size_t first = std::min(root->value + Align4(root->valueLength), root->end);
  ForEachChild(block, first, root->end, [&](const BlockEntry& child) {
    if (child.key == L"StringFileInfo") {
      ForEachChild(block, child.children, child.end, [&](const BlockEntry& table) {
        ForEachChild(block, table.children, table.end, [&](const BlockEntry& string) {
          if (string.valueLength == 0) return;
          const bool company = ce::EqualsNoCase(string.key, L"CompanyName");
          events.push_back({false, string.key, StringValue(block, string), company,
                            company ? nullptr : FixedName(string.key)});
        });
      });
    }
    events.push_back({true, {}, {}});
  });
  return events;
}

FilingBlock PrepareFiling(std::vector<VersionBlockEvent> events) {
  FilingBlock block;
  bool marked = false;  // the first string other than a company
  for (VersionBlockEvent& event : events) {
    if (event.endOfChild) {
      block.marks += FilingBlock::kEndOfChildMark;
    } else if (event.company) {
      Trim(event.value);
      block.marks += FilingBlock::kCompanyMark;
      block.companies += event.value;
      block.companies += L'\0';
    } else {
      if (event.fixedName) SetPair(block.pairs, *event.fixedName, std::move(event.value));
      if (!std::exchange(marked, true)) block.marks += FilingBlock::kFirstStringMark;
    }
  }
  return block;
}

AppFilesSources DeviceAppFilesSources(ce::DeviceImage& image) {
  AppFilesSources src;
  src.fs = &image.GetFileSystem();
  ce::Shell* shell = &image.GetShell();
  src.fileInfo = [shell](const std::wstring& path) { return shell->GetFileInfo(path); };
  src.entryInfo = ce::FileInfoOfEntry;
  return src;
}

AppFilesTree::AppFilesTree(std::wstring deviceName) : m_strDevice(std::move(deviceName)) {
  const int root = AddNode(AppNodeKind::Root, m_strDevice, -1);
  m_nodes[static_cast<std::size_t>(root)].pageIcon = kPageIconDevice;
  for (const wchar_t* group : {kRecognizedText, kUnrecognizedText}) {
    const int id = AddNode(AppNodeKind::Group, group, root);
    m_nodes[static_cast<std::size_t>(id)].pageIcon = kPageIconFolder;
  }
}

int AppFilesTree::AddNode(AppNodeKind kind, std::wstring text, int parent) {
  AppNode node;
  node.kind = kind;
  node.text = std::move(text);
  node.parent = parent;
  m_nodes.push_back(std::move(node));
  const int id = static_cast<int>(m_nodes.size() - 1);
  if (parent >= 0) m_nodes[static_cast<std::size_t>(parent)].children.push_back(id);
  return id;
}

int AppFilesTree::AddProgramNode(int parent, const std::wstring& name, int icon, int record) {
  const int id = AddNode(AppNodeKind::Program, name, parent);
  m_nodes[static_cast<std::size_t>(id)].image = icon;
  m_nodes[static_cast<std::size_t>(id)].record = record;
  return id;
}

int AppFilesTree::FolderId(const std::wstring& text) {
  const auto [it, added] = m_folderIds.try_emplace(text, static_cast<int>(m_folders.size()));
  if (added) m_folders.push_back(text);
  return it->second;
}

int AppFilesTree::CompanyNode(std::wstring_view company) {
  if (auto it = m_companies.find(company); it != m_companies.end()) return it->second;
  const int id = AddNode(AppNodeKind::Company, std::wstring(company), kRecognized);
  m_nodes[static_cast<std::size_t>(id)].image = kCompanyImage;
  m_nodes[static_cast<std::size_t>(id)].pageIcon = kPageIconFolder;
  m_companies.emplace(company, id);
  return id;
}

void AppFilesTree::FileProgram(const std::wstring& name, const std::wstring& folder, int icon,
                               const std::optional<std::vector<std::uint8_t>>& block,
                               bool versionOnly) {
  if (!block) return FileProgram(name, folder, icon, nullptr, versionOnly);
  std::vector<VersionBlockEvent> events = WalkVersionBlock(*block);
  FileProgram(name, folder, icon, &events, versionOnly);
}

void AppFilesTree::FileProgram(const std::wstring& name, const std::wstring& folder, int icon,
                               std::vector<VersionBlockEvent>* events, bool versionOnly) {
  if (!events) return FileProgramIn(FolderId(folder), name, icon, nullptr, versionOnly);
  FilingBlock block = PrepareFiling(std::move(*events));
  FileProgramIn(FolderId(folder), name, icon, &block, versionOnly);
}

void AppFilesTree::FileProgramIn(int folderId, const std::wstring& name, int icon,
                                 FilingBlock* block, bool versionOnly) {
  if (!block) {
    if (versionOnly) return;
    m_records.push_back({icon, folderId, -1, {}});
    const int node =
        AddProgramNode(kUnrecognized, name, icon, static_cast<int>(m_records.size() - 1));
    m_nodes[static_cast<std::size_t>(node)].green = true;
    ++m_nProgramCount;
    return;
  }
  int record = -1;
  int node = -1;
  const auto attach = [&](int n) {
    node = n;
    m_nodes[static_cast<std::size_t>(n)].record = record;
  };
  std::wstring_view companies = block->companies;
  for (const char mark : block->marks) {
    if (mark == FilingBlock::kEndOfChildMark) {
      if (node < 0) attach(AddProgramNode(kUnrecognized, name, icon, record));
      continue;
    }
    if (mark == FilingBlock::kCompanyMark) {
      const std::wstring_view company = companies.substr(0, companies.find(L'\0'));
      companies.remove_prefix(std::min(companies.size(), company.size() + 1));
      if (company.empty()) {
        attach(AddProgramNode(kUnrecognized, name, icon, record));
        continue;
      }
      const int companyNode = CompanyNode(company);
      attach(AddProgramNode(companyNode, name, icon, record));
      if (record >= 0) m_records[static_cast<std::size_t>(record)].company = companyNode;
      continue;
    }
    // The first string other than a company: the record starts here.
    m_records.push_back({icon, folderId, -1, std::move(block->pairs)});
    record = static_cast<int>(m_records.size() - 1);
    if (node >= 0) m_nodes[static_cast<std::size_t>(node)].record = record;
  }
  // A block without any child still files the program.
  if (node < 0) attach(AddProgramNode(kUnrecognized, name, icon, record));
  ++m_nProgramCount;
}

// The whole file system for one pattern through the shared walker (each
// folder once, regular files only): first the matches of a folder, then its
// sub-folders in listing order.
struct AppFilesTree::Walker {
  AppFilesTree& tree;
  const AppFilesSources& src;
  const AppFilesOptions& options;
  const std::wstring& pattern;
  // Companies' texts of programs filed, each handed to a program still to
  // be read so that a reading thread frees it: freed here, memory the
  // readers allocated waits on their heap's lock.
  std::vector<std::wstring> spent;

  // `folder` as the walk names it ("" for the root).
  std::optional<ce::ShellFileInfo> InfoOf(const std::wstring& folder,
                                          const ce::WIN32_FIND_DATA& entry) const {
    if (src.entryInfo) return src.entryInfo(entry);
    return src.fileInfo(folder + L"\\" + entry.cFileName);
  }

  int IconOf(const std::wstring& folder, const ce::WIN32_FIND_DATA& entry) const {
    const auto valid = [](const std::optional<ce::ShellFileInfo>& info) {
      return info && info->icon_index >= 0 && info->icon_index < ce::SystemSmallIconCount();
    };
    if (!src.fileInfo) return kFallbackIcon;
    if (auto info = InfoOf(folder, entry); valid(info)) return info->icon_index;
    if (auto info = src.fileInfo(kFallbackIconPath); valid(info)) return info->icon_index;
    return kFallbackIcon;
  }

  // A program the walk listed: read on a worker, filed on the walk's thread.
  struct Pending {
    std::shared_ptr<ce::WalkDirectory> folder;  // held open until the file is
    // The walk's path, "" for the root (one text for all of a folder's
    // programs), and the folder list's index of its text.
    std::shared_ptr<const std::wstring> folderPath;
    int folderId = -1;
    ce::WIN32_FIND_DATA entry;
    // The block's strings made ready for filing, when the file has a block.
    std::optional<FilingBlock> block;
    std::wstring spent;  // freed by the reading thread
  };

  // The file's version block, read through the folder the walk listed it
  // in: only as much of the file as holds it.
  static std::optional<std::vector<std::uint8_t>> ReadBlock(Pending& program) {
    const std::unique_ptr<ce::FileReader> file =
        program.folder ? program.folder->OpenFile(program.entry) : nullptr;
    program.folder.reset();
    if (!file) return std::nullopt;
    if (file->Size() > ce::kMaxVersionFileSize) {
      ce::SetLastError(ce::ERROR_NOT_ENOUGH_MEMORY);
      return std::nullopt;
    }
    return ce::VersionBlockOfFile(*file);
  }

  // On a worker: the version block taken out of the file, its strings
  // walked and made ready for filing.
  static void ReadVersionBlock(Pending& program) {
    std::wstring().swap(program.spent);
    const auto block = ReadBlock(program);
    if (!block) return;
    program.block = PrepareFiling(WalkVersionBlock(*block));
  }

  void File(Pending& program) {
    const bool hasBlock = program.block.has_value();
    if (!hasBlock) DebugLine("GetFileVersionInfoSize - size return 0");
    tree.FileProgramIn(program.folderId, program.entry.cFileName,
                       IconOf(*program.folderPath, program.entry),
                       hasBlock ? &*program.block : nullptr, options.versionOnly);
    if (hasBlock) {
      tree.m_nTotal += program.entry.nFileSizeLow;
      spent.push_back(std::move(program.block->companies));
    }
  }

  std::wstring TakeSpent() {
    if (spent.empty()) return {};
    std::wstring text = std::move(spent.back());
    spent.pop_back();
    return text;
  }

  // The walker's root is "", so that every path is folder + "\" + name.
  bool Visit(const ce::WalkFolder& folder, ce::OrderedWork<Pending>& reads) {
    if (folder.error != ce::ERROR_SUCCESS) DebugLine("FindFirstFile returned invalid handle.\r\n");
    std::shared_ptr<const std::wstring> path;
    int folderId = -1;
    reads.Expect(folder.entries.size());
    for (const ce::WIN32_FIND_DATA& entry : folder.entries) {
      // The listing's files all match; a folder that happens to match is
      // searched by the walk, not filed.
      if (entry.IsDirectory()) continue;
      if (options.hideRom && IsRomEntry(entry.dwFileAttributes)) continue;
      if (!path) {
        // Folders are numbered in the order their first program is filed.
        path = std::make_shared<const std::wstring>(folder.path);
        folderId = tree.FolderId(folder.path.empty() ? L"\\" : folder.path);
      }
      reads.Add(Pending{folder.held, path, folderId, entry, std::nullopt, TakeSpent()});
    }
    reads.Flush();
    return true;
  }
};

void AppFilesTree::Search(const AppFilesSources& sources, const AppFilesOptions& options,
                          const std::wstring& pattern) {
  // A name with a folder part of its own would list another folder than
  // the one its rows name.
  if (pattern.find(L'\\') != std::wstring::npos) return;
  Walker walker{*this, sources, options, pattern, {}};
  // Files are read on workers while the walk lists, and filed in its order.
  const unsigned workers = sources.fs->ReadsFromAnyThread() ? ce::DefaultReadWorkers() : 0;
  ce::OrderedWork<Walker::Pending> reads(
      Walker::ReadVersionBlock, [&walker](Walker::Pending& program) { walker.File(program); },
      workers, ce::OrderedWork<Walker::Pending>::kDefaultWindow, kProgramsBeforeWorkers);
  ce::WalkFileSystem(*sources.fs, L"", pattern,
                     [&](const ce::WalkFolder& folder) { return walker.Visit(folder, reads); });
  reads.Finish();
}

void AppFilesTree::SortChildren(int node) {
  auto& children = m_nodes[static_cast<std::size_t>(node)].children;
  std::stable_sort(children.begin(), children.end(), [this](int a, int b) {
    return ce::CompareNoCase(Node(a).text, Node(b).text) < 0;
  });
}

void AppFilesTree::Collect(const AppFilesSources& sources, const AppFilesOptions& options) {
  *this = AppFilesTree(m_strDevice);
  if (!sources.fs) return;
  bool all = false;
  for (const std::wstring& p : options.patterns)
    all = all || p == L"*" || ce::EqualsNoCase(p, kAllPattern) ||
          ce::EqualsNoCase(p, kProgramPattern);
  if (all) {
    Search(sources, options, kProgramPattern);
  } else {
    for (const std::wstring& p : options.patterns) Search(sources, options, p + L".exe");
  }
  SortChildren(kRecognized);
  SortChildren(kUnrecognized);
}

const AppFileRecord* AppFilesTree::RecordOf(int node) const {
  if (node < 0 || static_cast<std::size_t>(node) >= m_nodes.size()) return nullptr;
  const int record = Node(node).record;
  return record >= 0 ? &m_records[static_cast<std::size_t>(record)] : nullptr;
}

const std::wstring& AppFilesTree::FolderText(int folder) const {
  static const std::wstring kNone;
  if (folder < 0 || static_cast<std::size_t>(folder) >= m_folders.size()) return kNone;
  return m_folders[static_cast<std::size_t>(folder)];
}

std::wstring AppFilesTree::NodePath(int node) const {
  std::wstring path;
  for (int n = node; n >= 0; n = Node(n).parent) {
    const std::wstring& text = Node(n).text;
    path.insert(0, text);
    if (!text.starts_with(L"\\")) path.insert(0, 1, L'\\');
  }
  return path;
}

std::wstring AppFilesTree::ProgramPath(int node) const {
  const AppFileRecord* record = RecordOf(node);
  if (!record || Node(node).kind != AppNodeKind::Program) return {};
  const std::wstring& folder = FolderText(record->folder);
  return folder + Sep(folder) + Node(node).text;
}

AppListView ListViewOf(const AppFilesTree& tree, int node) {
  AppListView view;
  const AppNode& n = tree.Node(node);
  if (n.children.empty()) {
    view.twoColumns = true;
    view.pageImages = true;
    if (n.kind == AppNodeKind::Program) {
      view.firstTitle = L"Name";
      if (const AppFileRecord* record = tree.RecordOf(node)) {
        for (const auto& [name, value] : record->pairs)
          view.rows.push_back({name, value, kPageIconFolder, -1, false});
        view.rows.push_back({L"Path", tree.FolderText(record->folder), kPageIconFolder, -1, false});
        view.programSelected = true;
      }
    } else {
      view.firstTitle = tree.NodePath(node);
    }
    return view;
  }
  view.pageImages = n.kind == AppNodeKind::Root || node == AppFilesTree::kRecognized;
  view.firstTitle = tree.NodePath(node);
  for (int child : n.children) {
    const AppFileRecord* record = tree.RecordOf(child);
    AppListRow row{tree.Node(child).text, L"", record ? record->icon : kPageIconFolder, child,
                   false};
    if (node == AppFilesTree::kUnrecognized) row.green = !record || record->pairs.empty();
    view.rows.push_back(std::move(row));
  }
  return view;
}

std::wstring AppFilesReportText(const AppFilesTree& tree, int format, const std::wstring& title) {
  std::wstring text;
  text.reserve(ReportSizeHint(tree));
  ReportTextSink out(text);
  PutAppFilesReport(tree, format, title, out);
  return text;
}

void PutAppFilesReport(const AppFilesTree& tree, int format, const std::wstring& title,
                       ReportSink& out) {
  if (format == kReportXml)
    PutXmlReport(tree, out);
  else
    PutHtmlReport(tree, title, out);
}

std::wstring AppFilesTotalText(std::uint32_t total) {
  return L"Total size: " + FormatSize(total, 1);
}

std::wstring AppFilesCountText(int programs) { return ce::Format(L"%d item(s) found", {programs}); }

AppFilesOptions ReadAppFilesOptions(ce::Registry* registry) {
  AppFilesOptions options;
  if (registry) {
    SettingsStore store(*registry);
    store.ReadList(L"al", options.patterns);
    if (ce::RegKey key = store.OpenSettingsKey(false)) {
      ce::DWORD value = 0;
      store.ReadDword(key, SettingsStore::ModuleValueName(L"hr", kAppFiles), value);
      options.hideRom = value != 0;
      store.ReadDword(key, SettingsStore::ModuleValueName(L"sd", kAppFiles), value);
      options.versionOnly = value != 0;
    }
  }
  if (options.patterns.empty()) options.patterns = {L"*"};
  return options;
}

void CollectAppFiles(AppFilesList& list, const AppFilesSources& sources,
                     const AppFilesOptions& options, const std::wstring& deviceName) {
  list.tree = AppFilesTree(deviceName);
  list.tree.Collect(sources, options);
}

std::unique_ptr<AppFilesList> CollectAppFilesList(ce::DeviceImage& image) {
  auto list = std::make_unique<AppFilesList>();
  CollectAppFiles(*list, DeviceAppFilesSources(image), ReadAppFilesOptions(&image.GetRegistry()),
                  DeviceName());
  return list;
}

}  // namespace korvane
