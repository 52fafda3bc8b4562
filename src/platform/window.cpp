/*
 * Holds one record per window, a single message queue shared by them all, and the mouse capture.
 * Desktop events come in when PeekMessage pumps the backend, which posts them to the queue;
 * GetMessage takes them out and DispatchMessage hands them to the window's procedure. SendMessage
 * calls that procedure directly and skips the queue. Functions that touch a window's record first
 * look the handle up with IsWindow, so a destroyed handle is ignored. Geometry, title and
 * visibility are kept here and passed on to the backend.
 */
#include "platform/window.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/window_backend.h"

namespace platform {

// A handle is the address of this record; width and height are those of the client area.
struct NativeWindow {
  std::string class_name;
  std::string title;  // Shift-JIS
  uint32_t class_style = 0;
  uint32_t style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  bool attached = false;  // the backend gave it a desktop side
  WindowProc proc = nullptr;
  // std::less<> lets GetProp and RemoveProp search with a string_view without building a string.
  std::map<std::string, void*, std::less<>> props;
};

namespace {

struct State {
  // Held by pointer so that a record's address, and so its handle, stays the same when the vector
  // grows or shrinks.
  std::vector<std::unique_ptr<NativeWindow>> windows;
  WindowHandle capture = nullptr;

  // Guards the queue and the two quit fields. The window list and the capture have no lock and
  // belong to the main thread.
  std::mutex queue_lock;
  std::deque<Msg> queue;
  // A flag rather than a queue entry, so PeekMessage can hold the quit back behind queued
  // messages.
  bool quit_pending = false;
  int quit_code = 0;
};

State& S() {
  static State state;
  return state;
}

WindowBackend& Desktop() { return *CurrentBackend().windows; }

// Only the pair 0, 0 means "any"; 0, 5 is an ordinary range.
bool InRange(uint32_t message, uint32_t first, uint32_t last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

// The caller must hold queue_lock. Only the last entry is compared, so order is kept: move, move
// becomes one entry, but move, click, move stays three.
void PostUnlocked(const Msg& msg) {
  State& s = S();
  // Mouse moves are a state, not a history: a newer one replaces a waiting one.
  if (msg.message == WM_MOUSEMOVE && !s.queue.empty() && s.queue.back().message == WM_MOUSEMOVE &&
      s.queue.back().window == msg.window) {
    s.queue.back() = msg;
    return;
  }
  s.queue.push_back(msg);
}

}  // namespace

uint32_t ClassStyleOf(WindowHandle window) { return IsWindow(window) ? window->class_style : 0; }

void DestroyAllWindows() {
  State& s = S();
  while (!s.windows.empty()) DestroyWindow(s.windows.back().get());
  // Taken only after the loop, because DestroyWindow locks the same non-recursive mutex. The
  // clearing also drops whatever the procedures posted while being destroyed, a quit included.
  std::lock_guard<std::mutex> lock(s.queue_lock);
  s.queue.clear();
  s.quit_pending = false;
}

WindowHandle CreateWindow(const WindowCreateParams& params) {
  State& s = S();
  auto owned = std::make_unique<NativeWindow>();
  NativeWindow* w = owned.get();
  w->class_name = std::string(params.class_name);
  w->title = std::string(params.title);
  w->class_style = params.class_style;
  w->style = params.style;
  w->x = params.x;
  w->y = params.y;
  w->width = params.width;
  w->height = params.height;
  w->proc = params.proc;
  std::string error;
  // On failure the record is freed on return; it was never listed and its procedure has seen no
  // message.
  if (!Desktop().Attach(w, w->title, params.x, params.y, params.width, params.height, &error)) {
    SetLastError(error);
    return nullptr;
  }
  w->attached = true;
  // Must come before the first SendMessage, which answers 0 for a window that is not in the list.
  s.windows.push_back(std::move(owned));

  // Lives on this stack frame, so the procedure may use the lparam pointer only during these two
  // messages.
  CreateStruct cs{params.create_params, params.x, params.y, params.width, params.height, params.style};
  LPARAM lp = reinterpret_cast<LPARAM>(&cs);
  // A null procedure also fails here, since SendMessage then answers 0.
  if (SendMessage(w, WM_NCCREATE, 0, lp) == 0 || SendMessage(w, WM_CREATE, 0, lp) == -1) {
    DestroyWindow(w);
    SetLastError("the window procedure refused the creation");
    return nullptr;
  }
  return w;
}

// The order matters: the procedure gets its last messages while the handle and its properties
// still work, and the record is freed last because the steps before it use the pointer.
void DestroyWindow(WindowHandle window) {
  State& s = S();
  if (!IsWindow(window)) return;
  SendMessage(window, WM_DESTROY, 0, 0);
  SendMessage(window, WM_NCDESTROY, 0, 0);
  if (s.capture == window) ReleaseCapture();
  {
    // The lock ends with this block, before the backend is called, because PostMessage takes the
    // same lock.
    std::lock_guard<std::mutex> lock(s.queue_lock);
    std::erase_if(s.queue, [window](const Msg& m) { return m.window == window; });
  }
  if (window->attached) Desktop().Detach(window);
  std::erase_if(s.windows, [window](const std::unique_ptr<NativeWindow>& w) { return w.get() == window; });
}

// Compares addresses without reading through the handle, so a handle already destroyed can be
// asked about.
bool IsWindow(WindowHandle window) {
  if (!window) return false;
  for (auto& w : S().windows)
    if (w.get() == window) return true;
  return false;
}

bool SetWindowText(WindowHandle window, std::string_view title_sjis) {
  if (!IsWindow(window)) return false;
  window->title = std::string(title_sjis);
  Desktop().SetTitle(window, window->title);
  return true;
}

std::string GetWindowText(WindowHandle window) { return IsWindow(window) ? window->title : std::string(); }

void GetClientSize(WindowHandle window, int* width, int* height) {
  int w = 0, h = 0;
  if (IsWindow(window)) {
    w = window->width;
    h = window->height;
  }
  if (width) *width = w;
  if (height) *height = h;
}

// Only updates the record. Unlike SetClientSize it does not call the backend, which is the side
// reporting the change; zero or negative sizes leave the last one standing.
void NoteClientSize(WindowHandle window, int width, int height) {
  if (!IsWindow(window) || width <= 0 || height <= 0) return;
  window->width = width;
  window->height = height;
}

void SetClientSize(WindowHandle window, int width, int height) {
  if (!IsWindow(window)) return;
  window->width = width;
  window->height = height;
  Desktop().SetClientSize(window, width, height);
}

void GetWindowPosition(WindowHandle window, int* x, int* y) {
  int px = 0, py = 0;
  if (IsWindow(window)) {
    // Separate locals keep the stored position intact when the backend gives no answer, as the
    // headless one does.
    int dx = 0, dy = 0;
    if (Desktop().GetPosition(window, &dx, &dy)) {
      window->x = dx;
      window->y = dy;
    }
    px = window->x;
    py = window->y;
  }
  if (x) *x = px;
  if (y) *y = py;
}

void SetWindowPosition(WindowHandle window, int x, int y) {
  if (!IsWindow(window)) return;
  window->x = x;
  window->y = y;
  Desktop().SetPosition(window, x, y);
}

void GetScreenSize(int* width, int* height) {
  int w = 0, h = 0;
  Desktop().GetScreenSize(&w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

void ShowWindow(WindowHandle window, int command) {
  if (!IsWindow(window)) return;
  // A minimised window counts as not visible; every command but these two marks it visible.
  window->visible = command != SW_HIDE && command != SW_MINIMIZE;
  Desktop().Show(window, command);
}

bool IsWindowVisible(WindowHandle window) { return IsWindow(window) && window->visible; }

void SetProp(WindowHandle window, std::string_view name, void* value) {
  if (IsWindow(window)) window->props[std::string(name)] = value;
}

// Null means either no such property or one stored as null.
void* GetProp(WindowHandle window, std::string_view name) {
  if (!IsWindow(window)) return nullptr;
  auto it = window->props.find(name);
  return it == window->props.end() ? nullptr : it->second;
}

void RemoveProp(WindowHandle window, std::string_view name) {
  if (!IsWindow(window)) return;
  auto it = window->props.find(name);
  if (it != window->props.end()) window->props.erase(it);
}

void SetCapture(WindowHandle window) {
  S().capture = window;
  if (IsWindow(window)) Desktop().CaptureMouse(true);
}

void ReleaseCapture() {
  WindowHandle previous = S().capture;
  S().capture = nullptr;
  if (previous) Desktop().CaptureMouse(false);
}

WindowHandle GetCapture() { return S().capture; }

LRESULT SendMessage(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (!IsWindow(window) || !window->proc) return 0;
  return window->proc(window, message, wparam, lparam);
}

// The handle is not looked up; a message for an unknown window is queued and comes to nothing in
// SendMessage.
bool PostMessage(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.queue_lock);
  PostUnlocked(Msg{window, message, wparam, lparam});
  return true;
}

// A second call before delivery replaces the exit code; there is still one WM_QUIT.
void PostQuitMessage(int exit_code) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.queue_lock);
  s.quit_pending = true;
  s.quit_code = exit_code;
}

bool PeekMessage(Msg* msg, WindowHandle window, uint32_t first, uint32_t last, bool remove) {
  // Must run before the lock is taken: the backend posts through PostMessage, which would
  // otherwise block on it.
  Desktop().PumpEvents();
  State& s = S();
  std::lock_guard<std::mutex> lock(s.queue_lock);
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if ((window && it->window != window) || !InRange(it->message, first, last)) continue;
    if (msg) *msg = *it;
    if (remove) s.queue.erase(it);
    return true;
  }
  // Reached when no queued message matches. The number range applies to the quit, the window
  // filter does not.
  if (s.quit_pending && InRange(WM_QUIT, first, last)) {
    if (msg) *msg = Msg{nullptr, WM_QUIT, static_cast<WPARAM>(s.quit_code), 0};
    if (remove) s.quit_pending = false;
    return true;
  }
  return false;
}

// The 10 ms limit on each wait makes the loop look at the queue again even if the desktop stays
// quiet, so posts from other threads are found. On WM_QUIT the record is still filled, with the
// exit code in wparam.
bool GetMessage(Msg* msg) {
  Msg local;
  Msg* out = msg ? msg : &local;
  while (!PeekMessage(out, nullptr, 0, 0, true)) Desktop().WaitForEvents(10);
  return out->message != WM_QUIT;
}

void TranslateMessage(const Msg&) {
  // Character messages are not used: the game reads keys as virtual keys only.
}

LRESULT DispatchMessage(const Msg& msg) { return SendMessage(msg.window, msg.message, msg.wparam, msg.lparam); }

LRESULT DefWindowProc(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM) {
  switch (message) {
    // Must not be 0, which CreateWindow takes as a refusal.
    case WM_NCCREATE: return 1;
    case WM_SYSCOMMAND:
      // The low four bits are masked off before comparing: 0xF063 is treated as 0xF060.
      switch (wparam & 0xFFF0) {
        // Sent through the window's own procedure, which can handle WM_CLOSE itself; if it passes
        // it back here, the window is destroyed.
        case SC_CLOSE: SendMessage(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        default: break;
      }
      return 0;
    case WM_CLOSE: DestroyWindow(window); return 0;
    default: return 0;
  }
}

void SetArrowCursor() { Desktop().SetArrowCursor(); }

uint32_t VirtualKeyFromName(std::string_view name) {
  std::string n;
  // The unsigned char cast is needed because std::tolower is undefined for negative char values.
  for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return static_cast<uint32_t>('A' + (n[0] - 'a'));
  if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return static_cast<uint32_t>(n[0]);
  // "f12" gives 12 and so VK_F1 + 11; "f0" and "f13" give 0. Other two- or three-character names
  // starting with f return 0 here and never reach the table.
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f') {
    int number = 0;
    for (size_t i = 1; i < n.size(); ++i) {
      if (n[i] < '0' || n[i] > '9') return 0;
      number = number * 10 + (n[i] - '0');
    }
    return number >= 1 && number <= 12 ? VK_F1 + static_cast<uint32_t>(number - 1) : 0;
  }
  // The names the desktop's key events use for the other keys the game knows.
  static const std::map<std::string, uint32_t, std::less<>> kNames = {
      {"backspace", VK_BACK},
      {"tab", VK_TAB},
      {"return", VK_RETURN},
      {"enter", VK_RETURN},
      {"keypad enter", VK_RETURN},
      {"left shift", VK_SHIFT},
      {"right shift", VK_SHIFT},
      {"shift", VK_SHIFT},
      {"left ctrl", VK_CONTROL},
      {"right ctrl", VK_CONTROL},
      {"ctrl", VK_CONTROL},
      {"left alt", VK_MENU},
      {"right alt", VK_MENU},
      {"alt", VK_MENU},
      {"pause", VK_PAUSE},
      {"escape", VK_ESCAPE},
      {"space", VK_SPACE},
      {"pageup", VK_PRIOR},
      {"pagedown", VK_NEXT},
      {"end", VK_END},
      {"home", VK_HOME},
      {"left", VK_LEFT},
      {"up", VK_UP},
      {"right", VK_RIGHT},
      {"down", VK_DOWN},
      {"insert", VK_INSERT},
      {"delete", VK_DELETE},
      // Gamepad buttons, by the names the key map file binds them with.
      {"pad_a", VK_GAMEPAD_A},
      {"pad_b", VK_GAMEPAD_B},
      {"pad_x", VK_GAMEPAD_X},
      {"pad_y", VK_GAMEPAD_Y},
      {"pad_leftshoulder", VK_GAMEPAD_LEFT_SHOULDER},
      {"pad_rightshoulder", VK_GAMEPAD_RIGHT_SHOULDER},
      {"pad_lefttrigger", VK_GAMEPAD_LEFT_TRIGGER},
      {"pad_righttrigger", VK_GAMEPAD_RIGHT_TRIGGER},
      {"pad_start", VK_GAMEPAD_MENU},
      {"pad_back", VK_GAMEPAD_VIEW},
      {"pad_leftstick", VK_GAMEPAD_LEFT_THUMBSTICK_BUTTON},
      {"pad_rightstick", VK_GAMEPAD_RIGHT_THUMBSTICK_BUTTON},
  };
  // The name is in lower case by now, so table keys must be too.
  auto it = kNames.find(n);
  return it == kNames.end() ? 0 : it->second;
}

// Does not pump the backend, so desktop events not yet taken in are not counted; a pending quit
// counts as one.
size_t PendingMessageCount() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.queue_lock);
  return s.queue.size() + (s.quit_pending ? 1 : 0);
}

}  // namespace platform
