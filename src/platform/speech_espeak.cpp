// The library voice: espeak-ng, synthesising into memory on the calling thread (the speech worker's).

#include "platform/speech.h"

#if FERRO_HAVE_ESPEAK
#include <espeak-ng/speak_lib.h>

#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

// The library keeps one state for the process: it is started once and used by one voice at a time.
std::mutex g_espeak_lock;
bool g_espeak_started = false;
int g_espeak_rate = 0;

struct Collect {
  SpeechSound* out;
  const std::atomic<bool>* stop;
};

int OnSamples(short* samples, int count, espeak_EVENT* events) {
  auto* collect = static_cast<Collect*>(events ? events->user_data : nullptr);
  if (collect == nullptr) return 0;
  if (samples && count > 0) collect->out->samples.insert(collect->out->samples.end(), samples, samples + count);
  return collect->stop->load() ? 1 : 0;  // 1 ends the synthesis
}

class EspeakVoice final : public SpeechVoice {
 public:
  explicit EspeakVoice(std::string language) : language_(std::move(language)) {}
  const char* Name() const override { return "espeak-ng"; }
  bool Speak(const std::string& utf8, const std::atomic<bool>& stop, SpeechSound* out) override {
    std::lock_guard<std::mutex> hold(g_espeak_lock);
    if (espeak_SetVoiceByName(language_.c_str()) != EE_OK) return false;
    out->sample_rate = g_espeak_rate;
    out->samples.clear();
    Collect collect{out, &stop};
    const espeak_ERROR result =
        espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &collect);
    return result == EE_OK && !out->samples.empty();
  }

 private:
  std::string language_;
};

}  // namespace

std::unique_ptr<SpeechVoice> MakeLibraryVoice(const std::string& language) {
  std::lock_guard<std::mutex> hold(g_espeak_lock);
  if (!g_espeak_started) {
    // Without its data the library would end the process; it reports the failure instead.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) return nullptr;
    espeak_SetSynthCallback(OnSamples);
    g_espeak_rate = rate;
    g_espeak_started = true;
    // Its tables are freed at exit, so that leak checkers see none of them.
    std::atexit([] { espeak_Terminate(); });
  }
  if (espeak_SetVoiceByName(language.c_str()) != EE_OK) return nullptr;
  return std::make_unique<EspeakVoice>(language);
}

}  // namespace platform

#else

namespace platform {

std::unique_ptr<SpeechVoice> MakeLibraryVoice(const std::string&) { return nullptr; }

}  // namespace platform

#endif
