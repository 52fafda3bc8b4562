#pragma once
// The engine application: display, task list and main window in one object, and the start sequence.

#include <cstdint>
#include <memory>
#include <string>

#include "audio/sound_buffer.h"
#include "core/constants.h"
#include "core/receiver.h"
#include "core/task.h"
#include "core/zek_window.h"
#include "graphics/draw.h"

// Process-wide values set once before the window exists.
struct StartupParameters {
  std::string title;       // Shift-JIS, at most 255 bytes
  std::string class_name;  // Shift-JIS, at most 255 bytes
  std::string working_folder;
};

void SetStartupParameters(std::string_view title, std::string_view class_name);
const StartupParameters& GetStartupParameters();

class CZEKApp : public CMessageReceiver {
 public:
  static constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 2048;

  CZEKApp();
  ~CZEKApp() override;

  // WM_DESTROY posts the quit message; always 0.
  int OnMessage(platform::WindowHandle window, uint32_t message, platform::WPARAM wparam,
                platform::LPARAM lparam) override;
  // Pumps messages until WM_QUIT (the engine's plain loop; the game overrides it with the frame loop).
  virtual int MessageLoop();
  // How the application runs: the logical screen, the memory of its surfaces, no display device, and the
  // wide layout (the logical screen in the middle of a wide_width x wide_height picture).
  struct RunOptions {
    int width = kScreenWidth;
    int height = kScreenHeight;
    uint32_t surface_caps = DDSCAPS_SYSTEMMEMORY;
    bool gdi_only = false;
    bool wide = true;
    int wide_width = kWideScreenWidth;
    int wide_height = kWideScreenHeight;
  };
  int Run(const RunOptions& options);

  // 1 if no message waits or one was handled, 0 when it was WM_QUIT.
  int PeekOnce();
  void GetLogicalSize(int* width, int* height) const {
    *width = logical_width_;
    *height = logical_height_;
  }

  CDraw& Display() { return draw_; }
  CTaskList& Tasks() { return tasks_; }
  CZEKWindow& Window() { return window_; }
  int HorizontalOffset() const { return draw_.HorizontalOffset(); }
  // The sound device: the real one, or the headless mixer with the headless backend; null before Run.
  platform::AudioDevice* AudioDevice() { return audio_device_.get(); }

 protected:
  // Opens the sound device and the sound manager on it; without a device the game runs silent.
  void InitSound();

  CDraw draw_;
  int logical_width_ = 0;
  int logical_height_ = 0;
  CTaskList tasks_;
  CZEKWindow window_;
  std::unique_ptr<platform::AudioDevice> audio_device_;
  CSoundManager sound_manager_;
};

// The application pointer, set by Run as soon as the window exists.
CZEKApp* GetApp();
void SetApp(CZEKApp* app);
