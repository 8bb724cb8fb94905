// The programs of the Application Files module: the walk of the device for
// ".exe" files matching the user's names, each program filed by the
// company in its version block under "Recognized software", or under
// "Unrecognized software" when the block names none or there is no block;
// the tree of device, groups, companies and programs as plain data, the
// rows the list shows for a node, and the report that walks the tree. No
// display needed: the page mirrors the tree into its controls, and the
// module's report (the page's Save and korvane-report alike) walks the
// same nodes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/module_descriptor.h"
#include "platform/filesystem.h"
#include "platform/shell.h"

namespace ce {
class DeviceImage;
class Registry;
}  // namespace ce

namespace korvane {

class ReportSink;

inline constexpr const wchar_t* kAppFilesReportTitle = L"Application Files";
inline constexpr const wchar_t* kRecognizedText = L"Recognized software";
inline constexpr const wchar_t* kUnrecognizedText = L"Unrecognized software";
// The text colour of programs without a version block, 0x00BBGGRR.
inline constexpr std::uint32_t kNoVersionColour = 0x00C800;
// The system small image of a company node.
inline constexpr int kCompanyImage = 3;
// The page's own two icons.
inline constexpr int kPageIconDevice = 0;
inline constexpr int kPageIconFolder = 1;

// The version strings a program keeps, by these names only.
const std::vector<std::wstring>& AppFileVersionNames();

// One program as its version block describes it.
struct AppFileRecord {
  int icon = 0;      // into the system small-icon list
  int folder = -1;   // into the folder list
  int company = -1;  // the company node it was filed under, -1 for none
  std::vector<std::pair<std::wstring, std::wstring>> pairs;  // fixed name, value
};

enum class AppNodeKind { Root, Group, Company, Program };

struct AppNode {
  AppNodeKind kind = AppNodeKind::Program;
  std::wstring text;
  int parent = -1;
  std::vector<int> children;
  int record = -1;     // programs: into the record list, -1 without one
  int image = -1;      // system small image, -1 for none
  int pageIcon = -1;   // the page's own icon shown beside the text, -1 for none
  bool green = false;  // a program without a version block
};

// What the search asks of the device: its files and the shell's small-icon
// index of a path (nothing when the shell fails).
struct AppFilesSources {
  ce::FileSystem* fs = nullptr;
  std::function<std::optional<ce::ShellFileInfo>(const std::wstring& path)> fileInfo;
  // The same for an entry the walk listed; when set, used in place of
  // fileInfo for the files found, so that no path is looked up again.
  std::function<std::optional<ce::ShellFileInfo>(const ce::WIN32_FIND_DATA& entry)> entryInfo;
};
AppFilesSources DeviceAppFilesSources(ce::DeviceImage& image);

struct AppFilesOptions {
  std::vector<std::wstring> patterns;  // file names without ".exe"
  bool hideRom = false;
  bool versionOnly = false;  // leave out programs without a version block
};

struct VersionBlockEvent;
struct FilingBlock;

class AppFilesTree {
 public:
  static constexpr int kRoot = 0;
  static constexpr int kRecognized = 1;
  static constexpr int kUnrecognized = 2;

  explicit AppFilesTree(std::wstring deviceName = L"");

  // Rebuilds the tree from the device: the root and both groups, then one
  // search per pattern (a single "*.exe" search when any pattern is "*",
  // "*.*" or "*.exe"), then companies and unrecognized programs in order of
  // their texts without regard to case.
  void Collect(const AppFilesSources& sources, const AppFilesOptions& options);

  // Files the program at `path` (`folder` as the folder list keeps it)
  // from its version block (nothing for a program without one).
  void FileProgram(const std::wstring& name, const std::wstring& folder, int icon,
                   const std::optional<std::vector<std::uint8_t>>& block, bool versionOnly);
  // The same from the block's strings as WalkVersionBlock gives them
  // (nullptr for a program without a block); the values are moved out.
  void FileProgram(const std::wstring& name, const std::wstring& folder, int icon,
                   std::vector<VersionBlockEvent>* events, bool versionOnly);

  const AppNode& Node(int id) const { return m_nodes[static_cast<std::size_t>(id)]; }
  std::size_t NodeCount() const { return m_nodes.size(); }
  const AppFileRecord* RecordOf(int node) const;
  const std::wstring& FolderText(int folder) const;
  std::size_t FolderCount() const { return m_folders.size(); }
  std::size_t RecordCount() const { return m_records.size(); }
  // Programs listed, and the sizes of those whose version block was read.
  int ProgramCount() const { return m_nProgramCount; }
  std::uint32_t TotalSize() const { return m_nTotal; }

  // "\" + each text from the root down ("\" not doubled when a text
  // starts with one).
  std::wstring NodePath(int node) const;
  // Folder + "\" + the program's name ("\" not doubled); empty for
  // anything but a program with a record.
  std::wstring ProgramPath(int node) const;
  // The parent of a node, -1 for the root.
  int Parent(int node) const { return Node(node).parent; }

 private:
  struct Walker;
  int AddNode(AppNodeKind kind, std::wstring text, int parent);
  int AddProgramNode(int parent, const std::wstring& name, int icon, int record);
  int FolderId(const std::wstring& text);
  void FileProgramIn(int folderId, const std::wstring& name, int icon, FilingBlock* block,
                     bool versionOnly);
  int CompanyNode(std::wstring_view company);
  void SortChildren(int node);
  void Search(const AppFilesSources& sources, const AppFilesOptions& options,
              const std::wstring& pattern);

  std::wstring m_strDevice;
  std::vector<AppNode> m_nodes;
  std::vector<AppFileRecord> m_records;
  std::vector<std::wstring> m_folders;
  // A folder's text -> its index into m_folders.
  std::unordered_map<std::wstring, int> m_folderIds;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view text) const {
      return std::hash<std::wstring_view>{}(text);
    }
  };
  // Exact text -> node, looked up by a view of the text.
  std::unordered_map<std::wstring, int, TextHash, std::equal_to<>> m_companies;
  int m_nProgramCount = 0;
  std::uint32_t m_nTotal = 0;
};

// The strings of a version block in the order the classification meets
// them: for every child of the root, the (key, value) pairs of its string
// tables when its key is exactly "StringFileInfo" (strings without a value
// skipped), and after each child a mark. The walk stays inside the block
// and stops at an entry whose length is 0.
struct VersionBlockEvent {
  bool endOfChild = false;
  std::wstring key, value;
  // What the key names, found where the block is walked (on the reading
  // threads) so that filing compares no text: the company, or one of
  // AppFileVersionNames() in its fixed spelling (null for any other key).
  bool company = false;
  const std::wstring* fixedName = nullptr;
};
std::vector<VersionBlockEvent> WalkVersionBlock(std::span<const std::uint8_t> block);

// A block's strings made ready for filing, so that most of the work is
// done where the block is read: the marks that place the program (each
// company, trimmed, each end of a child, and the first other string), and
// the record's strings as filing them one by one would leave them.
struct FilingBlock {
  static constexpr char kCompanyMark = 'c';
  static constexpr char kEndOfChildMark = 'e';
  static constexpr char kFirstStringMark = 's';
  // In the block's order; few enough to be kept without an allocation,
  // as the block is made on one thread and dropped on another.
  std::string marks;
  // The companies' texts in order, each ended by a zero character (a
  // value holds none).
  std::wstring companies;
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
};
FilingBlock PrepareFiling(std::vector<VersionBlockEvent> events);

// What the list shows for a selected node.
struct AppListRow {
  std::wstring name, value;
  int image = 0;
  int childNode = -1;  // the row stands for this node, -1 for a version string
  bool green = false;
};
struct AppListView {
  bool twoColumns = false;
  bool pageImages = false;  // the page's icons, not the system's
  std::wstring firstTitle;  // "Name", or the node's path
  std::vector<AppListRow> rows;
  bool programSelected = false;  // Properties and Open apply
};
AppListView ListViewOf(const AppFilesTree& tree, int node);

// The report text of the tree in `format` (0 HTML, 1 XML) under `title`.
std::wstring AppFilesReportText(const AppFilesTree& tree, int format, const std::wstring& title);
// The same text handed to `out` in pieces.
void PutAppFilesReport(const AppFilesTree& tree, int format, const std::wstring& title,
                       ReportSink& out);

// "Total size: ..." and "%d item(s) found" as the page's labels show them.
std::wstring AppFilesTotalText(std::uint32_t total);
std::wstring AppFilesCountText(int programs);

// The stored options: "al" (the single pattern "*" when missing or
// empty), "hr9" and "sd9". Nothing is created in the registry.
AppFilesOptions ReadAppFilesOptions(ce::Registry* registry);

// What the page shows and the report walks.
struct AppFilesList : ModuleRecords {
  AppFilesTree tree;
};
// The module's one collector, for the page's Refresh and korvane-report.
void CollectAppFiles(AppFilesList& list, const AppFilesSources& sources,
                     const AppFilesOptions& options, const std::wstring& deviceName);
// The tree as the page's first refresh shows it, with the stored options.
std::unique_ptr<AppFilesList> CollectAppFilesList(ce::DeviceImage& image);

}  // namespace korvane
