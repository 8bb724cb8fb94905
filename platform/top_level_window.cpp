/*
 * Lets one process ask another of the same user to bring its window forward, through a Unix socket
 * whose path is derived from the window title. The publisher binds that path and serves it on a
 * background thread; the caller connects, writes a fixed request and closes. The callback runs on
 * the serving thread once the whole request has arrived. Destroying the publication stops and
 * joins that thread before the descriptors it polls are closed.
 */
#include "platform/top_level_window.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/sync.h"

namespace ce {
namespace {

constexpr char kRequest[] = "front\n";

// Both sides must derive the same path from the title, so publisher and caller share this
// function. Escaping lengthens names: one two-byte UTF-8 character takes six characters in the
// path.
std::optional<sockaddr_un> AddressFor(std::wstring_view title) {
  const auto dir = PrivateRuntimeFolder();
  if (!dir) return std::nullopt;
  const std::string path =
      (*dir / ("korvane-window-" + EncodeRuntimeName(title) + ".sock")).string();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must fit together with its terminating NUL. An overlong one is refused, since a
  // shortened path could collide with another title's.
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

// Uses the credentials the kernel holds for the connection, not anything the peer sends. A failed
// lookup counts as another user.
bool PeerIsThisUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// A connection that has not yet sent its whole request.
struct PendingClient {
  int fd;
  std::chrono::steady_clock::time_point deadline;
  std::string received;
};

// Milliseconds until the earliest deadline, for poll: -1 when none waits.
int MillisecondsUntilFirst(const std::vector<PendingClient>& clients) {
  if (clients.empty()) return -1;
  auto first = clients.front().deadline;
  for (const auto& client : clients) first = std::min(first, client.deadline);
  // Rounded up so that 0.4 ms left waits 1 ms instead of spinning on zero timeouts. A deadline
  // already past is clamped to 0, as a negative timeout would make poll wait without limit.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(first - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT32_MAX));
}

// Serves every connection from one poll that also watches the stop pipe, so
// neither a peer that says nothing nor one that is slow can hold the others
// or the stop.
class Publication : public TopLevelWindowPublication {
 public:
  Publication(int listen_fd, std::string path, std::function<void()> bring_to_front,
              std::chrono::milliseconds silent_peer_limit)
      : listen_fd_(listen_fd),
        path_(std::move(path)),
        bring_to_front_(std::move(bring_to_front)),
        silent_peer_limit_(silent_peer_limit) {
    // Without a pipe both ends stay -1, which poll ignores; the destructor's shutdown of the
    // listening socket then wakes the thread.
    if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { Serve(); });
  }
  ~Publication() override {
    // Set before the wake-up, so that the thread sees it as soon as poll returns.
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
  static constexpr std::size_t kMaxPending = 8;

  void Serve() {
    std::vector<PendingClient> clients;
    std::vector<pollfd> fds;
    while (!stop_) {
      fds.clear();
      // A full table leaves new callers in the listen backlog until a slot frees.
      fds.push_back({listen_fd_, static_cast<short>(clients.size() < kMaxPending ? POLLIN : 0), 0});
      fds.push_back({wake_[0], POLLIN, 0});
      for (const auto& client : clients) fds.push_back({client.fd, POLLIN, 0});
      const int ready = ::poll(fds.data(), fds.size(), MillisecondsUntilFirst(clients));
      if (stop_) break;
      if (ready < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
      for (std::size_t i = 0; i < clients.size(); ++i) {
        if (fds[i + 2].revents) ReadFrom(clients[i]);
      }
      // Runs after the reads, so a request that arrives right at its deadline still counts, and
      // before Accept, so closed descriptors are not polled again.
      DropFinishedAndLate(clients);
      if (fds[0].revents & POLLIN) Accept(clients);
    }
    for (const auto& client : clients) ::close(client.fd);
  }

  void Accept(std::vector<PendingClient>& clients) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (!PeerIsThisUser(fd)) {
      ::close(fd);
      return;
    }
    // The deadline is set once and not extended by later bytes, so sending slowly does not hold a
    // slot longer.
    clients.push_back({fd, std::chrono::steady_clock::now() + silent_peer_limit_, {}});
  }

  // Takes what the peer sent; once the request is whole (or cannot become
  // it) the client is marked finished by closing its descriptor.
  void ReadFrom(PendingClient& client) {
    char buffer[sizeof kRequest];
    // Asks only for the missing bytes: after "fro", three of the six remain. It cannot be zero
    // here, since a complete request finishes its client.
    const std::size_t wanted = sizeof kRequest - 1 - client.received.size();
    const auto n = ::read(client.fd, buffer, wanted);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n > 0) client.received.append(buffer, static_cast<std::size_t>(n));
    const std::string_view request(kRequest, sizeof kRequest - 1);
    const bool still_possible = request.starts_with(client.received);
    // Keeps waiting only while the bytes are a proper prefix of the request. End of stream, a read
    // error or a wrong byte falls through and closes the connection, without the callback unless
    // the request is whole.
    if (n > 0 && still_possible && client.received.size() < request.size()) return;
    if (client.received == request && bring_to_front_) bring_to_front_();
    Finish(client);
  }

  static void Finish(PendingClient& client) {
    ::close(client.fd);
    // -1 marks the entry for DropFinishedAndLate, which erases it later; erasing here would shift
    // the indexes Serve is walking.
    client.fd = -1;
  }

  static void DropFinishedAndLate(std::vector<PendingClient>& clients) {
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(clients, [now](PendingClient& client) {
      if (client.fd >= 0 && client.deadline <= now) Finish(client);
      return client.fd < 0;
    });
  }

  int listen_fd_;
  std::string path_;
  std::function<void()> bring_to_front_;
  std::chrono::milliseconds silent_peer_limit_;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<TopLevelWindowPublication> PublishTopLevelWindow(
    std::wstring_view title, std::function<void()> bring_to_front,
    std::chrono::milliseconds silent_peer_limit) {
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
  // bind fails on a path that already exists, hence the unlink before it.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 ||
      ::listen(fd, 4) != 0) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // From here the publication owns the descriptor and removes the socket file when destroyed.
  return std::make_unique<Publication>(fd, addr->sun_path, std::move(bring_to_front),
                                       silent_peer_limit);
}

bool BringTopLevelWindowToFront(std::wstring_view title) {
  const auto addr = AddressFor(title);
  if (!addr) return false;
  const int fd = ConnectTo(*addr);
  if (fd < 0) return false;
  // True means the whole request was handed to the socket, not that the window has already moved;
  // no reply is read.
  const bool sent =
      ::write(fd, kRequest, sizeof kRequest - 1) == static_cast<ssize_t>(sizeof kRequest - 1);
  ::close(fd);
  return sent;
}

}  // namespace ce
