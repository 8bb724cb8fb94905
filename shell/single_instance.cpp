/*
 * Decides by a file lock which start is the running instance and carries later starts' requests to
 * it over a Unix socket. Claim takes the lock, binds the socket and starts Serve on a thread; a
 * start that finds the lock taken goes through AskToRaise instead. Release undoes a claim, and
 * Claim itself begins with it.
 */
#include "shell/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace korvane {
namespace {

bool FillAddress(const std::filesystem::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string s = path.string();
  // Room is needed for the closing zero too: with a 108-byte sun_path, 107 bytes is the longest
  // path.
  if (s.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

void AskToRaise(const std::filesystem::path& socketPath) {
  sockaddr_un addr;
  if (!FillAddress(socketPath, addr)) return;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const char request[] = "raise\n";
    [[maybe_unused]] const auto n = ::write(fd, request, sizeof request - 1);
  }
  ::close(fd);
}

}  // namespace

std::filesystem::path InstanceChannel::DefaultDir() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return runtime;
  return std::filesystem::temp_directory_path();
}

bool InstanceChannel::Claim(const std::filesystem::path& dir, const std::string& name,
                            std::function<void()> raise) {
  Release();
  const std::string base = name + "-" + std::to_string(::getuid());
  const auto lockPath = dir / (base + ".lock");
  m_socketPath = dir / (base + ".sock");

  m_hLock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (m_hLock < 0) return true;  // no lock to be had: run alone rather than not at all
  // The kernel drops this lock when its holder ends, even by a crash, so a leftover lock file does
  // not block a start.
  if (::flock(m_hLock, LOCK_EX | LOCK_NB) != 0) {
    ::close(m_hLock);
    m_hLock = -1;
    AskToRaise(m_socketPath);
    return false;
  }

  sockaddr_un addr;
  if (!FillAddress(m_socketPath, addr)) return true;
  ::unlink(m_socketPath.c_str());  // left by a crashed instance; we hold the lock
  m_hSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_hSocket < 0) return true;
  if (::bind(m_hSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(m_hSocket, 4) != 0) {
    ::close(m_hSocket);
    m_hSocket = -1;
    return true;
  }
  m_raise = std::move(raise);
  // Release above left this true; were it still true, Serve would return at once.
  m_bStop = false;
  m_thread = std::thread([this] { Serve(); });
  return true;
}

void InstanceChannel::Serve() {
  while (!m_bStop) {
    const int client = ::accept(m_hSocket, nullptr, nullptr);
    if (client < 0) {
      if (m_bStop || errno != EINTR) break;
      continue;
    }
    char buffer[16];
    const auto n = ::read(client, buffer, sizeof buffer);
    ::close(client);
    // Runs on the worker thread, so the callback must not call Release, which joins that thread.
    if (n > 0 && !m_bStop && m_raise) m_raise();
  }
}

void InstanceChannel::Release() {
  m_bStop = true;
  // Shutdown wakes the blocked accept; the socket is closed only after the join, when Serve can no
  // longer use it.
  if (m_hSocket >= 0) ::shutdown(m_hSocket, SHUT_RDWR);
  if (m_thread.joinable()) m_thread.join();
  if (m_hSocket >= 0) {
    ::close(m_hSocket);
    ::unlink(m_socketPath.c_str());
    m_hSocket = -1;
  }
  // Given up last: sooner, a new instance could bind its socket and have it unlinked here.
  if (m_hLock >= 0) {
    ::close(m_hLock);
    m_hLock = -1;
  }
}

}  // namespace korvane
