#include "modules/hardware/mediafiles_walk.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <numeric>
#include <set>
#include <utility>

namespace korvane {
namespace {

// The listing as the shared walk hands it to a visit: regular files and
// folders (the files matching `files` only), or why the folder could not
// be listed.
ce::WalkFolder ListFolder(ce::WalkDirectory* directory, const std::wstring& path,
                          ce::DWORD open_error, std::wstring_view files) {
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
  auto entries = directory->List(files, &error);
  if (!entries) {
    folder.error = error;
    return folder;
  }
  folder.entries = std::move(*entries);
  std::erase_if(folder.entries,
                [](const ce::WIN32_FIND_DATA& e) { return !e.IsDirectory() && !e.host.regular; });
  return folder;
}

constexpr std::wstring_view kAllFiles = L"*.*";

// A whole listing costs a status look-up of every entry; a listing for one
// file pattern reads the folder's names again but looks up only its folders
// and its matches, about a quarter of the cost. Up to this many patterns a
// folder is listed once per pattern, beyond it once for all.
constexpr std::size_t kMostListingsPerFolder = 3;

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
    const std::unique_ptr<ce::WalkDirectory> directory = Open(path, parent, entry);
    const ce::DWORD open_error = directory ? ce::ERROR_SUCCESS : ce::GetLastError();
    const Listings listings = List(directory.get(), path, open_error, visiting);
    for (std::size_t i = 0; i < visiting.size(); ++i)
      walks_[visiting[i]].visit(*listings.of_walk[i]);
    // Every listing holds all the folders, in the same order.
    const ce::WalkFolder& folder = *listings.of_walk.front();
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

  // The listings of one folder: one per visiting walk, shared or not.
  struct Listings {
    std::vector<std::unique_ptr<ce::WalkFolder>> owned;
    std::vector<const ce::WalkFolder*> of_walk;  // by position in `visiting`
  };

  // The file patterns of the visiting walks, each once, or "*.*" alone
  // when the folder is better listed whole.
  std::vector<std::wstring_view> ListingPatterns(const std::vector<std::size_t>& visiting) const {
    std::vector<std::wstring_view> patterns;
    for (std::size_t w : visiting) {
      const std::wstring_view files = walks_[w].files;
      if (std::find(patterns.begin(), patterns.end(), files) == patterns.end())
        patterns.push_back(files);
    }
    const bool whole = patterns.size() > kMostListingsPerFolder ||
                       std::find(patterns.begin(), patterns.end(), kAllFiles) != patterns.end();
    if (whole) patterns.assign(1, kAllFiles);
    return patterns;
  }

  Listings List(ce::WalkDirectory* directory, const std::wstring& path, ce::DWORD open_error,
                const std::vector<std::size_t>& visiting) {
    const std::vector<std::wstring_view> patterns = ListingPatterns(visiting);
    const bool whole = patterns.front() == kAllFiles;
    Listings listings;
    for (std::wstring_view files : patterns)
      listings.owned.push_back(
          std::make_unique<ce::WalkFolder>(ListFolder(directory, path, open_error, files)));
    for (std::size_t w : visiting) {
      const auto at =
          whole ? patterns.begin() : std::find(patterns.begin(), patterns.end(), walks_[w].files);
      listings.of_walk.push_back(
          listings.owned[static_cast<std::size_t>(at - patterns.begin())].get());
    }
    return listings;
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
