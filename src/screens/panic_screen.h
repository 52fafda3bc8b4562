#pragma once
// CPanicManager, the panic screen: started once with the application and drawn last before the display
// presents. While the panic mode is on it covers the whole picture with the panic picture (the game
// disguised as a plain text editor), the sound is muted and the close box asks the editor's question.
// The key map's "パニックボタン" switches it on, and the same key switches it off again: the game comes
// back exactly where it was, since nothing of it ran on input while it was hidden.

#include <cstdint>
#include <functional>

#include "core/game_task.h"
#include "graphics/surface.h"

class CPanicManager final : public CGameTask {
 public:
  static constexpr uint32_t kPriority = 0xFFFFFFFDu;
  static constexpr const char* kTaskName = "CPanicManager::【パニックモード】";
  static constexpr const char* kPicture = "panic.bmp";

  CPanicManager();

  // Starts the task over `target` (the picture the display presents) with `picture` as the cover.
  void Start(CDirectDrawSurface* target, CDirectDrawSurface* picture);
  int IsActive() const { return active_; }
  // Switches the panic mode; `changed` is told of every change (mute, quit question, stopping the modes).
  void SetActive(bool active);
  void Toggle() { SetActive(active_ == 0); }
  void SetChangeHook(std::function<void(bool active)> changed) { changed_ = std::move(changed); }

  void Draw();  // phase 1: cover the display
  // While the game is hidden its screens see no input (the panic key reaches the application first).
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;

 private:
  CDirectDrawSurface* target_ = nullptr;
  CDirectDrawSurface* picture_ = nullptr;
  int active_ = 0;
  std::function<void(bool)> changed_;
};
