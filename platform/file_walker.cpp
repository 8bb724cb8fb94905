#include "platform/file_walker.h"

#include <cstdint>
#include <deque>
#include <set>
#include <utility>

namespace ce {
namespace {

// Regular files and folders of `path`'s "*.*" listing, in listing order.
WalkFolder ListFolder(FileSystem& fs, std::wstring path) {
  WalkFolder folder;
  folder.path = std::move(path);
  WIN32_FIND_DATA data;
  FindHandle handle = fs.FindFirstFile(folder.path + L"\\*.*", data);
  if (!handle) {
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES && error != ERROR_FILE_NOT_FOUND) folder.error = error;
    return folder;
  }
  do {
    if (data.IsDirectory() || data.host.regular) folder.entries.push_back(data);
  } while (FindNextFile(handle, data));
  return folder;
}

class Walk {
 public:
  Walk(FileSystem& fs, const WalkVisitor& visit, FolderLinks links)
      : fs_(fs), visit_(visit), links_(links) {}

  void Run(std::wstring root, const HostEntry& host) {
    Enter(std::move(root), host);
    while (!pending_links_.empty()) {
      auto [path, target] = std::move(pending_links_.front());
      pending_links_.pop_front();
      Enter(std::move(path), target);
    }
  }

 private:
  void Enter(std::wstring path, const HostEntry& host) {
    if (path.size() > kMaxWalkPath) return;
    if (!entered_.emplace(host.device, host.inode).second) return;
    const WalkFolder folder = ListFolder(fs_, std::move(path));
    if (!visit_(folder)) return;
    for (const WIN32_FIND_DATA& entry : folder.entries) {
      if (!entry.IsDirectory()) continue;
      if (!entry.host.link)
        Enter(folder.PathOf(entry), entry.host);
      else if (links_ == FolderLinks::kEnterLast)
        pending_links_.emplace_back(folder.PathOf(entry), entry.host);
    }
  }

  FileSystem& fs_;
  const WalkVisitor& visit_;
  const FolderLinks links_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> entered_;
  // Links to folders met so far, entered once the real folders are done.
  std::deque<std::pair<std::wstring, HostEntry>> pending_links_;
};

}  // namespace

void WalkFileSystem(FileSystem& fs, std::wstring_view root, const WalkVisitor& visit,
                    FolderLinks links) {
  const auto data = fs.GetFileData(root.empty() ? std::wstring_view(L"\\") : root);
  if (!data || !data->IsDirectory()) return;
  if (data->host.link && links == FolderLinks::kSkip) return;
  std::wstring path = NormalizeDevicePath(root.empty() ? std::wstring_view(L"\\") : root);
  if (path == L"\\") path.clear();
  Walk(fs, visit, links).Run(std::move(path), data->host);
}

}  // namespace ce
