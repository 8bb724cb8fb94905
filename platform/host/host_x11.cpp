/*
 * Loads libX11 with dlopen and talks to the X server through a table of function pointers, so
 * nothing here links against the library. Open fills the table, connects and hands both to the
 * session. The session's queries and requests each hold a Guard while they use the connection; it
 * takes the mutex and swaps the error handler. Window data comes in through Property, which Longs
 * and Text narrow to 32-bit and 8-bit items, and requests to the window manager go out through
 * Message. These helpers take no lock themselves, so call them under a Guard.
 */
#include "platform/host/host_x11.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/text.h"

namespace ce {
namespace {

// The few libX11 types this file needs, as the library's ABI has them.
using XDisplay = void;
using XWindow = unsigned long;
using XAtom = unsigned long;
constexpr XAtom kAnyPropertyType = 0;
constexpr int kClientMessage = 33;
constexpr long kSubstructureMasks = (1L << 19) | (1L << 20);  // redirect | notify

struct XClientMessage {
  int type;
  unsigned long serial;
  int send_event;
  XDisplay* display;
  XWindow window;
  XAtom message_type;
  int format;
  long data[5];
};
// XEvent is a union padded to 24 longs.
union XEventBuffer {
  XClientMessage client;
  // Message passes this buffer where libX11 expects a whole XEvent, so it must not be smaller than
  // one. With 8-byte longs the client message fills 96 of its 192 bytes.
  long pad[24];
};

// XGetClassHint allocates both strings; the caller releases each with XFree.
struct XClassHintRecord {
  char* res_name;
  char* res_class;
};

// Errors such as a window gone between two requests are not fatal here.
int IgnoreXError(XDisplay*, void*) { return 0; }

using XErrorHandler = int (*)(XDisplay*, void*);

}  // namespace

struct X11Session::Api {
  void* library = nullptr;
  XDisplay* (*OpenDisplay)(const char*) = nullptr;
  int (*CloseDisplay)(XDisplay*) = nullptr;
  int (*DefaultScreen)(XDisplay*) = nullptr;
  int (*DisplayWidth)(XDisplay*, int) = nullptr;
  int (*DisplayHeight)(XDisplay*, int) = nullptr;
  int (*DisplayWidthMM)(XDisplay*, int) = nullptr;
  int (*DisplayHeightMM)(XDisplay*, int) = nullptr;
  int (*DefaultDepth)(XDisplay*, int) = nullptr;
  XWindow (*DefaultRootWindow)(XDisplay*) = nullptr;
  XAtom (*InternAtom)(XDisplay*, const char*, int) = nullptr;
  int (*GetWindowProperty)(XDisplay*, XWindow, XAtom, long, long, int, XAtom, XAtom*, int*,
                           unsigned long*, unsigned long*, unsigned char**) = nullptr;
  int (*GetClassHint)(XDisplay*, XWindow, XClassHintRecord*) = nullptr;
  int (*Free)(void*) = nullptr;
  int (*SendEvent)(XDisplay*, XWindow, int, long, XEventBuffer*) = nullptr;
  int (*Flush)(XDisplay*) = nullptr;
  XErrorHandler (*SetErrorHandler)(XErrorHandler) = nullptr;
  // Mutable because the session's const methods lock it. It is not recursive, so a method that
  // holds a Guard must not call another that takes one.
  mutable std::mutex mutex;  // one request at a time on the connection

  // Our connection's errors come while our requests wait for replies: the
  // handler is ours only for that long, and the toolkit's comes back after.
  class Guard {
   public:
    // The lock is taken in the initialiser list, before the handler is swapped, and the destructor
    // restores the handler before the lock member is released. Two Guards on one session therefore
    // cannot interleave their swaps and restore the wrong handler.
    explicit Guard(const Api& api) : api_(api), lock_(api.mutex) {
      previous_ = api_.SetErrorHandler(IgnoreXError);
    }
    ~Guard() { api_.SetErrorHandler(previous_); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    const Api& api_;
    std::lock_guard<std::mutex> lock_;
    XErrorHandler previous_ = nullptr;
  };

  // The cast takes its type from the member being filled, and nothing checks it against the
  // library, so the declarations above must match libX11's signatures exactly.
  template <typename F>
  bool Load(F& function, const char* name) {
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
  }
  // Stops at the first missing symbol and leaves the later pointers null, so the table must not be
  // used after a false result.
  bool LoadAll() {
    return Load(OpenDisplay, "XOpenDisplay") && Load(CloseDisplay, "XCloseDisplay") &&
           Load(DefaultScreen, "XDefaultScreen") && Load(DisplayWidth, "XDisplayWidth") &&
           Load(DisplayHeight, "XDisplayHeight") && Load(DisplayWidthMM, "XDisplayWidthMM") &&
           Load(DisplayHeightMM, "XDisplayHeightMM") && Load(DefaultDepth, "XDefaultDepth") &&
           Load(DefaultRootWindow, "XDefaultRootWindow") && Load(InternAtom, "XInternAtom") &&
           Load(GetWindowProperty, "XGetWindowProperty") && Load(GetClassHint, "XGetClassHint") &&
           Load(Free, "XFree") && Load(SendEvent, "XSendEvent") && Load(Flush, "XFlush") &&
           Load(SetErrorHandler, "XSetErrorHandler");
  }

  // A property's items: bytes for format 8, longs for format 32.
  std::vector<unsigned char> Property(XDisplay* d, XWindow w, const char* name, int* format,
                                      unsigned long* items) const {
    XAtom type = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    *items = 0;
    // The 1 means "only if it exists": a name no client has interned gives 0, and then no window
    // can carry that property.
    const XAtom atom = InternAtom(d, name, 1);
    // Reads from offset 0 without deleting the property. The length counts 32-bit units, so 1 <<
    // 16 asks for at most 256 KiB and anything longer is cut there.
    if (atom == 0 ||
        GetWindowProperty(d, w, atom, 0, 1 << 16, 0, kAnyPropertyType, &type, format, items, &after,
                          &data) != 0 ||
        !data)
      return {};
    // Xlib hands out format 32 items as longs whatever their size: with 8-byte longs, three window
    // ids take 24 bytes, not 12.
    const std::size_t unit = *format == 32 ? sizeof(long) : *format == 16 ? sizeof(short) : 1;
    std::vector<unsigned char> bytes(data, data + *items * unit);
    Free(data);
    return bytes;
  }
  std::vector<long> Longs(XDisplay* d, XWindow w, const char* name) const {
    int format = 0;
    unsigned long items = 0;
    const auto bytes = Property(d, w, name, &format, &items);
    // Any other format gives an empty list, so callers need not tell a missing property from one
    // of the wrong shape.
    std::vector<long> out(format == 32 ? items : 0);
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(long));
    return out;
  }
  std::string Text(XDisplay* d, XWindow w, const char* name) const {
    int format = 0;
    unsigned long items = 0;
    const auto bytes = Property(d, w, name, &format, &items);
    return format == 8 ? std::string(bytes.begin(), bytes.end()) : std::string();
  }
  // The message goes to the root window, where the window manager listens, while the window field
  // names the target. True means that the event was queued, not that the window manager acted on
  // it.
  bool Message(XDisplay* d, XWindow w, const char* type, long first, long second) const {
    XEventBuffer event{};
    event.client.type = kClientMessage;
    event.client.send_event = 1;
    event.client.display = d;
    event.client.window = w;
    event.client.message_type = InternAtom(d, type, 0);
    event.client.format = 32;
    event.client.data[0] = first;
    event.client.data[1] = second;
    const bool sent = SendEvent(d, DefaultRootWindow(d), 0, kSubstructureMasks, &event) != 0;
    // XSendEvent leaves the event in the client's output buffer; without the flush it could wait
    // there until some later request.
    Flush(d);
    return sent;
  }
};

std::unique_ptr<X11Session> X11Session::Open() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  auto api = std::make_unique<Api>();
  api->library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!api->library) return nullptr;
  // Api has no destructor that closes the library, so the failure paths from here on call dlclose
  // themselves.
  if (!api->LoadAll()) {
    ::dlclose(api->library);
    return nullptr;
  }
  XErrorHandler previous = api->SetErrorHandler(IgnoreXError);
  XDisplay* display = api->OpenDisplay(name);
  api->SetErrorHandler(previous);
  if (!display) {
    ::dlclose(api->library);
    return nullptr;
  }
  // The constructor is private, which rules out make_unique.
  std::unique_ptr<X11Session> session(new X11Session());
  session->api_ = std::move(api);
  session->display_ = display;
  return session;
}

X11Session::~X11Session() {
  // Runs before the members are destroyed, so the function table is still there for the call.
  if (display_) api_->CloseDisplay(display_);
  // The library stays loaded: others in the process (the toolkit) may use it.
}

X11Screen X11Session::Screen() const {
  const Api::Guard guard(*api_);
  const int s = api_->DefaultScreen(display_);
  return X11Screen{api_->DisplayWidth(display_, s), api_->DisplayHeight(display_, s),
                   api_->DisplayWidthMM(display_, s), api_->DisplayHeightMM(display_, s),
                   api_->DefaultDepth(display_, s)};
}

std::vector<X11Window> X11Session::Clients() const {
  const Api::Guard guard(*api_);
  const Api& x = *api_;
  std::vector<X11Window> out;
  const XWindow root = x.DefaultRootWindow(display_);
  // Stays 0 when the atom does not exist; the state loop below then leaves every window visible.
  const XAtom hidden = x.InternAtom(display_, "_NET_WM_STATE_HIDDEN", 1);
  for (long id : x.Longs(display_, root, "_NET_CLIENT_LIST")) {
    const auto w = static_cast<XWindow>(id);
    X11Window window;
    window.id = static_cast<std::uint32_t>(w);
    const auto pid = x.Longs(display_, w, "_NET_WM_PID");
    if (!pid.empty()) window.pid = static_cast<DWORD>(pid.front());
    std::string title = x.Text(display_, w, "_NET_WM_NAME");
    if (title.empty()) title = x.Text(display_, w, "WM_NAME");
    window.title = Utf8ToWide(title);
    XClassHintRecord hint{nullptr, nullptr};
    if (x.GetClassHint(display_, w, &hint) != 0) {
      if (hint.res_class) window.class_name = Utf8ToWide(hint.res_class);
      if (hint.res_name) x.Free(hint.res_name);
      if (hint.res_class) x.Free(hint.res_class);
    }
    for (long state : x.Longs(display_, w, "_NET_WM_STATE"))
      if (hidden != 0 && static_cast<XAtom>(state) == hidden) window.visible = false;
    out.push_back(std::move(window));
  }
  return out;
}

bool X11Session::RequestClose(std::uint32_t window) const {
  const Api::Guard guard(*api_);
  return api_->Message(display_, window, "_NET_CLOSE_WINDOW", 0, 2);  // 2: from a pager
}

bool X11Session::RequestActivate(std::uint32_t window) const {
  const Api::Guard guard(*api_);
  // The fields are in the other order than for closing: here the source (2, a pager) comes first
  // and the timestamp second.
  return api_->Message(display_, window, "_NET_ACTIVE_WINDOW", 2, 0);
}

std::vector<std::uint32_t> X11Session::ClientIds() const {
  const Api::Guard guard(*api_);
  std::vector<std::uint32_t> ids;
  for (long id : api_->Longs(display_, api_->DefaultRootWindow(display_), "_NET_CLIENT_LIST"))
    ids.push_back(static_cast<std::uint32_t>(id));
  return ids;
}

std::uint32_t X11Session::ActiveWindow() const {
  const Api::Guard guard(*api_);
  const auto active =
      api_->Longs(display_, api_->DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW");
  // 0 covers both a missing property and a window manager that reports no active window.
  return active.empty() ? 0 : static_cast<std::uint32_t>(active.front());
}

}  // namespace ce
