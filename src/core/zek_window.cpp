/*
 * Ties a native window to an object and sends its messages through a receiver list. Create passes
 * the object to the window, then stores it as a window property, by which WindowProc finds it for
 * each message. Destroy and WM_DESTROY both remove that property and clear handle_.
 */
#include "core/zek_window.h"

CZEKWindow::CZEKWindow() : CMessageReceiver("CZEKWindow") {}

CZEKWindow::~CZEKWindow() { Destroy(); }

int CZEKWindow::Create(std::string_view class_name, std::string_view title) {
  platform::WindowCreateParams params;
  params.class_name = class_name;
  params.title = title;
  params.class_style = platform::CS_DBLCLKS;
  params.style = kStyle;
  params.x = 0;
  params.y = 0;
  params.width = 400;
  params.height = 400;
  params.proc = &CZEKWindow::WindowProc;
  // Messages sent during creation arrive before the property is set; WindowProc takes the object
  // from here instead.
  params.create_params = this;
  handle_ = platform::CreateWindow(params);
  if (!handle_) return 0;
  receivers_.Add(this, 1);
  platform::SetProp(handle_, kPropertyName, this);
  return 1;
}

void CZEKWindow::Destroy() {
  if (!handle_) return;
  platform::WindowHandle handle = handle_;
  // Cleared first, so a repeated Destroy returns at once.
  handle_ = nullptr;
  // With the property gone, WM_DESTROY goes to the default procedure and the receivers are not
  // called, which matters when the destructor runs this.
  platform::RemoveProp(handle, kPropertyName);
  platform::DestroyWindow(handle);
}

void CZEKWindow::SetClientSize(int width, int height) {
  // The decorations belong to the window manager: the client area is what is sized.
  platform::SetClientSize(handle_, width, height);
}

void CZEKWindow::Center() {
  int screen_w = 0, screen_h = 0, w = 0, h = 0;
  platform::GetScreenSize(&screen_w, &screen_h);
  platform::GetClientSize(handle_, &w, &h);
  // A 1024x768 client on a 1920x1080 screen goes to 448, 156.
  platform::SetWindowPosition(handle_, (screen_w - w) / 2, (screen_h - h) / 2);
}

void CZEKWindow::Show(int command) { platform::ShowWindow(handle_, command); }

CZEKWindow* CZEKWindow::FromHandle(platform::WindowHandle handle) {
  return static_cast<CZEKWindow*>(platform::GetProp(handle, kPropertyName));
}

platform::LRESULT CZEKWindow::WindowProc(platform::WindowHandle handle, uint32_t message, platform::WPARAM wparam,
                                         platform::LPARAM lparam) {
  CZEKWindow* self = FromHandle(handle);
  if (!self) {
    if (message == platform::WM_NCCREATE || message == platform::WM_CREATE) {
      auto* cs = reinterpret_cast<const platform::CreateStruct*>(lparam);
      self = cs ? static_cast<CZEKWindow*>(cs->create_params) : nullptr;
    } else if (message == platform::WM_INITDIALOG) {
      self = reinterpret_cast<CZEKWindow*>(lparam);
    }
    if (!self) return platform::DefWindowProc(handle, message, wparam, lparam);
  }
  // Zero means no filter; an ignored message reaches neither the receivers nor the default
  // procedure.
  if (self->ignored_message_ != 0 && message == self->ignored_message_) return 0;
  platform::LRESULT result = self->receivers_.Dispatch(handle, message, wparam, lparam);
  // Reached when the window is destroyed other than through Destroy; the receivers have already
  // seen the message.
  if (message == platform::WM_DESTROY) {
    platform::RemoveProp(handle, kPropertyName);
    if (self->handle_ == handle) self->handle_ = nullptr;
  }
  // swallow_ changes only the returned value, since the dispatch has already run.
  return self->swallow_ ? 0 : result;
}
