#include "platform/top_level_window.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/sync.h"
#include "wait_until.h"

namespace {

bool WaitFor(const std::atomic<int>& value, int expected) {
  return kvtest::WaitUntil([&] { return value.load() == expected; });
}

std::wstring UniqueTitle(const char* tag) {
  return L"Test window " + std::to_wstring(::getpid()) + L" " +
         std::wstring(tag, tag + std::char_traits<char>::length(tag));
}

TEST(TopLevelWindow, SecondPublisherIsRefusedAndAsksTheFirstToComeForward) {
  const std::wstring title = UniqueTitle("one");
  std::atomic<int> raised{0};
  auto first = ce::PublishTopLevelWindow(title, [&] { ++raised; });
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ce::PublishTopLevelWindow(title, [] {}), nullptr);

  // Another process asks, as a second start of the program does.
  const pid_t child = ::fork();
  if (child == 0) _exit(ce::BringTopLevelWindowToFront(title) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(WaitFor(raised, 1));
}

TEST(TopLevelWindow, TitleIsFreeAgainOnceThePublisherEnds) {
  const std::wstring title = UniqueTitle("two/../x");  // odd characters stay in the folder
  EXPECT_FALSE(ce::BringTopLevelWindowToFront(title));
  {
    auto first = ce::PublishTopLevelWindow(title, [] {});
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(ce::BringTopLevelWindowToFront(title));
  }
  EXPECT_FALSE(ce::BringTopLevelWindowToFront(title));
  std::atomic<int> raised{0};
  auto again = ce::PublishTopLevelWindow(title, [&] { ++raised; });
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(ce::BringTopLevelWindowToFront(title));
  EXPECT_TRUE(WaitFor(raised, 1));
}

TEST(TopLevelWindow, ASilentPeerDoesNotBlockOthers) {
  const std::wstring title = UniqueTitle("three");
  std::atomic<int> raised{0};
  auto pub = ce::PublishTopLevelWindow(title, [&] { ++raised; });
  ASSERT_NE(pub, nullptr);

  // Connects to the published socket and never writes a request.
  const auto dir = ce::PrivateRuntimeFolder();
  ASSERT_TRUE(dir.has_value());
  const std::string path =
      (*dir / ("korvane-window-" + ce::EncodeRuntimeName(title) + ".sock")).string();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(silent, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);

  EXPECT_TRUE(ce::BringTopLevelWindowToFront(title));
  EXPECT_TRUE(WaitFor(raised, 1));
  ::close(silent);
}

}  // namespace
