#include "platform/top_level_window.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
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

// Connects to the published socket the way BringTopLevelWindowToFront does,
// but leaves the sending to the test.
int ConnectRaw(const std::wstring& title) {
  const auto dir = ce::PrivateRuntimeFolder();
  if (!dir) return -1;
  const std::string path =
      (*dir / ("korvane-window-" + ce::EncodeRuntimeName(title) + ".sock")).string();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True once the publisher has hung up on `fd` (the read sees end of file).
bool HungUp(int fd) {
  pollfd in{fd, POLLIN, 0};
  char byte = 0;
  return ::poll(&in, 1, 0) == 1 && ::read(fd, &byte, 1) == 0;
}

constexpr std::chrono::hours kNeverDropped{1};

TEST(TopLevelWindow, SilentPeerHoldsNeitherOtherCallersNorTheStop) {
  const std::wstring title = UniqueTitle("three");
  std::atomic<int> raised{0};
  auto pub = ce::PublishTopLevelWindow(
      title, [&] { ++raised; }, kNeverDropped);
  ASSERT_NE(pub, nullptr);
  const int silent = ConnectRaw(title);
  ASSERT_GE(silent, 0);

  // Served after the silent peer was accepted (the backlog is first come, first served).
  EXPECT_TRUE(ce::BringTopLevelWindowToFront(title));
  EXPECT_TRUE(WaitFor(raised, 1));
  EXPECT_FALSE(HungUp(silent));

  // The peer would be kept for an hour: only an interrupting stop ends this.
  auto stopped = std::async(std::launch::async, [&] { pub.reset(); });
  EXPECT_TRUE(kvtest::WaitUntil(
      [&] { return stopped.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_TRUE(kvtest::WaitUntil([&] { return HungUp(silent); }));
  ::close(silent);
}

TEST(TopLevelWindow, RequestMayArriveInPiecesButSilenceIsDroppedAfterTheLimit) {
  const std::wstring title = UniqueTitle("four");
  std::atomic<int> raised{0};
  auto pub = ce::PublishTopLevelWindow(
      title, [&] { ++raised; }, std::chrono::milliseconds(250));
  ASSERT_NE(pub, nullptr);

  const int silent = ConnectRaw(title);
  ASSERT_GE(silent, 0);
  EXPECT_TRUE(kvtest::WaitUntil([&] { return HungUp(silent); }));
  ::close(silent);
  EXPECT_EQ(raised.load(), 0);

  struct Case {
    const char* first;
    const char* second;
    int raised_after;
  };
  const Case cases[] = {
      {"fr", "ont\n", 1},  // split request counts
      {"fx", "", 1},       // not the request: refused, count unchanged
      {"front", "", 1},    // incomplete and closed: refused
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "|" + c.second);
    const int fd = ConnectRaw(title);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, c.first, std::strlen(c.first)),
              static_cast<ssize_t>(std::strlen(c.first)));
    if (*c.second) {
      ASSERT_EQ(::write(fd, c.second, std::strlen(c.second)),
                static_cast<ssize_t>(std::strlen(c.second)));
    }
    ::shutdown(fd, SHUT_WR);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return HungUp(fd); }));
    ::close(fd);
    EXPECT_EQ(raised.load(), c.raised_after);
  }
}

}  // namespace
