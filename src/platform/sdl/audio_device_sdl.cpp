// The real sound device: SDL audio at 44100 Hz, 16-bit stereo, mixed in SDL's callback.

#include <SDL.h>

#include "platform/audio_device.h"

namespace platform {

SdlAudioDevice::SdlAudioDevice() : timer_(MakeThreadTimer()) {}

SdlAudioDevice::~SdlAudioDevice() {
  timer_.reset();
  Close();
}

bool SdlAudioDevice::Open() {
  if (device_) return true;
  if (!audio_subsystem_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error_ = SDL_GetError();
      return false;
    }
    audio_subsystem_ = true;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = kOutputRate;
  want.format = AUDIO_S16SYS;
  want.channels = kOutputChannels;
  want.samples = 1024;  // about 23 ms
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = this;
  // No changes allowed: SDL converts if the hardware wants another format, and the mixer always makes
  // exactly the output format.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    error_ = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_subsystem_ = false;
    return false;
  }
  device_ = id;
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver ? driver : "?";
  SDL_PauseAudioDevice(id, 0);
  return true;
}

void SdlAudioDevice::Close() {
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (audio_subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_subsystem_ = false;
}

std::string SdlAudioDevice::Describe() const {
  return device_ ? "SDL audio (" + driver_ + "), 44100 Hz, 16-bit stereo" : "no sound device";
}

// A device that stopped on its own (unplugged, the sound server gone) has lost what it played; it is opened
// again so that sounds loaded from now on are heard (on the default device, which may be another one).
bool SdlAudioDevice::CheckLost() {
  if (!device_ || SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED) return false;
  mixer_.LoseAll();
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  Open();
  return true;
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int length) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  device->mixer_.Mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / 4);
}

}  // namespace platform
