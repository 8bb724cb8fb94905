// Named kernel objects: a mutex that is seen by every process of this host
// (single-instance checks), auto- or manual-reset events named within the
// process, and user notifications that signal a named event when the
// device changes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/error.h"
#include "platform/time_types.h"

namespace ce {

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;

// CreateMutex with a name. The name is shared by all processes of this user
// on this host: a lock file (flock) under $XDG_RUNTIME_DIR, or
// /tmp/korvane-<uid>/ without it. The first creator owns it until the object
// is destroyed or its process dies; later creators get an object with
// AlreadyExisted() and the last error ERROR_ALREADY_EXISTS.
// A folder only this user can use, for the host-side files behind named
// objects: $XDG_RUNTIME_DIR when it is private, else /tmp/korvane-<uid>.
std::optional<std::filesystem::path> PrivateRuntimeFolder();
// A name as a safe file-name part: letters, digits, '-' and '_' kept, every
// other UTF-8 byte escaped as %XX, so no name can leave the folder.
std::string EncodeRuntimeName(std::wstring_view name);

class NamedMutex {
 public:
  // nullptr when the lock file cannot be made (the last error says why).
  static std::unique_ptr<NamedMutex> Create(std::wstring_view name, bool initially_owned);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  bool AlreadyExisted() const { return already_existed_; }
  bool Owned() const { return owned_; }
  // ReleaseMutex: false with ERROR_NOT_OWNER-like ERROR_ACCESS_DENIED when not owned.
  bool Release();
  // The lock file for a name (for tests and diagnostics).
  static std::filesystem::path LockPath(std::wstring_view name);

 private:
  NamedMutex(int fd, bool already_existed, bool owned)
      : fd_(fd), already_existed_(already_existed), owned_(owned) {}
  int fd_ = -1;
  bool already_existed_ = false;
  bool owned_ = false;
};

// CreateEvent with a name, within this process: creating a name that exists
// returns the same event with ERROR_ALREADY_EXISTS. Thread-safe.
class NamedEvent {
 public:
  static std::shared_ptr<NamedEvent> Create(std::wstring_view name, bool manual_reset,
                                            bool initially_signalled);
  // The event of that name, or nullptr (ERROR_FILE_NOT_FOUND).
  static std::shared_ptr<NamedEvent> Open(std::wstring_view name);
  ~NamedEvent();

  const std::wstring& Name() const { return name_; }
  void Set();
  void Reset();
  // WAIT_OBJECT_0 when signalled (an auto-reset event is reset by the
  // wait that takes it), WAIT_TIMEOUT after timeout_ms (INFINITE waits).
  DWORD Wait(DWORD timeout_ms = INFINITE);

  NamedEvent(std::wstring name, bool manual_reset, bool signalled)
      : name_(std::move(name)), manual_reset_(manual_reset), signalled_(signalled) {}

 private:
  std::wstring name_;
  bool manual_reset_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_;
};

// SetEvent by name; false (ERROR_FILE_NOT_FOUND) when no such event exists.
bool SetNamedEvent(std::wstring_view name);

inline constexpr DWORD CNT_EVENT = 1;
inline constexpr DWORD CNT_TIME = 2;
inline constexpr DWORD NOTIFICATION_EVENT_DEVICE_CHANGE = 7;
inline constexpr std::wstring_view kNamedEventsPrefix = L"\\\\.\\Notifications\\NamedEvents\\";

// CE_NOTIFICATION_TRIGGER.
struct CE_NOTIFICATION_TRIGGER {
  DWORD dwSize = 52;
  DWORD dwType = 0;
  DWORD dwEvent = 0;
  std::wstring lpszApplication;
  std::wstring lpszArguments;
  SYSTEMTIME stStartTime;
  SYSTEMTIME stEndTime;
};

class DeviceNotifications;

// A registration (CeSetUserNotificationEx's handle); removed when destroyed
// or cleared (CeClearUserNotification).
class UserNotification {
 public:
  UserNotification() = default;
  UserNotification(DeviceNotifications* owner, std::uint32_t id) : owner_(owner), id_(id) {}
  ~UserNotification() {
    if (owner_) Clear();
  }
  UserNotification(UserNotification&& other) noexcept;
  UserNotification& operator=(UserNotification&& other) noexcept;
  UserNotification(const UserNotification&) = delete;
  UserNotification& operator=(const UserNotification&) = delete;

  bool IsValid() const { return owner_ != nullptr; }
  explicit operator bool() const { return IsValid(); }
  std::uint32_t Id() const { return id_; }
  // CeClearUserNotification; false (ERROR_INVALID_HANDLE) when not registered.
  bool Clear();

 private:
  DeviceNotifications* owner_ = nullptr;
  std::uint32_t id_ = 0;
};

// Who is told of device changes. The image watches device.json and the
// fs/ root folder (cards appearing and going) with inotify on a background
// thread and calls DeviceChanged(); tests call it by hand.
class DeviceNotifications {
 public:
  DeviceNotifications() = default;
  ~DeviceNotifications();
  DeviceNotifications(const DeviceNotifications&) = delete;
  DeviceNotifications& operator=(const DeviceNotifications&) = delete;

  // CeSetUserNotificationEx for a named-event trigger on device changes
  // (type CNT_EVENT, event NOTIFICATION_EVENT_DEVICE_CHANGE, application
  // "\\.\Notifications\NamedEvents\NAME"). Other triggers fail: a wrong
  // size or application with ERROR_INVALID_PARAMETER, other types or events
  // with ERROR_NOT_SUPPORTED (an invalid handle either way).
  UserNotification CeSetUserNotificationEx(const CE_NOTIFICATION_TRIGGER& trigger);
  // Signals the event of every registration (events that no longer exist
  // are skipped) and runs the change hooks.
  void DeviceChanged();
  std::size_t RegistrationCount() const;
  std::uint64_t ChangeCount() const { return changes_.load(); }

  // Runs on each device change before the events are signalled (the image
  // re-reads device.json there). Set once, before watching starts.
  void SetChangeHook(std::function<void()> hook);

  // Starts the watcher thread over `image_dir` (its device.json) and
  // `fs_root`; false when inotify is unavailable (hand signalling still works).
  bool StartWatching(const std::filesystem::path& image_dir, const std::filesystem::path& fs_root);
  void StopWatching();

 private:
  friend class UserNotification;
  bool Remove(std::uint32_t id);
  void WatchLoop(int inotify_fd, int stop_fd, int dir_watch, int fs_watch);

  mutable std::mutex mutex_;
  std::map<std::uint32_t, std::wstring> registrations_;  // id -> event name
  std::uint32_t next_id_ = 1;
  std::function<void()> hook_;
  std::atomic<std::uint64_t> changes_{0};
  std::thread watcher_;
  int stop_fd_ = -1;
};

}  // namespace ce
