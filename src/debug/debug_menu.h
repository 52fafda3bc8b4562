#pragma once
// The debug menu: the main window's menu commands (the version box, quit, the startup-settings question,
// the viewers and the data path) as the debug window's menu bar. Each item sends its command to the game's
// window as WM_COMMAND, where the application performs it as it would from a menu of its own window; panels
// without a command are shown or hidden directly.

#include <cstdint>
#include <functional>

#include "platform/messages.h"

namespace debug {

class DebugWindow;

// The menu commands of the game's window.
enum MenuCommand : int {
  kMenuAbout = 40046,                // "ﾊﾞｰｼﾞｮﾝ情報(&V)"
  kMenuQuit = 40047,                 // "終了(&X)"
  kMenuShowStartupSettings = 40154,  // "起動設定表示（※再起動が必要）"
  kMenuViewerSurface = 40157,        // "[VIEWER] サーフェイス"
  kMenuViewerTask = 40159,           // "[VIEWER] タスク"
  kMenuViewerScript = 40162,         // "[VIEWER] スクリプト"
  kMenuViewerSound = 40164,          // "[VIEWER] サウンド"
  kMenuShowDataPath = 40166,         // "環境パス確認"
};

struct MenuItem {
  int command;
  const char* text;  // UTF-8
};

// The items in menu order: the first four in the first menu, the viewers in the second.
inline constexpr MenuItem kMenuItems[] = {
    {kMenuAbout, u8"ﾊﾞｰｼﾞｮﾝ情報(&V)"},
    {kMenuShowStartupSettings, u8"起動設定表示（※再起動が必要）"},
    {kMenuShowDataPath, u8"環境パス確認"},
    {kMenuQuit, u8"終了(&X)"},
    {kMenuViewerSurface, u8"[VIEWER] サーフェイス"},
    {kMenuViewerTask, u8"[VIEWER] タスク"},
    {kMenuViewerScript, u8"[VIEWER] スクリプト"},
    {kMenuViewerSound, u8"[VIEWER] サウンド"},
};

class DebugMenu {
 public:
  DebugMenu(DebugWindow* window, std::function<platform::WindowHandle()> game_window)
      : window_(window), game_window_(std::move(game_window)) {}
  // Draws the menu bar of the debug window (inside its ImGui frame).
  void Draw();
  // What choosing an item does: the command goes to the game's window.
  void Choose(int command);

 private:
  DebugWindow* window_;
  std::function<platform::WindowHandle()> game_window_;
};

}  // namespace debug
