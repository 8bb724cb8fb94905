#include "platform/file_walker.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "platform/ordered_work.h"

namespace ce {
namespace {

// One file pattern, as ListWalkFolder takes them.
WalkFolder ListFolder(const std::shared_ptr<WalkDirectory>& directory, std::wstring path,
                      DWORD open_error, std::wstring_view files) {
  const std::wstring_view one[] = {files};
  return ListWalkFolder(directory, std::move(path), open_error, one);
}

// A subfolder opened and listed ahead of the walk, on a listing thread
// or, when the walk needs it before any thread took it, on the walk's own.
struct ListedAhead {
  // What to list.
  std::shared_ptr<WalkDirectory> parent;
  WIN32_FIND_DATA entry;  // the subfolder in the parent's listing
  std::wstring path;
  std::wstring_view files;
  // What it gave.
  std::shared_ptr<WalkDirectory> directory;
  WalkFolder folder;
  std::exception_ptr error;
  enum class State { kQueued, kRunning, kDone } state = State::kQueued;

  void Run() {
    try {
      std::shared_ptr<WalkDirectory> opened = parent->OpenFolder(entry);
      const DWORD open_error = opened ? ERROR_SUCCESS : GetLastError();
      folder = ListFolder(opened, std::move(path), open_error, files);
      directory = std::move(opened);
    } catch (...) {
      error = std::current_exception();
    }
    parent.reset();
  }
};

// A few threads that list folders ahead of a depth-first walk. The most
// recently asked-for folders go first, since the walk descends into them
// next; a folder the walk needs before a thread took it is listed by the
// walk itself, so the walk never waits on a queue.
class ListingThreads {
 public:
  explicit ListingThreads(unsigned count) : count_(count) {}
  ~ListingThreads() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  ListingThreads(const ListingThreads&) = delete;
  ListingThreads& operator=(const ListingThreads&) = delete;

  void Submit(std::shared_ptr<ListedAhead> job) {
    if (threads_.empty())
      for (unsigned i = 0; i < count_; ++i) threads_.emplace_back([this] { Serve(); });
    {
      std::lock_guard lock(mutex_);
      queue_.push_front(std::move(job));
    }
    queued_.notify_one();
  }

  // The job's results, once it is done (rethrowing what it threw).
  void Wait(ListedAhead& job) {
    std::unique_lock lock(mutex_);
    if (job.state == ListedAhead::State::kQueued) {
      job.state = ListedAhead::State::kRunning;  // the thread that pops it skips it
      lock.unlock();
      job.Run();
      lock.lock();
      job.state = ListedAhead::State::kDone;
    }
    done_.wait(lock, [&] { return job.state == ListedAhead::State::kDone; });
    if (job.error) std::rethrow_exception(job.error);
  }

 private:
  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      const std::shared_ptr<ListedAhead> job = std::move(queue_.front());
      queue_.pop_front();
      if (job->state != ListedAhead::State::kQueued) continue;
      job->state = ListedAhead::State::kRunning;
      lock.unlock();
      job->Run();
      lock.lock();
      job->state = ListedAhead::State::kDone;
      done_.notify_all();
    }
  }

  const unsigned count_;
  std::mutex mutex_;
  std::condition_variable queued_, done_;
  std::deque<std::shared_ptr<ListedAhead>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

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
  // Subfolders listed ahead of the walk in one folder, at most: bounds the
  // descriptors and listings held while the walk is deeper down.
  static constexpr std::size_t kListAhead = 16;
  // Folders the walk lists on its own before it starts threads to list
  // ahead: a small tree is walked sooner than the threads are started.
  static constexpr std::size_t kFoldersBeforeListingThreads = 64;

  // Opens the folder relative to `parent`, or by its path without one.
  std::shared_ptr<WalkDirectory> Open(const std::wstring& path, WalkDirectory* parent,
                                      const WIN32_FIND_DATA* entry) {
    if (parent && entry) return parent->OpenFolder(*entry);
    return fs_.OpenWalkDirectory(path.empty() ? std::wstring_view(L"\\") : path);
  }

  void Enter(std::wstring path, const HostEntry& host, WalkDirectory* parent,
             const WIN32_FIND_DATA* entry = nullptr, ListedAhead* ahead = nullptr) {
    // Waited for before anything else, so that no listing outlives its walk.
    if (ahead) listing_threads_->Wait(*ahead);
    if (path.size() > kMaxWalkPath) return;
    if (!entered_.emplace(host.device, host.inode).second) return;
    std::shared_ptr<WalkDirectory> directory;
    WalkFolder folder;
    if (ahead) {
      directory = std::move(ahead->directory);
      folder = std::move(ahead->folder);
    } else {
      directory = Open(path, parent, entry);
      const DWORD open_error = directory ? ERROR_SUCCESS : GetLastError();
      folder = Listing(directory, std::move(path), open_error);
    }
    if (!visit_(folder)) return;
    EnterSubfolders(folder, directory);
  }

  // The subfolders in listing order; links kept for the end. Where the
  // folder lists from any thread, the next few are listed ahead.
  void EnterSubfolders(const WalkFolder& folder, const std::shared_ptr<WalkDirectory>& directory) {
    std::vector<std::size_t> subs;
    for (std::size_t i = 0; i < folder.entries.size(); ++i) {
      const WIN32_FIND_DATA& sub = folder.entries[i];
      if (sub.IsDirectory() && !sub.host.link) subs.push_back(i);
    }
    const bool ahead = directory && !listings_ && subs.size() > 1 && ListsAhead(*directory);
    std::vector<std::shared_ptr<ListedAhead>> jobs(folder.entries.size());
    std::size_t submitted = 0;
    auto submit_up_to = [&](std::size_t count) {
      for (; ahead && submitted < std::min(count, subs.size()); ++submitted) {
        const WIN32_FIND_DATA& sub = folder.entries[subs[submitted]];
        std::wstring path = folder.PathOf(sub);
        if (path.size() > kMaxWalkPath) continue;  // never entered
        auto job = std::make_shared<ListedAhead>();
        job->parent = directory;
        job->entry = sub;
        job->path = std::move(path);
        job->files = files_;
        jobs[subs[submitted]] = job;
        listing_threads_->Submit(std::move(job));
      }
    };
    submit_up_to(kListAhead);
    std::size_t next_sub = 0;
    for (std::size_t i = 0; i < folder.entries.size(); ++i) {
      const WIN32_FIND_DATA& sub = folder.entries[i];
      if (!sub.IsDirectory()) continue;
      if (!sub.host.link) {
        submit_up_to(++next_sub + kListAhead);
        const std::shared_ptr<ListedAhead> job = std::move(jobs[i]);
        Enter(folder.PathOf(sub), sub.host, directory.get(), &sub, job.get());
      } else if (links_ == FolderLinks::kEnterLast) {
        pending_links_.emplace_back(folder.PathOf(sub), sub.host);
      }
    }
  }

  bool ListsAhead(const WalkDirectory& directory) {
    if (!directory.ListsFromAnyThread()) return false;
    if (!listing_threads_ && entered_.size() < kFoldersBeforeListingThreads) return false;
    if (!listing_threads_)
      listing_threads_ = std::make_unique<ListingThreads>(DefaultReadWorkers());
    return true;
  }

  WalkFolder Listing(const std::shared_ptr<WalkDirectory>& directory, std::wstring path,
                     DWORD open_error) {
    if (listings_) {
      if (const WalkFolder* kept = listings_->Find(path)) {
        WalkFolder folder = *kept;
        folder.directory = directory.get();
        folder.held = directory;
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
  // Declared last, so its threads stop before anything they read goes.
  std::unique_ptr<ListingThreads> listing_threads_;
};

}  // namespace

WalkFolder ListWalkFolder(const std::shared_ptr<WalkDirectory>& directory, std::wstring path,
                          DWORD open_error, std::span<const std::wstring_view> files) {
  WalkFolder folder;
  folder.path = std::move(path);
  folder.directory = directory.get();
  folder.held = directory;
  if (!directory) {
    // As for a listing: a folder gone since names no error of its own.
    if (open_error != ERROR_NO_MORE_FILES && open_error != ERROR_FILE_NOT_FOUND)
      folder.error = open_error;
    return folder;
  }
  DWORD error = ERROR_SUCCESS;
  auto entries = files.size() == 1 ? directory->List(files.front(), &error)
                                   : directory->ListAny(files, &error);
  if (!entries) {
    folder.error = error;
    return folder;
  }
  folder.entries = std::move(*entries);
  std::erase_if(folder.entries,
                [](const WIN32_FIND_DATA& e) { return !e.IsDirectory() && !e.host.regular; });
  return folder;
}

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
  kept.held.reset();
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
