// The game started from the command line.

#include <cstdio>
#include <cstring>
#include <string>

#include "core/log.h"
#include "platform/clock.h"
#include "platform/presenter.h"
#include "platform/window.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

bool g_close_requested = false;

platform::LRESULT WindowProc(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                             platform::LPARAM lparam) {
  if (message == platform::WM_SYSCOMMAND && (wparam & 0xFFF0) == platform::SC_CLOSE) {
    g_close_requested = true;
    return 0;
  }
  if (message == platform::WM_DESTROY) platform::PostQuitMessage(0);
  return platform::DefWindowProc(window, message, wparam, lparam);
}

}  // namespace

int FerroMain(int argc, char** argv) {
  bool headless = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--headless") == 0) headless = true;
  if (!platform::InitBackend(headless ? platform::Backend::Headless : platform::Backend::Sdl)) {
    std::fprintf(stderr, "ferrowind: cannot start the display: %s\n", platform::LastError().c_str());
    return 1;
  }
  platform::WindowCreateParams params;
  params.class_name = "ZEK_ADV_SYSTEM_APP_QUILLMERE_CLASS";
  params.title = "Ferrowind体験版";
  params.class_style = platform::CS_DBLCLKS;
  params.style = platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX;
  params.width = kWidth;
  params.height = kHeight;
  params.proc = &WindowProc;
  platform::WindowHandle window = platform::CreateWindow(params);
  if (!window) {
    std::fprintf(stderr, "ferrowind: cannot create the window: %s\n", platform::LastError().c_str());
    return 1;
  }
  int sw = 0, sh = 0;
  platform::GetScreenSize(&sw, &sh);
  platform::SetWindowPosition(window, (sw - kWidth) / 2, (sh - kHeight) / 2);
  platform::ShowWindow(window, platform::SW_SHOW);
  platform::Presenter presenter;
  presenter.Open(window, kWidth, kHeight);
  std::string black(static_cast<size_t>(kWidth) * kHeight * 4, '\0');
  for (;;) {
    platform::Msg msg;
    if (platform::PeekMessage(&msg, nullptr, 0, 0, true)) {
      if (msg.message == platform::WM_QUIT) break;
      platform::TranslateMessage(msg);
      platform::DispatchMessage(msg);
    }
    if (g_close_requested) platform::DestroyWindow(window);
    if (!platform::IsWindow(window)) continue;
    presenter.Present(reinterpret_cast<const uint8_t*>(black.data()), kWidth * 4, {0, 0, kWidth, kHeight});
    platform::Sleep(33);
  }
  presenter.Close();
  platform::ShutdownBackend();
  return 0;
}
