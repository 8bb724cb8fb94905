#include "platform/file_walker.h"

#include <cstdint>
#include <deque>
#include <set>
#include <utility>

namespace ce {
namespace {

// Regular files and folders of `directory`'s "*.*" listing, in listing
// order; with no directory, the error it failed to open with.
WalkFolder ListFolder(WalkDirectory* directory, std::wstring path, DWORD open_error,
                      std::wstring_view files) {
  WalkFolder folder;
  folder.path = std::move(path);
  folder.directory = directory;
  if (!directory) {
    // As for a listing: a folder gone since names no error of its own.
    if (open_error != ERROR_NO_MORE_FILES && open_error != ERROR_FILE_NOT_FOUND)
      folder.error = open_error;
    return folder;
  }
  DWORD error = ERROR_SUCCESS;
  auto entries = directory->List(files, &error);
  if (!entries) {
    folder.error = error;
    return folder;
  }
  folder.entries = std::move(*entries);
  std::erase_if(folder.entries,
                [](const WIN32_FIND_DATA& e) { return !e.IsDirectory() && !e.host.regular; });
  return folder;
}

class Walk {
 public:
  Walk(FileSystem& fs, const WalkVisitor& visit, FolderLinks links, WalkListings* listings,
       std::wstring_view files)
      : fs_(fs), visit_(visit), links_(links), listings_(listings), files_(files) {}

  void Run(std::wstring root, const HostEntry& host) {
    Enter(std::move(root), host, nullptr);
    while (!pending_links_.empty()) {
      auto [path, target] = std::move(pending_links_.front());
      pending_links_.pop_front();
      Enter(std::move(path), target, nullptr);
    }
  }

 private:
  // Opens the folder relative to `parent`, or by its path without one.
  std::unique_ptr<WalkDirectory> Open(const std::wstring& path, WalkDirectory* parent,
                                      const WIN32_FIND_DATA* entry) {
    if (parent && entry) return parent->OpenFolder(*entry);
    return fs_.OpenWalkDirectory(path.empty() ? std::wstring_view(L"\\") : path);
  }

  void Enter(std::wstring path, const HostEntry& host, WalkDirectory* parent,
             const WIN32_FIND_DATA* entry = nullptr) {
    if (path.size() > kMaxWalkPath) return;
    if (!entered_.emplace(host.device, host.inode).second) return;
    const std::unique_ptr<WalkDirectory> directory = Open(path, parent, entry);
    const DWORD open_error = directory ? ERROR_SUCCESS : GetLastError();
    const WalkFolder folder = Listing(directory.get(), std::move(path), open_error);
    if (!visit_(folder)) return;
    for (const WIN32_FIND_DATA& sub : folder.entries) {
      if (!sub.IsDirectory()) continue;
      if (!sub.host.link)
        Enter(folder.PathOf(sub), sub.host, directory.get(), &sub);
      else if (links_ == FolderLinks::kEnterLast)
        pending_links_.emplace_back(folder.PathOf(sub), sub.host);
    }
  }

  WalkFolder Listing(WalkDirectory* directory, std::wstring path, DWORD open_error) {
    if (listings_) {
      if (const WalkFolder* kept = listings_->Find(path)) {
        WalkFolder folder = *kept;
        folder.directory = directory;
        return folder;
      }
    }
    WalkFolder folder = ListFolder(directory, std::move(path), open_error, files_);
    if (listings_) listings_->Keep(folder);
    return folder;
  }

  FileSystem& fs_;
  const WalkVisitor& visit_;
  const FolderLinks links_;
  WalkListings* const listings_;
  const std::wstring_view files_;  // the files a listing holds besides its folders
  std::set<std::pair<std::uint64_t, std::uint64_t>> entered_;
  // Links to folders met so far, entered once the real folders are done.
  std::deque<std::pair<std::wstring, HostEntry>> pending_links_;
};

}  // namespace

std::unique_ptr<FileReader> WalkFolder::OpenFile(const WIN32_FIND_DATA& entry) const {
  if (!directory) {
    SetLastError(error != ERROR_SUCCESS ? error : ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  return directory->OpenFile(entry);
}

const WalkFolder* WalkListings::Find(const std::wstring& path) const {
  const auto it = by_path_.find(path);
  return it == by_path_.end() ? nullptr : &it->second;
}

void WalkListings::Keep(const WalkFolder& folder) {
  WalkFolder& kept = by_path_[folder.path];
  kept = folder;
  kept.directory = nullptr;  // held only during its walk's visit
}

namespace {

void WalkFrom(FileSystem& fs, std::wstring_view root, const WalkVisitor& visit, FolderLinks links,
              WalkListings* listings, std::wstring_view files = L"*.*") {
  const auto data = fs.GetFileData(root.empty() ? std::wstring_view(L"\\") : root);
  if (!data || !data->IsDirectory()) return;
  if (data->host.link && links == FolderLinks::kSkip) return;
  std::wstring path = NormalizeDevicePath(root.empty() ? std::wstring_view(L"\\") : root);
  if (path == L"\\") path.clear();
  Walk(fs, visit, links, listings, files).Run(std::move(path), data->host);
}

}  // namespace

void WalkFileSystem(FileSystem& fs, std::wstring_view root, const WalkVisitor& visit,
                    FolderLinks links) {
  WalkFrom(fs, root, visit, links, nullptr);
}

void WalkFileSystem(FileSystem& fs, std::wstring_view root, const WalkVisitor& visit,
                    FolderLinks links, WalkListings& listings) {
  WalkFrom(fs, root, visit, links, &listings);
}

void WalkFileSystem(FileSystem& fs, std::wstring_view root, std::wstring_view files,
                    const WalkVisitor& visit, FolderLinks links) {
  WalkFrom(fs, root, visit, links, nullptr, files);
}

}  // namespace ce
