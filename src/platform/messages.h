#pragma once
// Window messages as the game knows them: the message numbers, virtual keys and flags of its window
// procedure, defined here as our own constants. A message record carries the same four values.

#include <cstdint>

namespace platform {

struct NativeWindow;
using WindowHandle = NativeWindow*;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

struct Msg {
  WindowHandle window = nullptr;
  uint32_t message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
};

// Message numbers.
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
inline constexpr uint32_t WM_NCCREATE = 0x0081;
inline constexpr uint32_t WM_NCDESTROY = 0x0082;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_INITDIALOG = 0x0110;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_APP = 0x8000;

// WM_SYSCOMMAND commands.
inline constexpr uint32_t SC_MINIMIZE = 0xF020;
inline constexpr uint32_t SC_CLOSE = 0xF060;
inline constexpr uint32_t SC_KEYMENU = 0xF100;
inline constexpr uint32_t SC_SCREENSAVE = 0xF140;

// WM_SETCURSOR hit-test code (low word of lparam).
inline constexpr uint32_t HTCLIENT = 1;

// Key-state flags in the wparam of mouse messages.
inline constexpr uint32_t MK_LBUTTON = 0x0001;
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;

// One notch of the wheel, in the high word of the wparam of WM_MOUSEWHEEL.
inline constexpr int WHEEL_DELTA = 120;

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// Virtual keys. Letters and digits are their upper-case ASCII codes ('A' = 0x41, '0' = 0x30).
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;
inline constexpr uint32_t VK_PAUSE = 0x13;
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_PRIOR = 0x21;
inline constexpr uint32_t VK_NEXT = 0x22;
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_INSERT = 0x2D;
inline constexpr uint32_t VK_DELETE = 0x2E;
inline constexpr uint32_t VK_F1 = 0x70;
inline constexpr uint32_t VK_F12 = 0x7B;
// Gamepad buttons arrive as keys of their own (WM_KEYDOWN / WM_KEYUP), in the desktop's numbering. The
// pad's d-pad and left stick arrive as the arrow keys instead.
inline constexpr uint32_t VK_GAMEPAD_A = 0xC3;
inline constexpr uint32_t VK_GAMEPAD_B = 0xC4;
inline constexpr uint32_t VK_GAMEPAD_X = 0xC5;
inline constexpr uint32_t VK_GAMEPAD_Y = 0xC6;
inline constexpr uint32_t VK_GAMEPAD_RIGHT_SHOULDER = 0xC7;
inline constexpr uint32_t VK_GAMEPAD_LEFT_SHOULDER = 0xC8;
inline constexpr uint32_t VK_GAMEPAD_LEFT_TRIGGER = 0xC9;
inline constexpr uint32_t VK_GAMEPAD_RIGHT_TRIGGER = 0xCA;
inline constexpr uint32_t VK_GAMEPAD_MENU = 0xCF;  // Start
inline constexpr uint32_t VK_GAMEPAD_VIEW = 0xD0;  // Back
inline constexpr uint32_t VK_GAMEPAD_LEFT_THUMBSTICK_BUTTON = 0xD1;
inline constexpr uint32_t VK_GAMEPAD_RIGHT_THUMBSTICK_BUTTON = 0xD2;
// The keys that confirm and that go back where a screen reads keys itself (a dialog's answer, a movie
// skipped, the decided flags of tasks): Enter or the gamepad's A, Esc or the gamepad's B.
inline bool IsConfirmKey(WPARAM vk) { return vk == VK_RETURN || vk == VK_GAMEPAD_A; }
inline bool IsBackKey(WPARAM vk) { return vk == VK_ESCAPE || vk == VK_GAMEPAD_B; }

// Packing of coordinates and words, with the signed reading of the coordinate helpers: a position left of
// or above the window (a captured drag) reads as a negative number, not as 65535.
constexpr LPARAM MakeLParam(int low, int high) {
  return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}
constexpr WPARAM MakeWParam(int low, int high) {
  return static_cast<WPARAM>(static_cast<uint32_t>(MakeLParam(low, high)));
}
constexpr uint16_t LoWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t HiWord(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
constexpr int GetXLParam(LPARAM lp) { return static_cast<int16_t>(LoWord(static_cast<uintptr_t>(lp))); }
constexpr int GetYLParam(LPARAM lp) { return static_cast<int16_t>(HiWord(static_cast<uintptr_t>(lp))); }
constexpr int GetWheelDelta(WPARAM wp) { return static_cast<int16_t>(HiWord(wp)); }

// The name of a message number ("WM_KEYDOWN"), or nullptr for numbers this table does not know.
const char* MessageName(uint32_t message);

}  // namespace platform
