/*
 * Brings the engine up in order and then hands control to the message loop until the window is
 * destroyed. The startup title and class name have to be set before Run, which creates the window
 * from them. Run then starts the display and the sound and registers the receivers of the window's
 * messages, this object among them. The destructor takes the sound down again.
 */
#include "app/zek_app.h"

#include <cstdio>

#include "core/log.h"
#include "core/mouse.h"
#include "graphics/blend_tables.h"
#include "graphics/effect_tables.h"
#include "platform/backend.h"
#include "platform/directory.h"
#include "platform/shell.h"
#include "platform/sjis.h"

namespace {

StartupParameters g_startup;
CZEKApp* g_app = nullptr;
constexpr size_t kStringResourceSize = 255;

}  // namespace

void SetStartupParameters(std::string_view title, std::string_view class_name) {
  g_startup.title = std::string(title.substr(0, kStringResourceSize));
  g_startup.class_name = std::string(class_name.substr(0, kStringResourceSize));
}

const StartupParameters& GetStartupParameters() { return g_startup; }

CZEKApp* GetApp() { return g_app; }
void SetApp(CZEKApp* app) { g_app = app; }

CZEKApp::CZEKApp() : CMessageReceiver("CZEKApp") { graphics::BuildBlendTables(); }

// The sound manager is shut down while its device still exists, and the platform's pointer to the
// device is cleared before the device is deleted, so neither is left with a dead pointer.
CZEKApp::~CZEKApp() {
  if (g_app == this) g_app = nullptr;
  CSoundManager::Shutdown();
  if (platform::GetAudioDevice() == audio_device_.get()) platform::SetAudioDevice(nullptr);
  audio_device_.reset();
}

void CZEKApp::InitSound() {
  if (audio_device_) return;
  const platform::Backend& backend = platform::CurrentBackend();
  if (backend.new_audio_device) audio_device_ = backend.new_audio_device();
  if (!audio_device_ || !audio_device_->Open()) {
    std::string line = "no sound device (" + (audio_device_ ? audio_device_->Error() : std::string("none")) +
                       "): the game runs silent";
    EngineLog().Write(line);
    std::fprintf(stderr, "ferrowind: %s\n", line.c_str());
    // A device that exists but did not open is still registered below, and the game runs on it
    // silently. Only when there is none at all does setup stop here.
    if (!audio_device_) return;
  }
  platform::SetAudioDevice(audio_device_.get());
  CSoundManager::Initialize(audio_device_.get());
  EngineLog().Write("CSoundManager: " + audio_device_->Describe());
}

// The quit message posted here is what ends MessageLoop after the window is gone.
int CZEKApp::OnMessage(platform::WindowHandle, uint32_t message, platform::WPARAM, platform::LPARAM) {
  if (message == platform::WM_DESTROY) platform::PostQuitMessage(0);
  return 0;
}

int CZEKApp::MessageLoop() {
  platform::Msg msg;
  while (platform::GetMessage(&msg)) {
    platform::TranslateMessage(msg);
    platform::DispatchMessage(msg);
  }
  return 0;
}

// Zero means quit; an empty queue gives 1, just like a handled message.
int CZEKApp::PeekOnce() {
  platform::Msg msg;
  if (!platform::PeekMessage(&msg, nullptr, 0, 0, true)) return 1;
  if (msg.message == platform::WM_QUIT) return 0;
  platform::TranslateMessage(msg);
  platform::DispatchMessage(msg);
  return 1;
}

int CZEKApp::Run(const RunOptions& options) {
  logical_width_ = options.width;
  if (options.wide) {
    // In the wide layout only the logical height changes; the logical width stays options.width.
    draw_.SetWideLayout(options.wide_width, options.wide_height, options.width);
    logical_height_ = options.wide_height;
  } else {
    logical_height_ = options.height;
  }

  std::string cwd = platform::WorkingFolder();
  g_startup.working_folder = cwd.empty() ? std::string(".") : platform::Utf8ToSjis(cwd);
  // Keeps exactly one slash at the end, so a file name can be appended directly: "/games/a"
  // becomes "/games/a/", and an unknown folder becomes "./".
  if (g_startup.working_folder.empty() || g_startup.working_folder.back() != '/') g_startup.working_folder += '/';

  // Needs the logical size settled above.
  EffectTables().Build(logical_width_, logical_height_);

  EngineLog().Write("CreateWindow");
  if (!window_.Create(g_startup.class_name, g_startup.title)) {
    platform::MessageBox(nullptr, "Create Window error.", "err", platform::MB_OK);
    return 0;
  }
  EngineLog().Write("CreateWindow done");
  SetApp(this);
  window_.Receivers().Add(this, 1);

  EngineLog().Write("CDraw Initializing");
  DisplayOptions display;
  display.width = options.width;
  display.height = options.height;
  display.memory_kind = options.surface_caps;
  display.gdi_only = options.gdi_only;
  display.wide = options.wide;
  if (!draw_.Init(window_.Handle(), display)) return 0;
  EngineLog().Write("CDraw Initalized");

  window_.Receivers().Add(&draw_.Secondary(), 1);
  InitSound();
  window_.Receivers().Add(&sound_manager_, 1);
  window_.Receivers().Add(&Mouse(), 1);

  // The size is set before centring, since the centred position depends on it.
  window_.SetClientSize(logical_width_, logical_height_);
  window_.Center();
  window_.Show(platform::SW_SHOW);

  MessageLoop();
  window_.Destroy();
  return 0;
}
