// A sound buffer on the headless device built from any file image, static and streaming, then played for a
// couple of seconds of refills: damaged sounds must end cleanly, never crash or hang a refill.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/sound_buffer.h"
#include "platform/audio_device.h"
#include "platform/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  platform::ManualClock clock(0);
  platform::SetClock(&clock);
  {
    platform::HeadlessAudioDevice device;
    std::vector<int16_t> out(1470 * 2);
    CSoundBuffer still;
    if (still.CreateStaticSoundBuffer(&device, data, static_cast<uint32_t>(size)) == 0) {
      still.Play(0);
      device.Render(out.data(), 1470);
    }
    CSoundBuffer stream;
    if (stream.CreateStreamSoundBuffer(&device, data, static_cast<uint32_t>(size)) == 0) {
      stream.SetLoopPosition(size % 3000);
      stream.Play(static_cast<int>(size & 1));
      for (int frame = 0; frame < 60; ++frame) {
        clock.Advance(33);
        device.Advance(1470);
      }
      stream.Stop();
    }
  }
  platform::SetClock(nullptr);
  return 0;
}
