/*
 * Exercises named mutexes, named events and device-change notifications through their public
 * calls, comparing results and GetLastError codes. The mutex tests use several handles in one
 * process, then a forked child, to show how long a name stays taken. The event tests first poll
 * with Wait(0), then use BlockedWaiter to have real threads asleep inside Wait before Set is
 * called. The notification tests join the two halves: a registration made from a trigger names an
 * event, DeviceChanged signals it, and the test polls that event.
 */
#include "platform/sync.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "wait_until.h"

namespace ce {
namespace {

// Names of their own, so a running suite or a parallel test run never
// shares them.
std::wstring UniqueName(const wchar_t* base) {
  static int counter = 0;
  // The pid separates processes and the counter separates calls within one: in process 812 the
  // first two calls with "ev" give "ev-812-0" and "ev-812-1".
  return std::wstring(base) + L"-" + std::to_wstring(::getpid()) + L"-" +
         std::to_wstring(counter++);
}

TEST(NamedMutex, SecondCreatorSeesItExistsUntilTheFirstGoes) {
  std::wstring name = UniqueName(L"korvtest");
  auto first = NamedMutex::Create(name, true);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->AlreadyExisted());
  EXPECT_TRUE(first->Owned());

  auto second = NamedMutex::Create(name, true);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->AlreadyExisted());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(second->Owned());
  // Asking for ownership on an existing name yields a handle that owns nothing, so there is
  // nothing for it to release.
  EXPECT_FALSE(second->Release());

  EXPECT_TRUE(NamedMutex::Create(UniqueName(L"korvtest-other"), true));  // names are separate

  // The second handle is still open here, so the name must follow its owner and not just any open
  // handle.
  first.reset();
  auto third = NamedMutex::Create(name, true);
  ASSERT_TRUE(third);
  EXPECT_FALSE(third->AlreadyExisted());
}

TEST(NamedMutex, HeldAcrossProcessesAndFreedWhenTheHolderDies) {
  // Made before the fork so both processes use one name; a call in the child would put a different
  // pid into it.
  std::wstring name = UniqueName(L"korvtest-proc");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto held = NamedMutex::Create(name, true);
    char c = held && !held->AlreadyExisted() ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    ::pause();  // holds it until killed
    ::_exit(0);
  }
  char c = 0;
  // Blocks until the child has tried to create the mutex. Without this the parent could get there
  // first and become the owner itself.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  auto mine = NamedMutex::Create(name, true);
  ASSERT_TRUE(mine);
  EXPECT_TRUE(mine->AlreadyExisted());

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // The child has been reaped by now, so its hold cannot still be winding down. The parent's own
  // non-owning handle is open and must not keep the name taken.
  auto after = NamedMutex::Create(name, true);
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->AlreadyExisted());
}

TEST(NamedMutex, AnyNameStaysInsideTheLockFolder) {
  auto plain = NamedMutex::LockPath(L"x");
  for (const wchar_t* name : {L"../../etc/passwd", L"a/b", L"\\\\.\\x", L"\u00e9\u4e2d", L""}) {
    auto path = NamedMutex::LockPath(name);
    EXPECT_EQ(path.parent_path(), plain.parent_path()) << path;
    EXPECT_EQ(path.filename().string().find('/'), std::string::npos);
  }
  // Turning '/' into "%2F" while leaving '%' alone would map both names to one file, and two
  // unrelated mutexes would then exclude each other.
  EXPECT_NE(NamedMutex::LockPath(L"a/b"), NamedMutex::LockPath(L"a%2Fb"));
}

TEST(NamedMutex, UnusableRuntimeFolderFallsBackToAPrivateOne) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv may invalidate the pointer that getenv returned.
  std::string keep = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", "/nonexistent-runtime-dir", 1);
  auto path = NamedMutex::LockPath(L"x");
  auto mutex = NamedMutex::Create(UniqueName(L"korvtest-fallback"), true);
  // Restored ahead of the checks: a failing ASSERT leaves the test at once and would hand the
  // bogus folder to later tests.
  if (saved) {
    ::setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  EXPECT_EQ(path.parent_path(), "/tmp/korvane-" + std::to_string(::getuid()));
  ASSERT_TRUE(mutex);
  EXPECT_FALSE(mutex->AlreadyExisted());
}

TEST(NamedEvent, AutoResetAndManualReset) {
  auto autoe = NamedEvent::Create(UniqueName(L"ev"), false, false);
  EXPECT_EQ(autoe->Wait(0), WAIT_TIMEOUT);
  autoe->Set();
  EXPECT_EQ(autoe->Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(autoe->Wait(0), WAIT_TIMEOUT);  // the wait took it

  auto manual = NamedEvent::Create(UniqueName(L"ev"), true, true);
  EXPECT_EQ(manual->Wait(0), WAIT_OBJECT_0);
  // Waiting does not consume a manual-reset signal, so a second poll succeeds until Reset is
  // called.
  EXPECT_EQ(manual->Wait(0), WAIT_OBJECT_0);
  manual->Reset();
  EXPECT_EQ(manual->Wait(10), WAIT_TIMEOUT);
}

TEST(NamedEvent, OneNameOneEvent) {
  std::wstring name = UniqueName(L"OvrinEvent");
  auto a = NamedEvent::Create(name, false, false);
  // A fresh creation must clear the last error, or a stale code could make a new event look like
  // an existing one.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  auto b = NamedEvent::Create(name, false, false);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(a, b);
  EXPECT_TRUE(SetNamedEvent(name));
  EXPECT_EQ(a->Wait(0), WAIT_OBJECT_0);

  // Both handles refer to the same event, so both are dropped before the name is expected to be
  // gone.
  a.reset();
  b.reset();
  EXPECT_FALSE(NamedEvent::Open(name));
  EXPECT_FALSE(SetNamedEvent(name));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// True once thread `tid` of this process is asleep in the kernel.
bool IsAsleep(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // Searches from the end because a thread name may itself contain ')'. In "812 (a) b) S 1" the
  // last ')' is followed by a space and then the state, hence the offset of 2. A thread that has
  // gone leaves the line empty and gives false.
  const auto name_end = line.rfind(')');  // the state follows the (name)
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'S';
}

// A thread blocked in Wait(INFINITE) on `event`: the constructor returns
// only once the thread sleeps inside the wait, so a Set after it is sure to
// come after the Wait began.
class BlockedWaiter {
 public:
  explicit BlockedWaiter(NamedEvent& event)
      : event_(event), thread_([this] {
          tid_ = ::gettid();
          result_ = event_.Wait(INFINITE);
        }) {
    // Returned() ends the polling early when Wait comes straight back; Blocked() then reports
    // false.
    started_ = kvtest::WaitUntil([&] { return tid_ != 0 && (IsAsleep(tid_) || Returned()); });
  }
  // A test that failed half-way leaves the thread waiting: set it free.
  ~BlockedWaiter() {
    // Repeats Set because another waiter on the same auto-reset event may take a signal meant for
    // this thread, and join would then hang.
    while (!Returned()) {
      event_.Set();
      std::this_thread::yield();
    }
    thread_.join();
  }

  // Did the thread reach its Wait and block there?
  bool Blocked() const { return started_ && !Returned(); }
  bool Returned() const { return result_ != kPending; }
  // Whether the wait ended within the patience of the tests.
  bool Woke() const {
    return kvtest::WaitUntil([&] { return Returned(); }) && result_ == WAIT_OBJECT_0;
  }

 private:
  // Must differ from every result Wait can give: it is neither WAIT_OBJECT_0, WAIT_TIMEOUT nor
  // WAIT_FAILED (0xFFFFFFFF).
  static constexpr DWORD kPending = 0xFFFFFFFE;
  NamedEvent& event_;
  std::atomic<pid_t> tid_{0};
  std::atomic<DWORD> result_{kPending};
  bool started_ = false;
  // Declared last, since members are initialised in declaration order and the thread uses event_,
  // tid_ and result_ as soon as it starts.
  std::thread thread_;
};

TEST(NamedEvent, SetWakesAWaiterBlockedOnAnotherThread) {
  auto event = NamedEvent::Create(UniqueName(L"ev"), false, false);
  BlockedWaiter waiter(*event);
  ASSERT_TRUE(waiter.Blocked()) << "the waiter did not block in Wait";
  event->Set();
  EXPECT_TRUE(waiter.Woke());
  EXPECT_EQ(event->Wait(0), WAIT_TIMEOUT);  // the waiter took the signal
}

TEST(NamedEvent, OneSetWakesOneAutoResetWaiterAndEveryManualResetOne) {
  auto autoe = NamedEvent::Create(UniqueName(L"ev"), false, false);
  {
    BlockedWaiter first(*autoe), second(*autoe);
    ASSERT_TRUE(first.Blocked() && second.Blocked());
    autoe->Set();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return first.Returned() || second.Returned(); }));
    EXPECT_NE(first.Returned(), second.Returned()) << "one Set woke both";
    autoe->Set();  // lets the other one go
    EXPECT_TRUE(first.Woke() && second.Woke());
  }

  auto manual = NamedEvent::Create(UniqueName(L"ev"), true, false);
  BlockedWaiter first(*manual), second(*manual);
  ASSERT_TRUE(first.Blocked() && second.Blocked());
  manual->Set();
  EXPECT_TRUE(first.Woke() && second.Woke());
  EXPECT_EQ(manual->Wait(0), WAIT_OBJECT_0);  // and it stays set
}

CE_NOTIFICATION_TRIGGER DeviceChangeTrigger(const std::wstring& event) {
  CE_NOTIFICATION_TRIGGER t;
  t.dwType = CNT_EVENT;
  t.dwEvent = NOTIFICATION_EVENT_DEVICE_CHANGE;
  t.lpszApplication = std::wstring(kNamedEventsPrefix) + event;
  return t;
}

TEST(UserNotification, RegisteredEventIsSignalledUntilCleared) {
  DeviceNotifications notes;
  std::wstring name = UniqueName(L"OvrinEvent");
  auto event = NamedEvent::Create(name, false, false);
  UserNotification reg = notes.CeSetUserNotificationEx(DeviceChangeTrigger(name));
  ASSERT_TRUE(reg);
  EXPECT_EQ(notes.RegistrationCount(), 1u);

  int hook_runs = 0;
  notes.SetChangeHook([&] { ++hook_runs; });
  notes.DeviceChanged();
  // This poll also consumes the auto-reset signal, so the timeout after Clear proves that the
  // second DeviceChanged set nothing.
  EXPECT_EQ(event->Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(hook_runs, 1);
  EXPECT_EQ(notes.ChangeCount(), 1u);

  EXPECT_TRUE(reg.Clear());
  EXPECT_FALSE(reg.Clear());
  notes.DeviceChanged();
  EXPECT_EQ(event->Wait(0), WAIT_TIMEOUT);
  EXPECT_EQ(notes.RegistrationCount(), 0u);

  {
    UserNotification scoped = notes.CeSetUserNotificationEx(DeviceChangeTrigger(name));
    // The moved-from handle must give up its registration, so the count stays at 1 and drops once
    // when the scope ends.
    UserNotification moved = std::move(scoped);
    EXPECT_EQ(notes.RegistrationCount(), 1u);
  }
  EXPECT_EQ(notes.RegistrationCount(), 0u);  // gone with its handle
}

TEST(UserNotification, OnlyNamedEventDeviceChangeTriggersAreTaken) {
  DeviceNotifications notes;
  struct Case {
    void (*change)(CE_NOTIFICATION_TRIGGER&);
    DWORD error;
  };
  const Case cases[] = {
      {[](CE_NOTIFICATION_TRIGGER& t) { t.dwSize = 48; }, ERROR_INVALID_PARAMETER},
      {[](CE_NOTIFICATION_TRIGGER& t) { t.dwType = CNT_TIME; }, ERROR_NOT_SUPPORTED},
      {[](CE_NOTIFICATION_TRIGGER& t) { t.dwEvent = 1; }, ERROR_NOT_SUPPORTED},
      {[](CE_NOTIFICATION_TRIGGER& t) { t.lpszApplication = L"\\Windows\\app.exe"; },
       ERROR_INVALID_PARAMETER},
      {[](CE_NOTIFICATION_TRIGGER& t) { t.lpszApplication = std::wstring(kNamedEventsPrefix); },
       ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    // Starts from a valid trigger and spoils one field, so the error can only come from that
    // field. A bare prefix, for instance, leaves an empty event name.
    CE_NOTIFICATION_TRIGGER t = DeviceChangeTrigger(L"OvrinEvent1");
    c.change(t);
    EXPECT_FALSE(notes.CeSetUserNotificationEx(t).IsValid());
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(notes.RegistrationCount(), 0u);
}

}  // namespace
}  // namespace ce
