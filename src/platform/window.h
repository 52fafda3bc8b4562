#pragma once
// Windows and their message queue.
//
// The game's window procedure sees the same messages it would get from a desktop window system: the real
// backend (platform/sdl/) turns desktop events into WM_* records (keys as virtual keys, mouse positions in
// client pixels, the close box as WM_SYSCOMMAND/SC_CLOSE, focus loss as WM_ACTIVATEAPP with wparam 0). The
// headless backend has windows without anything on screen; tests and the headless runner post the input
// messages themselves. The backend is chosen once at start (platform/backend.h).
//
// Queue rules the game relies on: messages are fetched one at a time and can be peeked without removing;
// consecutive WM_MOUSEMOVE messages to one window collapse into the latest; WM_QUIT is delivered once no
// other message waits. All of this runs on the main thread; posting is also safe from other threads.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/messages.h"

namespace platform {

// Window styles that matter to the game (the decorations themselves belong to the window manager).
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t CS_DBLCLKS = 0x0008;

using WindowProc = LRESULT (*)(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam);

// What WM_NCCREATE and WM_CREATE carry in their lparam (a pointer to this record).
struct CreateStruct {
  void* create_params = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
  uint32_t style = 0;
};

struct WindowCreateParams {
  std::string_view class_name;  // kept as data: shown by nothing, compared by nothing
  std::string_view title;       // Shift-JIS, as the game holds it
  uint32_t class_style = 0;     // CS_DBLCLKS: a second click in quick succession arrives as ..DBLCLK
  uint32_t style = 0;
  int x = 0, y = 0, width = 400, height = 400;
  WindowProc proc = nullptr;
  void* create_params = nullptr;
};

// Creates a window (hidden until ShowWindow) and sends it WM_NCCREATE and WM_CREATE; null on failure
// (a procedure that answers WM_NCCREATE with 0 or WM_CREATE with -1 also fails the creation).
WindowHandle CreateWindow(const WindowCreateParams& params);
// Sends WM_DESTROY and WM_NCDESTROY, drops the window's queued messages and frees it.
void DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

bool SetWindowText(WindowHandle window, std::string_view title_sjis);
std::string GetWindowText(WindowHandle window);  // Shift-JIS
void GetClientSize(WindowHandle window, int* width, int* height);
void SetClientSize(WindowHandle window, int width, int height);
void GetWindowPosition(WindowHandle window, int* x, int* y);
void SetWindowPosition(WindowHandle window, int x, int y);
void GetScreenSize(int* width, int* height);
void ShowWindow(WindowHandle window, int command);
bool IsWindowVisible(WindowHandle window);

// Named pointer properties of a window.
void SetProp(WindowHandle window, std::string_view name, void* value);
void* GetProp(WindowHandle window, std::string_view name);
void RemoveProp(WindowHandle window, std::string_view name);

// Mouse capture: while captured, button releases and moves outside the window still reach it, with
// coordinates outside the client area (negative to the left and above).
void SetCapture(WindowHandle window);
void ReleaseCapture();
WindowHandle GetCapture();

LRESULT SendMessage(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam);
bool PostMessage(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);

// Looks for a message for `window` (null: any window) whose number lies in [first, last] (0, 0: any).
// Takes in new events first. remove = false leaves the message in the queue.
bool PeekMessage(Msg* msg, WindowHandle window, uint32_t first, uint32_t last, bool remove);
// Waits for the next message; false when it is WM_QUIT.
bool GetMessage(Msg* msg);
void TranslateMessage(const Msg& msg);
LRESULT DispatchMessage(const Msg& msg);
// The default handling: SC_CLOSE sends WM_CLOSE, WM_CLOSE destroys the window, SC_MINIMIZE minimises,
// WM_NCCREATE is accepted; everything else is answered 0.
LRESULT DefWindowProc(WindowHandle window, uint32_t message, WPARAM wparam, LPARAM lparam);

// The system arrow cursor over the client area.
void SetArrowCursor();

// The virtual key of a key name ("Return", "space", "Escape", "F1", "A", "Left", "PageUp"; any case), or
// of a gamepad button: PAD_A, PAD_B, PAD_X, PAD_Y, PAD_LEFTSHOULDER, PAD_RIGHTSHOULDER, PAD_LEFTTRIGGER,
// PAD_RIGHTTRIGGER, PAD_START, PAD_BACK, PAD_LEFTSTICK, PAD_RIGHTSTICK (the sticks pressed in); 0 if unknown.
uint32_t VirtualKeyFromName(std::string_view name);

// Number of messages waiting (for tests and the headless runner).
size_t PendingMessageCount();

}  // namespace platform
