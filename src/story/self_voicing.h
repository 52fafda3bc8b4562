#pragma once
// Self-voicing, an accessibility setting: every page the story stops on is read aloud (the speaker's name,
// then the text), and so is every choice of a choice list, while the music and the sound effects play
// lower. The speech is made on the speech worker's thread and played on a sound buffer of its own, at the
// voice volume of the settings; it stops when the page turns.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sound_buffer.h"
#include "audio/sound_channels.h"
#include "platform/speech.h"

class CSelfVoicing {
 public:
  // How far the music and effects go towards silence while the speech plays (per cent of the attenuation
  // range, as the music lowering for voices counts): about 10 dB at full volume.
  static constexpr int kDuckPercent = 10;

  // `apply_sound` pushes the sound settings into the channels again (it reads the ducking from `sound`).
  CSelfVoicing(CSoundChannels* sound, std::function<void()> apply_sound);
  ~CSelfVoicing();
  CSelfVoicing(const CSelfVoicing&) = delete;
  CSelfVoicing& operator=(const CSelfVoicing&) = delete;

  // The voice the worker speaks with, made when the speech is first wanted (the library's start costs
  // time). `wait`: each request is waited for before the frame goes on, so that a run whose clock moves
  // by frames hears the speech at the same frame every time (the headless runner).
  void SetVoiceMaker(std::function<std::unique_ptr<platform::SpeechVoice>()> maker, bool wait);

  // Off stops what is being said.
  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }
  // Reads a page aloud: its speaker's name (may be empty), then its text (Shift-JIS both).
  void SpeakPage(std::string_view name, std::string_view text);
  // Reads the choices of a list aloud, one after the other.
  void SpeakChoices(const std::vector<std::string>& texts);
  // The page turned: what is being said stops, the music comes back up.
  void Stop();
  // Once a frame: plays the speech once it is made; brings the music back up when it has ended.
  void Frame();
  // True while the speech is being made or heard (auto mode waits for it).
  bool Speaking();
  // The voice the speech is made with ("" before the first speech).
  std::string VoiceName() const { return worker_ ? worker_->VoiceName() : std::string(); }

 private:
  void Say(std::string utf8);
  void SetDucking(bool on);

  CSoundChannels* sound_;
  std::function<void()> apply_sound_;
  std::function<std::unique_ptr<platform::SpeechVoice>()> maker_;
  bool wait_ = false;
  bool enabled_ = false;
  bool requested_ = false;  // a request whose sound has not come yet
  bool ducked_ = false;
  std::unique_ptr<platform::SpeechWorker> worker_;
  CSoundManager manager_;
  CSoundBuffer buffer_;
};

// A mono 16-bit sound as the bytes of a RIFF WAVE file.
std::vector<uint8_t> WaveImage(const platform::SpeechSound& sound);
