#include "modules/hardware/mediafiles_walk.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <numeric>
#include <set>
#include <string_view>
#include <utility>

namespace korvane {
namespace {

constexpr std::wstring_view kAllFiles = L"*.*";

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
        const auto [path, target] = std::move(links.front());
        links.pop_front();
        Enter(path, target, nullptr, nullptr, {w});
      }
    }
  }

 private:
  using HostId = std::pair<std::uint64_t, std::uint64_t>;

  void Enter(const std::wstring& path, const ce::HostEntry& host, ce::WalkDirectory* parent,
             const ce::WIN32_FIND_DATA* entry, const std::vector<std::size_t>& active) {
    if (path.size() > ce::kMaxWalkPath) return;
    std::vector<std::size_t> visiting;
    for (std::size_t w : active) {
      if (entered_[w].emplace(host.device, host.inode).second && walks_[w].wants(path))
        visiting.push_back(w);
    }
    if (visiting.empty()) return;
    const std::shared_ptr<ce::WalkDirectory> directory = Open(path, parent, entry);
    const ce::DWORD open_error = directory ? ce::ERROR_SUCCESS : ce::GetLastError();
    // One listing for every walk that enters: its folders and the files any
    // of them asks for, each looked up once.
    const std::vector<std::wstring_view> patterns = ListingPatterns(visiting);
    const ce::WalkFolder folder = ce::ListWalkFolder(directory, path, open_error, patterns);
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

  // The file patterns of the visiting walks, each once, or "*.*" alone
  // when one of them asks for every file.
  std::vector<std::wstring_view> ListingPatterns(const std::vector<std::size_t>& visiting) const {
    std::vector<std::wstring_view> patterns;
    for (std::size_t w : visiting) {
      const std::wstring_view files = walks_[w].files;
      if (files == kAllFiles) return {kAllFiles};
      if (std::find(patterns.begin(), patterns.end(), files) == patterns.end())
        patterns.push_back(files);
    }
    return patterns;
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
