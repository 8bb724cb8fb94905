#include "modules/hardware/mediafiles_walk.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <numeric>
#include <set>
#include <utility>

namespace korvane {
namespace {

// The listing as the shared walk hands it to a visit: regular files and
// folders, or why the folder could not be listed.
ce::WalkFolder ListFolder(ce::WalkDirectory* directory, const std::wstring& path,
                          ce::DWORD open_error) {
  ce::WalkFolder folder;
  folder.path = path;
  folder.directory = directory;
  if (!directory) {
    // A folder gone since it was listed names no error of its own.
    if (open_error != ce::ERROR_NO_MORE_FILES && open_error != ce::ERROR_FILE_NOT_FOUND)
      folder.error = open_error;
    return folder;
  }
  ce::DWORD error = ce::ERROR_SUCCESS;
  auto entries = directory->List(L"*.*", &error);
  if (!entries) {
    folder.error = error;
    return folder;
  }
  folder.entries = std::move(*entries);
  std::erase_if(folder.entries,
                [](const ce::WIN32_FIND_DATA& e) { return !e.IsDirectory() && !e.host.regular; });
  return folder;
}

class MultiWalk {
 public:
  MultiWalk(ce::FileSystem& fs, std::vector<PatternWalk>& walks)
      : fs_(fs), walks_(walks), entered_(walks.size()), pending_links_(walks.size()) {}

  void Run(const ce::HostEntry& root) {
    std::vector<std::size_t> all(walks_.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    Enter(L"", root, nullptr, nullptr, all);
    // Each walk's links once its real folders are done, as it would alone.
    for (std::size_t w = 0; w < walks_.size(); ++w) {
      auto& links = pending_links_[w];
      while (!links.empty()) {
        auto [path, target] = std::move(links.front());
        links.pop_front();
        Enter(std::move(path), target, nullptr, nullptr, {w});
      }
    }
  }

 private:
  using HostId = std::pair<std::uint64_t, std::uint64_t>;

  void Enter(std::wstring path, const ce::HostEntry& host, ce::WalkDirectory* parent,
             const ce::WIN32_FIND_DATA* entry, const std::vector<std::size_t>& active) {
    if (path.size() > ce::kMaxWalkPath) return;
    std::vector<std::size_t> visiting;
    for (std::size_t w : active) {
      if (entered_[w].emplace(host.device, host.inode).second && walks_[w].wants(path))
        visiting.push_back(w);
    }
    if (visiting.empty()) return;
    const std::unique_ptr<ce::WalkDirectory> directory = Open(path, parent, entry);
    const ce::DWORD open_error = directory ? ce::ERROR_SUCCESS : ce::GetLastError();
    const ce::WalkFolder folder = ListFolder(directory.get(), path, open_error);
    for (std::size_t w : visiting) walks_[w].visit(folder);
    for (const ce::WIN32_FIND_DATA& sub : folder.entries) {
      if (!sub.IsDirectory()) continue;
      if (!sub.host.link) {
        Enter(folder.PathOf(sub), sub.host, directory.get(), &sub, visiting);
        continue;
      }
      for (std::size_t w : visiting) pending_links_[w].emplace_back(folder.PathOf(sub), sub.host);
    }
  }

  std::unique_ptr<ce::WalkDirectory> Open(const std::wstring& path, ce::WalkDirectory* parent,
                                          const ce::WIN32_FIND_DATA* entry) {
    if (parent && entry) return parent->OpenFolder(*entry);
    return fs_.OpenWalkDirectory(path.empty() ? std::wstring_view(L"\\") : path);
  }

  ce::FileSystem& fs_;
  std::vector<PatternWalk>& walks_;
  std::vector<std::set<HostId>> entered_;  // by walk
  // Links to folders each walk met, entered once the real folders are done.
  std::vector<std::deque<std::pair<std::wstring, ce::HostEntry>>> pending_links_;
};

}  // namespace

void WalkPatterns(ce::FileSystem& fs, std::vector<PatternWalk>& walks) {
  if (walks.empty()) return;
  const auto root = fs.GetFileData(L"\\");
  if (!root || !root->IsDirectory()) return;
  MultiWalk(fs, walks).Run(root->host);
}

}  // namespace korvane
