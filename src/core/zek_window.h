#pragma once
// The game's one top-level window. Its messages are not handled by a fixed procedure but offered to the
// receiver list (the window itself, the application, the display, the sound manager, the mouse and every
// running game task).

#include <string>

#include "core/receiver.h"
#include "platform/window.h"

class CZEKWindow : public CMessageReceiver {
 public:
  // Property of the native window that points back at this object.
  static constexpr const char* kPropertyName = "ZEK_CLASS";
  static constexpr uint32_t kStyle = platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX;

  CZEKWindow();
  ~CZEKWindow() override;

  // Creates the window (class name and title as Shift-JIS) at (0, 0), 400 x 400, registers this object as
  // a persistent receiver and ties the native window to it. 1 or 0.
  int Create(std::string_view class_name, std::string_view title);
  void Destroy();
  void SetClientSize(int width, int height);
  void Center();
  void Show(int command);

  platform::WindowHandle Handle() const { return handle_; }
  CReceiverList& Receivers() { return receivers_; }

  // A message with this number is answered 0 without being offered (0 = none).
  void SetIgnoredMessage(uint32_t message) { ignored_message_ = message; }
  // When set, every message is answered 0 after the offer.
  void SetSwallow(bool swallow) { swallow_ = swallow ? 1 : 0; }

  // The window object tied to a native window, or null.
  static CZEKWindow* FromHandle(platform::WindowHandle handle);

  int OnMessage(platform::WindowHandle, uint32_t, platform::WPARAM, platform::LPARAM) override { return 0; }

  static platform::LRESULT WindowProc(platform::WindowHandle handle, uint32_t message, platform::WPARAM wparam,
                                      platform::LPARAM lparam);

 private:
  CReceiverList receivers_;
  uint32_t ignored_message_ = 0;
  int swallow_ = 0;
  platform::WindowHandle handle_ = nullptr;
};
