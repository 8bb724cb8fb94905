// Ending a process against the platform's process table: the critical
// names, the close request, the warning, and the failures the user is told
// about.
#include "modules/system/taskman_kill.h"

#include <gtest/gtest.h>

#include "common/message_box.h"
#include "modules/system/taskman_tree.h"
#include "platform/text.h"
#include "taskman_fixture.h"

namespace korvane::test {
namespace {

// Each entry leads to a different ending: refusal by name, a close request that is obeyed or
// ignored, a process that cannot be opened, one that cannot be terminated. notes.exe closes its
// window but keeps running, and clock.exe is there to be ended from outside.
constexpr const char* kProcesses = R"({"processes": [
  {"id": "0x10", "exe": "NK.EXE", "protected": true},
  {"id": "0x20", "exe": "tmail.exe",
   "windows": [{"title": "Inbox", "class": "I", "closes_on_request": true}]},
  {"id": "0x30", "exe": "backup.exe", "windows": [{"title": "Backup", "class": "B"}]},
  {"id": "0x40", "exe": "locked.exe", "can_open": false},
  {"id": "0x50", "exe": "services.exe", "protected": true},
  {"id": "0x60", "exe": "notes.exe",
   "windows": [{"title": "Notes", "class": "N", "closes_on_request": true,
                "ends_process": false}]},
  {"id": "0x70", "exe": "clock.exe"}
]})";

struct Shown {
  std::wstring text, caption;
  unsigned type;
};

// Keeps the box type as well, so buttons and icon can be checked. The default answer is No, so a
// warning that a test did not plan for ends nothing.
class Boxes : public MessageBoxSink {
 public:
  int Show(const std::wstring& text, const std::wstring& caption, unsigned type) override {
    shown.push_back({text, caption, type});
    return answer;
  }
  int answer = IDNO;
  std::vector<Shown> shown;
};

// Runs ProcessEnder against a real process table built from the JSON, with its wait and busy hooks
// replaced by recorders. No test really sleeps, and the recorded lists show how far an attempt
// got.
class ProcessEnderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_image.IsOpen()) << m_image.Error();
    SetMessageBoxSink(&m_boxes);
    // The tree is collected once, so its items stay as they were even after a test ends their
    // processes.
    CollectProcessTree(m_tree, m_image.Kernel(), nullptr, L"Pocket_PC");
  }
  void TearDown() override { SetMessageBoxSink(nullptr); }

  const ProcessItem& Item(const std::wstring& text) const {
    for (const auto& item : m_tree.processes)
      if (item->text == text) return *item;
    ADD_FAILURE() << "no process item";
    // A reference has to be returned even after the failure is noted, so the first item stands in;
    // the tree must not be empty.
    return *m_tree.processes.front();
  }
  // Ends the item `text` as the page does: its name, node and window folder.
  EndProcessResult End(const std::wstring& text, const std::wstring& asNamed = L"") {
    // The ender is new for each call, but the recorders belong to the fixture, so waits and busy
    // changes add up over several calls in one test.
    ProcessEnder ender(m_image.Kernel());
    ender.wait = [this](std::chrono::milliseconds ms) { m_waits.push_back(ms); };
    ender.busy = [this](bool on) { m_busy.push_back(on); };
    const ProcessItem& item = Item(text);
    // asNamed replaces only the name that is passed; the process and window nodes still come from
    // the item found by text.
    return ender.End(asNamed.empty() ? text : asNamed, item.process.get(), item.window.get());
  }

  TaskImage m_image{kProcesses, {}};
  ProcessTree m_tree;
  Boxes m_boxes;
  std::vector<std::chrono::milliseconds> m_waits;
  std::vector<bool> m_busy;
};

TEST_F(ProcessEnderTest, CriticalNamesAreRefusedInAnyCase) {
  for (const wchar_t* name : {L"NK.EXE", L"nk.exe", L"Device.exe", L"GWES.exe", L"filesys.EXE"})
    EXPECT_TRUE(IsCriticalProcess(name)) << ce::WideToUtf8(name);
  for (const wchar_t* name : {L"nk.ex", L"services.exe", L"device.exe.bak", L""})
    EXPECT_FALSE(IsCriticalProcess(name)) << ce::WideToUtf8(name);

  EXPECT_EQ(End(L"NK.EXE"), EndProcessResult::Critical);
  ASSERT_EQ(m_boxes.shown.size(), 1u);
  EXPECT_EQ(m_boxes.shown[0].text, kCriticalProcessText);
  EXPECT_EQ(m_boxes.shown[0].caption, L"Unable to Terminate Process");
  EXPECT_EQ(m_boxes.shown[0].type, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_TRUE(m_image.IsRunning(0x10));
  EXPECT_FALSE(RemovesItem(EndProcessResult::Critical));
}

TEST_F(ProcessEnderTest, WindowThatClosesOnRequestEndsWithoutTheWarning) {
  EXPECT_EQ(End(L"tmail.exe"), EndProcessResult::WindowClosed);
  EXPECT_TRUE(m_boxes.shown.empty());
  // One wait of 200 ms gives the window time to act on the close request before it is looked at
  // again.
  EXPECT_EQ(m_waits, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(200)}));
  EXPECT_FALSE(m_image.IsRunning(0x20));
  EXPECT_TRUE(RemovesItem(EndProcessResult::WindowClosed));

  // A window that goes while its program stays: the item goes all the same.
  EXPECT_EQ(End(L"notes.exe"), EndProcessResult::WindowClosed);
  // WindowClosed speaks of the window, not the process, and RemovesItem goes by that result alone.
  EXPECT_TRUE(m_image.IsRunning(0x60));
}

TEST_F(ProcessEnderTest, WindowThatStaysLeadsToTheWarning) {
  m_boxes.answer = IDNO;
  EXPECT_EQ(End(L"backup.exe"), EndProcessResult::Declined);
  ASSERT_EQ(m_boxes.shown.size(), 1u);
  EXPECT_EQ(m_boxes.shown[0].text, kTerminateWarning);
  EXPECT_EQ(m_boxes.shown[0].caption, L"Warning");
  EXPECT_EQ(m_boxes.shown[0].type, MB_YESNO | MB_ICONEXCLAMATION);
  EXPECT_EQ(m_waits.size(), 1u);
  EXPECT_TRUE(m_image.IsRunning(0x30));
  // Declining stops before the busy state is ever switched on; it covers only the attempt that
  // follows a Yes.
  EXPECT_TRUE(m_busy.empty());

  m_boxes.answer = IDYES;
  EXPECT_EQ(End(L"backup.exe"), EndProcessResult::Ended);
  EXPECT_FALSE(m_image.IsRunning(0x30));
  // The exit code is -1 seen as an unsigned 32-bit value.
  EXPECT_EQ(m_image.Kernel().ExitCodeOf(0x30), 0xFFFFFFFFu);
  EXPECT_EQ(m_busy, (std::vector<bool>{true, false}));
}

// Neither process in the table has a window, so each attempt goes straight to the warning, and Yes
// carries it on to the failure.
TEST_F(ProcessEnderTest, FailuresAreToldAndDecideTheItem) {
  m_boxes.answer = IDYES;
  struct Case {
    const wchar_t* name;
    EndProcessResult result;
    const wchar_t* message;
    const wchar_t* caption;
    unsigned type;
    bool removes;
  };
  const Case cases[] = {
      {L"locked.exe", EndProcessResult::AlreadyGone, kProcessGoneText, L"Korvane",
       MB_OK | MB_ICONEXCLAMATION, true},
      {L"services.exe", EndProcessResult::AccessDenied,
       L"The operation could not be completed.\n\nAccess is denied.",
       L"Unable To Terminate Process", MB_OK | MB_ICONERROR, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ce::WideToUtf8(c.name));
    // Both lists are cleared for each case, since the checks below expect exactly two boxes and
    // one busy pair.
    m_boxes.shown.clear();
    m_busy.clear();
    EXPECT_EQ(End(c.name), c.result);
    ASSERT_EQ(m_boxes.shown.size(), 2u);  // the warning, then what went wrong
    EXPECT_EQ(m_boxes.shown[1].text, c.message);
    EXPECT_EQ(m_boxes.shown[1].caption, c.caption);
    EXPECT_EQ(m_boxes.shown[1].type, c.type);
    EXPECT_EQ(RemovesItem(c.result), c.removes);
    // Busy is switched off after a failure too, or the wait cursor would outlast the attempt.
    EXPECT_EQ(m_busy, (std::vector<bool>{true, false}));
  }
  EXPECT_TRUE(m_image.IsRunning(0x50));

  // Ended behind the tree's back: it can no longer be opened.
  m_boxes.shown.clear();
  // Terminated directly through the kernel, so the tree still holds an item for a process that is
  // already gone.
  ce::ProcessHandle handle = m_image.Kernel().OpenProcess(ce::PROCESS_ALL_ACCESS, 0x70);
  ASSERT_TRUE(m_image.Kernel().TerminateProcess(handle, 1));
  EXPECT_EQ(End(L"clock.exe"), EndProcessResult::AlreadyGone);
  EXPECT_EQ(m_boxes.shown.back().text, kProcessGoneText);
}

TEST_F(ProcessEnderTest, NothingWithoutAProcess) {
  ProcessEnder ender(m_image.Kernel());
  EXPECT_EQ(ender.End(L"a.exe", nullptr, nullptr), EndProcessResult::NotAProcess);
  // A node made from a blank entry must be turned down just like a null node, and without any
  // message.
  ce::PROCESSENTRY32 zero;
  const CProcessNode idle(zero, L"");
  EXPECT_EQ(ender.End(L"idle.exe", &idle, nullptr), EndProcessResult::NotAProcess);
  EXPECT_TRUE(m_boxes.shown.empty());
}

}  // namespace
}  // namespace korvane::test
