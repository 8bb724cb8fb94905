/*
 * Provides named mutexes that work between processes, named events within one process, and
 * notifications that set such events when the device changes. A NamedMutex is a lock on a file in
 * a private folder, while events sit in a process-wide map of weak pointers behind one mutex.
 * DeviceNotifications maps registration ids to event names; its watcher thread turns file changes
 * into DeviceChanged, which runs the hook and then sets the events. It copies what it needs first,
 * so its own lock is free while the hook runs.
 */
#include "platform/sync.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/text.h"

namespace ce {

namespace {

DWORD ErrnoToError(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOENT:
      return ERROR_PATH_NOT_FOUND;
    case ENOSPC:
      return ERROR_DISK_FULL;
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

// A folder only this user can write, for the lock files. A path that is a
// link, belongs to someone else or is open to others is refused, since a
// lock file there could be held by anyone.
bool IsPrivateFolder(const std::filesystem::path& dir) {
  struct stat st {};
  // lstat does not follow links, so a link to a folder fails the folder test. The mask 0022 covers
  // writing by group and others: mode 0755 passes, 0775 does not.
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 0022) == 0;
}

}  // namespace

std::optional<std::filesystem::path> PrivateRuntimeFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    if (IsPrivateFolder(runtime)) return std::filesystem::path(runtime);
  }
  // No usable runtime folder (a CI job, su without a session): one of our own.
  std::filesystem::path dir = "/tmp/korvane-" + std::to_string(::getuid());
  // An existing folder is fine here because the check below decides whether it can be used; mode
  // 0700 applies only when mkdir really creates it.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!IsPrivateFolder(dir)) return std::nullopt;
  return dir;
}

// Names may hold any character; the file name keeps the safe ones and
// escapes every other byte, so no name can leave the folder.
std::string EncodeRuntimeName(std::wstring_view name) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : WideToUtf8(name)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // Writes the byte as two hex digits, so "a\b" becomes "a%5Cb". The percent sign is itself
      // escaped, to "%25", so two different names cannot end up as the same file name.
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

namespace {

std::mutex& EventsMutex() {
  static std::mutex m;
  return m;
}
// Holds weak pointers so that the map does not keep an event alive. Hold EventsMutex() whenever
// the map is used.
std::map<std::wstring, std::weak_ptr<NamedEvent>>& Events() {
  static std::map<std::wstring, std::weak_ptr<NamedEvent>> events;
  return events;
}

}  // namespace

// ---- NamedMutex ----

std::filesystem::path NamedMutex::LockPath(std::wstring_view name) {
  auto dir = PrivateRuntimeFolder();
  if (!dir) return {};
  return *dir / ("korvane-mutex-" + EncodeRuntimeName(name) + ".lock");
}

std::unique_ptr<NamedMutex> NamedMutex::Create(std::wstring_view name, bool initially_owned) {
  std::filesystem::path path = LockPath(name);
  if (path.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // O_CLOEXEC matters for the lock: a program started from here would otherwise inherit the
  // descriptor and keep the lock after this process ends. O_NOFOLLOW refuses a link in the file's
  // place.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    SetLastError(ErrnoToError(errno));
    return nullptr;
  }
  // The creator holds the lock for the mutex's life; the kernel drops it
  // when the process dies, so a crashed instance never blocks the next.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    SetLastError(ERROR_SUCCESS);
    return std::unique_ptr<NamedMutex>(new NamedMutex(fd, false, initially_owned));
  }
  // Saved first, because close may change errno.
  int err = errno;
  ::close(fd);
  if (err != EWOULDBLOCK) {
    SetLastError(ErrnoToError(err));
    return nullptr;
  }
  // Another holder exists. This object carries no descriptor, so destroying it does not touch the
  // holder's lock.
  SetLastError(ERROR_ALREADY_EXISTS);
  return std::unique_ptr<NamedMutex>(new NamedMutex(-1, true, false));
}

NamedMutex::~NamedMutex() {
  // The lock file stays on disk. Deleting it could let one process lock the old file and another a
  // new one of the same name, both believing they are first.
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

// Gives up ownership only. The file lock stays until the object is destroyed, so Create elsewhere
// still reports that the mutex exists.
bool NamedMutex::Release() {
  if (!owned_) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  owned_ = false;
  return true;
}

// ---- NamedEvent ----

std::shared_ptr<NamedEvent> NamedEvent::Create(std::wstring_view name, bool manual_reset,
                                               bool initially_signalled) {
  // Held over both search and insert, so two threads creating the same name get one event. An
  // empty name skips the map and always gives a new, unshared event.
  std::lock_guard lock(EventsMutex());
  auto& events = Events();
  std::wstring key(name);
  if (!key.empty()) {
    if (auto it = events.find(key); it != events.end()) {
      if (auto existing = it->second.lock()) {
        SetLastError(ERROR_ALREADY_EXISTS);
        // The existing event keeps its own reset mode and state; the arguments of this call are
        // not applied.
        return existing;
      }
    }
  }
  auto event = std::make_shared<NamedEvent>(key, manual_reset, initially_signalled);
  if (!key.empty()) events[key] = event;
  SetLastError(ERROR_SUCCESS);
  return event;
}

std::shared_ptr<NamedEvent> NamedEvent::Open(std::wstring_view name) {
  std::lock_guard lock(EventsMutex());
  auto& events = Events();
  if (auto it = events.find(std::wstring(name)); it != events.end()) {
    if (auto existing = it->second.lock()) return existing;
    events.erase(it);
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

NamedEvent::~NamedEvent() {
  if (name_.empty()) return;
  std::lock_guard lock(EventsMutex());
  auto& events = Events();
  auto it = events.find(name_);
  // Between the last reference going and this lock, Create may have stored a new event under the
  // same name. The expired test leaves that one in place. As this takes EventsMutex(), a last
  // reference must not be dropped while holding it.
  if (it != events.end() && it->second.expired()) events.erase(it);
}

void NamedEvent::Set() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  if (manual_reset_) {
    cv_.notify_all();
  } else {
    // An auto-reset event lets one waiter through, so waking more would be useless.
    cv_.notify_one();
  }
}

void NamedEvent::Reset() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

DWORD NamedEvent::Wait(DWORD timeout_ms) {
  std::unique_lock lock(mutex_);
  // Tested under the lock before sleeping, so a Set that came before the wait is not lost, and a
  // timeout of 0 just polls the state.
  auto ready = [&] { return signalled_; };
  if (timeout_ms == INFINITE) {
    cv_.wait(lock, ready);
  } else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready)) {
    return WAIT_TIMEOUT;
  }
  // Consumed while the lock is still held, so one Set cannot release two waiters of an auto-reset
  // event.
  if (!manual_reset_) signalled_ = false;
  return WAIT_OBJECT_0;
}

bool SetNamedEvent(std::wstring_view name) {
  auto event = NamedEvent::Open(name);
  if (!event) return false;
  event->Set();
  return true;
}

// ---- UserNotification ----

UserNotification::UserNotification(UserNotification&& other) noexcept
    : owner_(other.owner_), id_(other.id_) {
  // Empties the source so that one object alone stands for the registration; Clear on the
  // moved-from one fails with ERROR_INVALID_HANDLE.
  other.owner_ = nullptr;
  other.id_ = 0;
}

UserNotification& UserNotification::operator=(UserNotification&& other) noexcept {
  if (this != &other) {
    // Removes the registration held so far, since its id is about to be overwritten.
    if (owner_) Clear();
    owner_ = other.owner_;
    id_ = other.id_;
    other.owner_ = nullptr;
    other.id_ = 0;
  }
  return *this;
}

bool UserNotification::Clear() {
  if (!owner_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Calls through a plain pointer, so the DeviceNotifications object must still exist at this
  // point.
  bool removed = owner_->Remove(id_);
  owner_ = nullptr;
  id_ = 0;
  return removed;
}

// ---- DeviceNotifications ----

DeviceNotifications::~DeviceNotifications() { StopWatching(); }

UserNotification DeviceNotifications::CeSetUserNotificationEx(
    const CE_NOTIFICATION_TRIGGER& trigger) {
  if (trigger.dwSize != CE_NOTIFICATION_TRIGGER{}.dwSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  if (trigger.dwType != CNT_EVENT || trigger.dwEvent != NOTIFICATION_EVENT_DEVICE_CHANGE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return {};
  }
  std::wstring_view app = trigger.lpszApplication;
  // The `<=` also refuses the prefix with nothing after it, so a stored event name is never empty.
  if (app.size() <= kNamedEventsPrefix.size() ||
      !EqualsNoCase(app.substr(0, kNamedEventsPrefix.size()), kNamedEventsPrefix)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  std::lock_guard lock(mutex_);
  std::uint32_t id = next_id_++;
  registrations_[id] = std::wstring(app.substr(kNamedEventsPrefix.size()));
  return UserNotification(this, id);
}

bool DeviceNotifications::Remove(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  if (registrations_.erase(id) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

std::size_t DeviceNotifications::RegistrationCount() const {
  std::lock_guard lock(mutex_);
  return registrations_.size();
}

void DeviceNotifications::SetChangeHook(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void DeviceNotifications::DeviceChanged() {
  std::function<void()> hook;
  std::vector<std::wstring> names;
  {
    std::lock_guard lock(mutex_);
    hook = hook_;
    for (const auto& [id, name] : registrations_) names.push_back(name);
  }
  // The facts are current before anyone is woken to read them.
  if (hook) hook();
  // Raised before the events are set, so a woken thread already sees the new count.
  changes_.fetch_add(1);
  // A name with no live event is skipped: SetNamedEvent opens events but does not create them.
  for (const auto& name : names) SetNamedEvent(name);
}

bool DeviceNotifications::StartWatching(const std::filesystem::path& image_dir,
                                        const std::filesystem::path& fs_root) {
  // Already watching: the folders of this second call are ignored until StopWatching has run.
  if (watcher_.joinable()) return true;
  int in = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (in < 0) return false;
  int dir_watch = ::inotify_add_watch(
      in, image_dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE);
  // May fail without stopping the watch; changes to device.json are still noticed then.
  int fs_watch =
      ::inotify_add_watch(in, fs_root.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
  int stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (dir_watch < 0 || stop < 0) {
    if (stop >= 0) ::close(stop);
    ::close(in);
    return false;
  }
  stop_fd_ = stop;
  // The thread owns the inotify descriptor and closes it when the loop ends. The stop descriptor
  // belongs to StopWatching.
  watcher_ = std::thread([this, in, stop, dir_watch, fs_watch] {
    WatchLoop(in, stop, dir_watch, fs_watch);
    ::close(in);
  });
  return true;
}

// Wakes the loop through the eventfd and joins before closing it, so the thread never polls a
// closed descriptor. It must not be called from the change hook on the watcher thread, which would
// be joining itself.
void DeviceNotifications::StopWatching() {
  if (!watcher_.joinable()) return;
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(stop_fd_, &one, sizeof one);
  watcher_.join();
  ::close(stop_fd_);
  stop_fd_ = -1;
}

void DeviceNotifications::WatchLoop(int inotify_fd, int stop_fd, int dir_watch, int fs_watch) {
  alignas(inotify_event) char buffer[4096];
  // Reads what is pending; true when it touches device.json or a folder of
  // the root (a card going in or out).
  auto drain = [&] {
    bool relevant = false;
    while (true) {
      ssize_t n = ::read(inotify_fd, buffer, sizeof buffer);
      // The descriptor does not block, so a failed read is the normal sign that the queue is
      // empty.
      if (n <= 0) break;
      for (char* p = buffer; p < buffer + n;) {
        auto* ev = reinterpret_cast<inotify_event*>(p);
        std::string name = ev->len ? std::string(ev->name) : std::string();
        if (ev->wd == dir_watch && name == "device.json") relevant = true;
        if (ev->wd == fs_watch && (ev->mask & IN_ISDIR)) relevant = true;
        // Records vary in length: the name's padded size, ev->len, has to be added to reach the
        // next one.
        p += sizeof(inotify_event) + ev->len;
      }
    }
    return relevant;
  };
  pollfd fds[2] = {{inotify_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  while (true) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    bool relevant = drain();
    // One save or copy comes as several events; let them settle into one change.
    while (::poll(fds, 2, 100) > 0) {
      if (fds[1].revents) return;
      // drain() stands on the left so that it runs even when `relevant` is already true. Otherwise
      // the events would stay unread and poll would return at once, again and again.
      relevant = drain() || relevant;
    }
    if (relevant) DeviceChanged();
  }
}

}  // namespace ce
