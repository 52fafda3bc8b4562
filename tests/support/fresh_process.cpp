/*
 * Puts the engine's process-wide objects back to their start and gives each test a headless
 * backend. SetUp runs the same reset as TearDown, so a test starts fresh whatever ran before it.
 */
#include "support/fresh_process.h"

#include "core/game_task.h"
#include "core/mouse.h"
#include "graphics/direct_draw_manager.h"
#include "graphics/effects.h"
#include "graphics/pixel_format.h"
#include "graphics/surface_registry.h"
#include "platform/audio_device.h"
#include "platform/glyphs.h"
#include "platform/open_url.h"
#include "platform/shell.h"
#include "platform/window.h"

namespace testing_support {

void ResetProcessState() {
  platform::ShutdownBackend();
  platform::ClearMessageBoxHistory();
  platform::ClearOpenedUrlHistory();
  platform::SetAudioDevice(nullptr);
  platform::SetGlyphs(nullptr);
  platform::SetClock(nullptr);
  CGameTask::Bind(nullptr, nullptr);
  Mouse().Reset();
  SurfaceRegistry().Clear();
  DirectDrawManager().SetPresenter(nullptr);
  DirectDrawManager().SetPictureArchive(nullptr);
  graphics::SetDisplayFormat(graphics::kFormat8888);
  graphics::effects::SetNoiseState(1);
}

void FreshProcess::SetUp() {
  ResetProcessState();
  ASSERT_TRUE(platform::InitBackend(platform::HeadlessBackend(desktop_)));
  // Must come after the reset, which unsets the clock; the fixture's clock then stays installed
  // until TearDown resets again.
  platform::SetClock(&clock);
}

void FreshProcess::TearDown() { ResetProcessState(); }

}  // namespace testing_support
