/*
 * Speech runs in two stages: a page or choice list is turned into one UTF-8 string and handed to
 * the worker, and the finished samples are later wrapped as a WAVE image and played. requested_
 * bridges the two, and Frame has to keep being called, since it starts the playback and afterwards
 * releases the buffer and ends the ducking. A new request first stops the one before it, so there
 * is one utterance at a time.
 */
#include "story/self_voicing.h"

#include <cstring>

#include "platform/sjis.h"

// The put and tag helpers advance p, so the order of the calls is the file layout. With 100
// samples, data_bytes is 200, the image 244 bytes and the RIFF size 236, which leaves out the
// first 8 bytes.
std::vector<uint8_t> WaveImage(const platform::SpeechSound& sound) {
  const uint32_t data_bytes = static_cast<uint32_t>(sound.samples.size() * 2);
  std::vector<uint8_t> image(44 + data_bytes);
  uint8_t* p = image.data();
  auto put16 = [&p](uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p += 2;
  };
  auto put32 = [&put16](uint32_t v) {
    put16(static_cast<uint16_t>(v));
    put16(static_cast<uint16_t>(v >> 16));
  };
  auto tag = [&p](const char* four) {
    std::memcpy(p, four, 4);
    p += 4;
  };
  const uint32_t rate = static_cast<uint32_t>(sound.sample_rate);
  tag("RIFF");
  put32(36 + data_bytes);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(rate);
  put32(rate * 2);
  put16(2);
  put16(16);
  tag("data");
  put32(data_bytes);
  for (int16_t s : sound.samples) put16(static_cast<uint16_t>(s));
  return image;
}

CSelfVoicing::CSelfVoicing(CSoundChannels* sound, std::function<void()> apply_sound)
    : sound_(sound), apply_sound_(std::move(apply_sound)) {}

CSelfVoicing::~CSelfVoicing() { buffer_.Release(); }

// The maker is used once, when Say creates the worker; a later call still changes wait_ but not
// the voice.
void CSelfVoicing::SetVoiceMaker(std::function<std::unique_ptr<platform::SpeechVoice>()> maker, bool wait) {
  maker_ = std::move(maker);
  wait_ = wait;
}

void CSelfVoicing::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (!on) Stop();
}

void CSelfVoicing::SpeakPage(std::string_view name, std::string_view text) {
  if (!enabled_) return;
  std::string said;
  if (!name.empty()) said = platform::SjisToUtf8(name) + u8"。";
  // Comparing single bytes is enough, because UTF-8 never uses CR or LF values inside a longer
  // character.
  for (char c : platform::SjisToUtf8(text)) said.push_back(c == '\r' || c == '\n' ? ' ' : c);
  Say(std::move(said));
}

void CSelfVoicing::SpeakChoices(const std::vector<std::string>& texts) {
  if (!enabled_ || texts.empty()) return;
  std::string said;
  for (const std::string& text : texts) said += platform::SjisToUtf8(text) + u8"。";
  Say(std::move(said));
}

void CSelfVoicing::Say(std::string utf8) {
  Stop();
  if (!worker_) worker_ = std::make_unique<platform::SpeechWorker>(maker_ ? maker_() : platform::MakeToneVoice());
  worker_->Request(std::move(utf8));
  // Set after Stop, which clears it; the Frame call below can then play a finished sound in this
  // same frame.
  requested_ = true;
  if (wait_) worker_->Wait();
  Frame();
}

void CSelfVoicing::Stop() {
  if (worker_) worker_->Cancel();
  requested_ = false;
  if (buffer_.HasBuffer()) buffer_.Release();
  SetDucking(false);
}

void CSelfVoicing::Frame() {
  if (requested_ && worker_) {
    platform::SpeechSound sound;
    if (worker_->Take(&sound)) {
      // Cleared before the buffer is created, so a failed creation drops the speech without
      // retrying or ducking.
      requested_ = false;
      const std::vector<uint8_t> image = WaveImage(sound);
      if (manager_.CreateBuffer(&buffer_, image.data(), static_cast<uint32_t>(image.size()), CSoundManager::kStatic) ==
          0) {
        const SoundSettings& s = sound_->Settings();
        buffer_.SetVolume(CombineVolumes(MasterLevelOfSetting(s.master), LevelOfSetting(s.voice), 0, 0));
        buffer_.SetMute(s.master_mute != 0 || s.voice_mute != 0);
        buffer_.Play(0);
        SetDucking(true);
      }
    } else if (!worker_->Busy()) {
      requested_ = false;  // nothing could be said
    }
  }
  if (ducked_ && !buffer_.IsPlaying()) {
    buffer_.Release();
    SetDucking(false);
  }
}

bool CSelfVoicing::Speaking() { return requested_ || (buffer_.HasBuffer() && buffer_.IsPlaying()); }

void CSelfVoicing::SetDucking(bool on) {
  // Stop calls this on every request, so an unchanged state must not push the sound settings
  // again.
  if (ducked_ == on) return;
  ducked_ = on;
  sound_->SetSpeechDucking(on ? kDuckPercent : 0);
  if (apply_sound_) apply_sound_();
}
