#include "platform/top_level_window.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "platform/error.h"
#include "platform/sync.h"

namespace ce {
namespace {

constexpr char kRequest[] = "front\n";

std::optional<sockaddr_un> AddressFor(std::wstring_view title) {
  const auto dir = PrivateRuntimeFolder();
  if (!dir) return std::nullopt;
  const std::string path =
      (*dir / ("korvane-window-" + EncodeRuntimeName(title) + ".sock")).string();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

int ConnectTo(const sockaddr_un& addr) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool PeerIsThisUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

class Publication : public TopLevelWindowPublication {
 public:
  Publication(int listen_fd, std::string path, std::function<void()> bring_to_front)
      : listen_fd_(listen_fd), path_(std::move(path)), bring_to_front_(std::move(bring_to_front)) {
    if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { Serve(); });
  }
  ~Publication() override {
    stop_ = true;
    if (wake_[1] >= 0) {
      [[maybe_unused]] auto n = ::write(wake_[1], "x", 1);
    }
    ::shutdown(listen_fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(listen_fd_);
    ::unlink(path_.c_str());
    for (int fd : wake_)
      if (fd >= 0) ::close(fd);
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      const int ready = ::poll(fds, wake_[0] >= 0 ? 2 : 1, -1);
      if (stop_) break;
      if (ready < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (!(fds[0].revents & POLLIN)) {
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
        continue;
      }
      const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      HandleClient(client);
      ::close(client);
    }
  }

  void HandleClient(int client) {
    if (!PeerIsThisUser(client)) return;
    // A peer that connects and says nothing must not stall the listener.
    pollfd in{client, POLLIN, 0};
    if (::poll(&in, 1, 1000) <= 0) return;
    char buffer[sizeof kRequest] = {};
    const auto n = ::read(client, buffer, sizeof buffer - 1);
    if (n == static_cast<ssize_t>(sizeof kRequest - 1) &&
        std::memcmp(buffer, kRequest, sizeof kRequest - 1) == 0 && bring_to_front_) {
      bring_to_front_();
    }
  }

  int listen_fd_;
  std::string path_;
  std::function<void()> bring_to_front_;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<TopLevelWindowPublication> PublishTopLevelWindow(
    std::wstring_view title, std::function<void()> bring_to_front) {
  const auto addr = AddressFor(title);
  if (!addr) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  // A socket that still answers belongs to a live publisher; one that does
  // not was left by a process that died, and is taken over.
  if (const int probe = ConnectTo(*addr); probe >= 0) {
    ::close(probe);
    SetLastError(ERROR_ALREADY_EXISTS);
    return nullptr;
  }
  ::unlink(addr->sun_path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 ||
      ::listen(fd, 4) != 0) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return std::make_unique<Publication>(fd, addr->sun_path, std::move(bring_to_front));
}

bool BringTopLevelWindowToFront(std::wstring_view title) {
  const auto addr = AddressFor(title);
  if (!addr) return false;
  const int fd = ConnectTo(*addr);
  if (fd < 0) return false;
  const bool sent =
      ::write(fd, kRequest, sizeof kRequest - 1) == static_cast<ssize_t>(sizeof kRequest - 1);
  ::close(fd);
  return sent;
}

}  // namespace ce
