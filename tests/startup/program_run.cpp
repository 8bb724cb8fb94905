/*
 * Spawns a child with its stderr sent to a file, then watches it from outside through waitpid and
 * the X server. The constructor sets m_pid; WaitForExit reaps the child and keeps its code in
 * m_nExit, which Running and the destructor build on. Windows lists the viewable top-level windows
 * that carry the child's pid, and WaitForWindow and CloseWindows filter that list by exact title.
 * The window methods use short-lived display connections, so no X state is kept between calls.
 */
#include "program_run.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "wait_until.h"

namespace kvtest {
namespace {

using DisplayPtr = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

DisplayPtr OpenDisplay() { return DisplayPtr(XOpenDisplay(nullptr), &XCloseDisplay); }

long WindowPid(Display* display, Window window) {
  // True asks for an existing atom: if no client has interned the name, no window can carry the
  // property and the answer is -1.
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return -1;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    // Xlib hands format 32 items back as longs, even where a long has 64 bits, hence the cast.
    if (count == 1 && format == 32) pid = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return pid;
}

std::string WindowTitle(Display* display, Window window) {
  XTextProperty text{};
  std::string title;
  if (XGetWMName(display, window, &text) && text.value) {
    title.assign(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
  }
  return title;
}

std::vector<std::string> Environment(const std::filesystem::path& runtimeDir) {
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtimeDir.string(), "KORVANE_NO_LAUNCH=1"};
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    // A match at position 0 is a prefix test. Inherited values are dropped so that neither name
    // appears twice in the child's environment.
    if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 && entry.rfind("KORVANE_NO_LAUNCH=", 0) != 0)
      env.push_back(entry);
  }
  return env;
}

}  // namespace

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& runtimeDir,
                       const std::filesystem::path& errFile)
    : m_errFile(errFile) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::vector<std::string> env = Environment(runtimeDir);
  std::vector<char*> argp, envp;
  // The pointers lead into the strings of argv and env, so neither vector may change before
  // posix_spawn has returned.
  for (const auto& a : argv) argp.push_back(const_cast<char*>(a.c_str()));
  argp.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argp.data(), envp.data()) != 0)
    m_pid = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ProgramRun::~ProgramRun() {
  // The pid test must come first, since kill with -1 would signal every process the user may
  // signal. The waitpid after the kill leaves no zombie behind.
  if (m_pid > 0 && Running()) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
}

bool ProgramRun::Running() { return WaitForExit(std::chrono::milliseconds(0)) == -1; }

int ProgramRun::WaitForExit(std::chrono::milliseconds timeout) {
  // A stored code is returned without another waitpid: the child is already reaped and its pid may
  // by now belong to another process.
  if (m_pid <= 0 || m_nExit != -1) return m_nExit;
  int status = 0;
  if (!WaitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeout)) return -1;
  // A child ended by SIGKILL (9) gives 128 + 9 = 137.
  m_nExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return m_nExit;
}

std::string ProgramRun::Stderr() const {
  std::ifstream in(m_errFile);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<TopWindow> ProgramRun::Windows() const {
  std::vector<TopWindow> out;
  DisplayPtr display = OpenDisplay();
  if (!display || m_pid <= 0) return out;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // Direct children of the root are examined; a window reparented into a window manager's frame is
  // not among them.
  if (!XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children,
                  &count))
    return out;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display.get(), children[i], &attributes) ||
        attributes.map_state != IsViewable)
      continue;
    if (WindowPid(display.get(), children[i]) != m_pid) continue;
    out.push_back({children[i], WindowTitle(display.get(), children[i])});
  }
  if (children) XFree(children);
  return out;
}

bool ProgramRun::WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) const {
  return WaitUntil(
      [&] {
        for (const auto& window : Windows())
          if (window.title == title) return true;
        return false;
      },
      timeout);
}

int ProgramRun::CloseWindows(const std::string& title) const {
  DisplayPtr display = OpenDisplay();
  if (!display) return 0;
  const Atom protocols = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display.get(), "WM_DELETE_WINDOW", False);
  int closed = 0;
  for (const auto& window : Windows()) {
    if (window.title != title) continue;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window. The
    // count returned is of requests sent, not of windows gone, so callers wait for the exit to see
    // the effect.
    XSendEvent(display.get(), window.id, False, NoEventMask, &event);
    ++closed;
  }
  XFlush(display.get());
  return closed;
}

}  // namespace kvtest
