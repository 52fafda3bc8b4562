/*
 * Turns a folder of recipes into encoded sounds held in memory. GenerateGameSounds plugs the
 * espeak-ng speaker into GenerateSoundSet, which parses all files in sorted order before it makes
 * the first sound, so a syntax error costs no rendering. Each recipe then becomes PCM, either by
 * mixing its notes into two float buffers or by having a line spoken, and is encoded in its
 * format. An error ends the run, but a voice that cannot be spoken is only left out. Noise comes
 * from a generator started afresh for each recipe, so rendered sounds do not depend on one
 * another.
 */
#include "synth.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace sndgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The length is taken from `left`, so `right` must be at least as long. One channel gets the
// average of both sides.
Pcm ToPcm(const std::vector<float>& left, const std::vector<float>& right, int rate, int channels) {
  Pcm pcm;
  pcm.rate = rate;
  pcm.channels = channels;
  pcm.samples.resize(left.size() * static_cast<size_t>(channels));
  // Clamping makes a mix that is too loud flatten at full scale instead of wrapping round. 0.5
  // becomes 16384 and -1 becomes -32767, so -32768 does not occur.
  auto to16 = [](float v) {
    float c = std::clamp(v, -1.f, 1.f);
    return static_cast<int16_t>(std::lround(c * 32767.f));
  };
  for (size_t i = 0; i < left.size(); ++i) {
    if (channels == 2) {
      pcm.samples[2 * i] = to16(left[i]);
      pcm.samples[2 * i + 1] = to16(right[i]);
    } else {
      pcm.samples[i] = to16((left[i] + right[i]) * 0.5f);
    }
  }
  return pcm;
}

// The numbers in one note sound together as a chord, all for the same length.
struct Note {
  std::vector<int> midi;  // empty: a rest
  double beats = 1;
};

// `volume` is a factor, `pan` runs from -1 (left) to 1 (right), `lowpass` is a cutoff in Hz and
// `detune` is in hundredths of a semitone. Zero turns off the decay and the filter.
struct Track {
  std::string wave = "sine";
  double attack = 5, decay = 0, release = 30;  // ms
  double volume = 0.5, pan = 0, lowpass = 0, detune = 0;
  std::vector<Note> notes;
  // Rests count as well. RenderRecipe takes the longest track as the length of the pattern.
  double Beats() const {
    double b = 0;
    for (const Note& n : notes) b += n.beats;
    return b;
  }
};

// The defaults hold for whatever the recipe leaves out. `quality` matters only for Ogg and `kbps`
// only for MP3; `tail` is in milliseconds, and a negative `loop_beat` means no loop.
struct Recipe {
  std::string name;
  int line = 0;
  std::string format = "ogg";
  double quality = 0.3;
  int kbps = 128;
  int rate = 44100, channels = 2;
  double tempo = 120;
  double loop_beat = -1;
  int repeat = 1;
  double tail = 0;
  std::vector<Track> tracks;
  // A spoken voice instead of tracks.
  bool is_voice = false;
  std::string kana, voice = "ja", note;
  int pitch = 50;
};

// A small deterministic noise source (the same recipe always gives the same file).
struct Noise {
  // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform. The
  // signed reading divided by 2^31 lies between -1 and 1. Noise and pluck notes draw from one
  // sequence per recipe, so adding such a note changes the random values of all later ones.
  uint32_t state = 0x12345678u;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<int32_t>(state)) / 2147483648.f;
  }
};

// Takes a letter in either case, an optional # or b, and an octave from 0 to 8. A4 gives 12 * 5 +
// 9 = 69; "bb3" is B flat, 12 * 4 + 10 = 58, because the first b is read as the letter.
bool ParseNoteName(const std::string& text, int* midi) {
  static const std::map<char, int> kSteps = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  if (text.empty()) return false;
  auto step = kSteps.find(static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
  if (step == kSteps.end()) return false;
  size_t i = 1;
  int semitone = step->second;
  if (i < text.size() && text[i] == '#')
    semitone++, i++;
  else if (i < text.size() && text[i] == 'b')
    semitone--, i++;
  // strtol makes 0 of an empty text, so without this check a bare "C" would pass as C0.
  if (i >= text.size()) return false;
  char* end = nullptr;
  long octave = std::strtol(text.c_str() + i, &end, 10);
  if (*end != '\0' || octave < 0 || octave > 8) return false;
  *midi = static_cast<int>(12 * (octave + 1) + semitone);
  return true;
}

// One note of a track added into the buffers from sample `start`.
void RenderNote(const Track& t, const Note& n, double seconds, int rate, size_t start, Noise& noise,
                std::vector<float>& left, std::vector<float>& right) {
  // The sound runs on for the release time after the note's own length, so it overlaps the next
  // note; both are added into the same buffers.
  const double release = t.release / 1000.0;
  const size_t length = static_cast<size_t>((seconds + release) * rate);
  // Panning only lowers the far side: pan 0.5 halves the left channel and leaves the right at full
  // volume.
  const double gain_l = t.volume * std::min(1.0, 1.0 - t.pan), gain_r = t.volume * std::min(1.0, 1.0 + t.pan);
  for (int midi : n.midi) {
    // Equal temperament around A4: 69 gives 440 Hz and 81 gives 880 Hz.
    double hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0 + t.detune / 1200.0);
    // Karplus-Strong string for "pluck": a delay line of one period, averaged as it circulates.
    std::vector<float> string;
    size_t string_at = 0;
    if (t.wave == "pluck") {
      // The length sets the pitch: 440 Hz at 44100 samples per second needs 100 values. At least
      // two are kept, because each step averages two neighbours. The random filling is the pluck
      // itself.
      string.resize(std::max<size_t>(2, static_cast<size_t>(rate / hz)));
      for (float& s : string) s = noise.Next();
    }
    double phase = 0, filtered = 0;
    // Coefficient of a one-pole low-pass: a cutoff of 1000 Hz at 44100 gives about 0.13. A value
    // of 1 passes the wave unchanged.
    const double alpha = t.lowpass > 0 ? 1.0 - std::exp(-2 * kPi * t.lowpass / rate) : 1.0;
    // The second bound cuts off what would run past the buffer, so the release of the last note is
    // heard only if the recipe's tail leaves room for it.
    for (size_t i = 0; i < length && start + i < left.size(); ++i) {
      double time = static_cast<double>(i) / rate;
      // Three factors shape the loudness: a straight rise over the attack, a fall to about 37 %
      // after each decay time, and a straight fade to zero over the release once the note's length
      // is over.
      double env = t.attack > 0 ? std::min(1.0, time * 1000.0 / t.attack) : 1.0;
      if (t.decay > 0) env *= std::exp(-time * 1000.0 / t.decay);
      if (time > seconds) env *= release > 0 ? std::max(0.0, 1.0 - (time - seconds) / release) : 0.0;
      double v;
      if (t.wave == "sine")
        v = std::sin(2 * kPi * phase);
      else if (t.wave == "triangle")
        v = 4 * std::fabs(phase - std::floor(phase + 0.5)) - 1;
      else if (t.wave == "square")
        v = phase - std::floor(phase) < 0.5 ? 0.6 : -0.6;
      else if (t.wave == "saw")
        v = 0.8 * (2 * (phase - std::floor(phase + 0.5)));
      else if (t.wave == "noise")
        v = noise.Next();
      else if (t.wave == "organ")
        v = 0.6 * std::sin(2 * kPi * phase) + 0.3 * std::sin(4 * kPi * phase) + 0.15 * std::sin(6 * kPi * phase);
      else if (t.wave == "bell") {
        // Inharmonic partials that die away faster the higher they are.
        static const double kPartials[4][2] = {{1.0, 1.0}, {2.76, 0.5}, {5.40, 0.25}, {8.93, 0.12}};
        v = 0;
        for (int p = 0; p < 4; ++p)
          v += kPartials[p][1] * std::exp(-time * (1 + 2 * p)) * std::sin(2 * kPi * phase * kPartials[p][0]);
        v *= 0.55;
      } else {  // pluck
        // Outputs the old value and stores the average of it and its neighbour. The factor just
        // under one half makes the string die away.
        float a = string[string_at], b = string[(string_at + 1) % string.size()];
        string[string_at] = 0.498f * (a + b);
        string_at = (string_at + 1) % string.size();
        v = a;
      }
      // Phase counts whole cycles, not radians; it is cut back now and then so that a growing
      // number does not eat up the precision of its fraction.
      phase += hz / rate;
      if (phase > 1e6) phase -= std::floor(phase);
      filtered += alpha * (v - filtered);
      double s = filtered * env;
      // Added, not assigned: chords, tracks and overlapping releases all mix here, and ToPcm
      // clamps the sum later.
      left[start + i] += static_cast<float>(s * gain_l);
      right[start + i] += static_cast<float>(s * gain_r);
    }
  }
}

// The longest track sets the pattern's length and shorter ones stay silent until it ends. At tempo
// 120, 8 beats last 4 s; repeated twice with a tail of 500 ms that makes 8.5 s, or 374850 frames
// at 44100.
bool RenderRecipe(const Recipe& r, Pcm* out) {
  const double beat = 60.0 / r.tempo;
  double pattern_beats = 0;
  for (const Track& t : r.tracks) pattern_beats = std::max(pattern_beats, t.Beats());
  const double pattern = pattern_beats * beat;
  const size_t frames = static_cast<size_t>((pattern * r.repeat + r.tail / 1000.0) * r.rate);
  std::vector<float> left(frames, 0.f), right(frames, 0.f);
  Noise noise;
  for (int rep = 0; rep < r.repeat; ++rep) {
    for (const Track& t : r.tracks) {
      // Each repeat starts from a multiple of the pattern, so tracks of different lengths line up
      // again.
      double at = rep * pattern;
      for (const Note& n : t.notes) {
        // The start is worked out from the running time in seconds, so rounding to a frame does
        // not add up from note to note.
        RenderNote(t, n, n.beats * beat, r.rate, static_cast<size_t>(at * r.rate), noise, left, right);
        at += n.beats * beat;
      }
    }
  }
  *out = ToPcm(left, right, r.rate, r.channels);
  // False only if there are no frames at all, as with neither tracks nor tail; a tail alone gives
  // silence and passes.
  return !out->samples.empty();
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The whole text has to be one finite number: "", "1.5x", "inf" and "nan" are refused. `*value` is
// overwritten even then.
bool ParseNumber(const std::string& text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(*value);
}

// Appends to `recipes`, so several files can fill one list. Reading stops at the first bad line,
// and the recipes found up to there stay in the list.
bool ParseRecipes(const std::string& path, std::vector<Recipe>* recipes, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = path + ": cannot read";
    return false;
  }
  std::string file = std::filesystem::path(path).filename().string();
  int line_number = 0;
  // Returns false itself so that each check can end with `return fail(...)`; the line number is
  // read when it is called.
  auto fail = [&](const std::string& why) {
    *error = file + ":" + std::to_string(line_number) + ": " + why;
    return false;
  };
  // Points into the vector, which may move its elements on push_back, so it is set anew after each
  // one. Null means no sound is open; as it starts that way, settings cannot carry over from the
  // file before.
  Recipe* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A comment is a whole line starting with '#' ('#' inside a line is a sharp).
    size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '#') continue;
    std::string head = line, tail;
    // Only voices and tracks use what follows the first colon.
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      head = line.substr(0, colon);
      tail = line.substr(colon + 1);
    }
    std::vector<std::string> w = Words(head);
    if (w.empty()) continue;
    const std::string& verb = w[0];
    double number = 0;
    if (verb == "sound" || verb == "voice") {
      if (w.size() < 2) return fail("expected: " + verb + " NAME");
      recipes->push_back(Recipe{});
      current = &recipes->back();
      current->name = w[1];
      current->line = line_number;
      // The name's extension picks the format, with Ogg for anything unknown. IMA-ADPCM shares
      // .wav with plain WAVE, so it needs a format line.
      std::string ext = std::filesystem::path(w[1]).extension().string();
      current->format = ext == ".mp3" ? "mp3" : ext == ".wav" ? "wav" : "ogg";
      if (verb == "voice") {
        current->is_voice = true;
        current->rate = 22050;
        current->channels = 1;
        for (size_t i = 2; i < w.size(); ++i) {
          size_t eq = w[i].find('=');
          // Without '=' the whole word is the key and the value is empty, so a bare "pitch" fails
          // as a number and ends in the error below.
          std::string key = w[i].substr(0, eq), value = eq == std::string::npos ? "" : w[i].substr(eq + 1);
          if (key == "voice")
            current->voice = value;
          else if (key == "pitch" && ParseNumber(value, &number))
            current->pitch = static_cast<int>(number);
          else
            return fail("unknown voice setting " + w[i]);
        }
        size_t start = tail.find_first_not_of(' ');
        if (start == std::string::npos) return fail("a voice needs its kana after ':'");
        current->kana = tail.substr(start);
      }
      continue;
    }
    if (!current) return fail("a setting before the first sound");
    if (verb == "format") {
      if (w.size() < 2) return fail("expected: format ogg|mp3|wav|ima [quality or kbps]");
      current->format = w[1];
      if (w[1] != "ogg" && w[1] != "mp3" && w[1] != "wav" && w[1] != "ima") return fail("unknown format " + w[1]);
      if (w.size() > 2) {
        // The same position holds the quality for Ogg and the bit rate for the others.
        if (!ParseNumber(w[2], &number)) return fail("bad number " + w[2]);
        if (w[1] == "ogg")
          current->quality = number;
        else
          current->kbps = static_cast<int>(number);
      }
    } else if (verb == "rate" || verb == "channels" || verb == "tempo" || verb == "loop" || verb == "repeat" ||
               verb == "tail") {
      if (w.size() != 2 || !ParseNumber(w[1], &number)) return fail("expected: " + verb + " NUMBER");
      if (verb == "rate")
        current->rate = static_cast<int>(number);
      else if (verb == "channels")
        current->channels = static_cast<int>(number);
      else if (verb == "tempo")
        current->tempo = number;
      else if (verb == "loop")
        current->loop_beat = number;
      else if (verb == "repeat")
        current->repeat = static_cast<int>(number);
      else
        current->tail = number;
      // All limits are checked again after each setting, so a recipe never keeps a value outside
      // them. Whole-number settings drop their fraction first: repeat 2.9 counts as 2.
      if (current->rate < 8000 || current->rate > 48000 || (current->channels != 1 && current->channels != 2) ||
          current->tempo <= 0 || current->repeat < 1 || current->repeat > 64 || current->tail < 0)
        return fail("value out of range");
    } else if (verb == "track") {
      Track t;
      for (size_t i = 1; i < w.size(); ++i) {
        size_t eq = w[i].find('=');
        if (eq == std::string::npos) return fail("expected KEY=VALUE: " + w[i]);
        std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
        if (key == "wave") {
          static const char* kWaves[] = {"sine", "triangle", "square", "saw", "noise", "organ", "bell", "pluck"};
          if (std::none_of(std::begin(kWaves), std::end(kWaves), [&](const char* k) { return value == k; }))
            return fail("unknown wave " + value);
          t.wave = value;
          continue;
        }
        if (!ParseNumber(value, &number)) return fail("bad number " + w[i]);
        if (key == "attack")
          t.attack = number;
        else if (key == "decay")
          t.decay = number;
        else if (key == "release")
          t.release = number;
        else if (key == "volume")
          t.volume = number;
        else if (key == "pan")
          t.pan = std::clamp(number, -1.0, 1.0);
        else if (key == "lowpass")
          t.lowpass = number;
        else if (key == "detune")
          t.detune = number;
        else
          return fail("unknown track setting " + key);
      }
      for (const std::string& item : Words(tail)) {
        size_t slash = item.find('/');
        Note n;
        // Without a slash the length stays at one beat. "C4+E4+G4/2" is the chord 60, 64, 67 held
        // for two beats.
        if (slash != std::string::npos && !ParseNumber(item.substr(slash + 1), &n.beats))
          return fail("bad length " + item);
        if (n.beats <= 0 || n.beats > 64) return fail("bad length " + item);
        std::string pitch = item.substr(0, slash);
        // A rest keeps its list of pitches empty: RenderNote adds nothing for it, but its beats
        // still move the time on.
        if (pitch != "R") {
          std::stringstream chord(pitch);
          for (std::string one; std::getline(chord, one, '+');) {
            int midi;
            if (!ParseNoteName(one, &midi)) return fail("bad note " + one);
            n.midi.push_back(midi);
          }
        }
        t.notes.push_back(n);
      }
      if (t.notes.empty()) return fail("a track needs notes after ':'");
      current->tracks.push_back(std::move(t));
    } else if (verb == "end") {
      // Optional, since the next sound or voice line also closes the recipe. After it, a setting
      // is refused until one of those follows.
      current = nullptr;
    } else {
      return fail("unknown line " + verb);
    }
  }
  return true;
}

// Ogg takes whatever is left; ParseRecipes lets only the four known formats through.
bool Encode(const Recipe& r, const Pcm& pcm, std::vector<uint8_t>* file, std::string* error) {
  if (r.format == "mp3") return EncodeMp3(pcm, r.kbps, file, error);
  if (r.format == "wav") return EncodeWav(pcm, file), true;
  if (r.format == "ima") return EncodeImaAdpcmWav(pcm, file, error);
  // Beats become sample frames: beat 4 at tempo 120 and 44100 per second is frame 88200. Only Ogg
  // carries the loop point.
  int64_t loop = r.loop_beat >= 0 ? static_cast<int64_t>(r.loop_beat * 60.0 / r.tempo * r.rate) : -1;
  return EncodeOgg(pcm, static_cast<float>(r.quality), file, error, loop);
}

}  // namespace

Pcm SineTone(double hz, int ms, int rate, int channels, double amplitude) {
  // Widened before the product, as 100000 ms at 44100 already exceeds 32 bits.
  size_t frames = static_cast<size_t>(static_cast<int64_t>(ms) * rate / 1000);
  std::vector<float> left(frames);
  for (size_t i = 0; i < frames; ++i)
    left[i] = static_cast<float>(amplitude * std::sin(2 * kPi * hz * static_cast<double>(i) / rate));
  return ToPcm(left, left, rate, channels);
}

// Runs espeak-ng as a child process and collects the WAVE file it writes to stdout. Returns false
// if the program is missing, fails or gives no samples. The arguments go over as separate strings
// without a shell, so the kana needs no quoting.
bool SpeakWithEspeak(const std::string& kana, const std::string& voice, int pitch, Pcm* out) {
  int pipe_out[2];
  if (pipe(pipe_out) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(pipe_out[1], 1);
    close(pipe_out[0]);
    close(pipe_out[1]);
    std::string p = std::to_string(pitch);
    execlp("espeak-ng", "espeak-ng", "-v", voice.c_str(), "-p", p.c_str(), "-s", "150", "--stdout", kana.c_str(),
           static_cast<char*>(nullptr));
    // Reached only if the program could not be started. _exit skips the exit handlers and stream
    // buffers copied from the parent, and the parent sees 127 as a failure.
    _exit(127);
  }
  // As long as the parent holds the write end open, the read loop below would never see the end of
  // the data.
  close(pipe_out[1]);
  std::vector<uint8_t> wav;
  uint8_t chunk[65536];
  // The pipe is emptied before waiting: a child blocked on a full pipe would never exit.
  for (ssize_t n; (n = read(pipe_out[0], chunk, sizeof chunk)) > 0;) wav.insert(wav.end(), chunk, chunk + n);
  close(pipe_out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || wav.size() <= 44 || std::memcmp(wav.data(), "RIFF", 4) != 0)
    return false;
  // Written to a pipe, the header's sizes are placeholders: the samples are everything behind it.
  out->channels = wav[22] | wav[23] << 8;
  // Channels and rate are read from their places in a plain 44-byte header. The top byte is made
  // unsigned so that the shift by 24 cannot overflow.
  out->rate = static_cast<int>(wav[24] | wav[25] << 8 | wav[26] << 16 | static_cast<uint32_t>(wav[27]) << 24);
  if (out->channels != 1 || out->rate <= 0) return false;
  // An odd last byte is dropped by the division.
  out->samples.resize((wav.size() - 44) / 2);
  std::memcpy(out->samples.data(), wav.data() + 44, out->samples.size() * 2);
  return !out->samples.empty();
}

bool GenerateSoundSet(const std::string& recipe_dir, const GenerateOptions& options,
                      std::vector<GeneratedSound>* sounds, std::string* error) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(recipe_dir, ec))
    if (entry.path().extension() == ".snd") files.push_back(entry.path().string());
  if (ec) {
    *error = recipe_dir + ": " + ec.message();
    return false;
  }
  // Directory order is unspecified; sorting makes the order of the sounds the same on each run.
  std::sort(files.begin(), files.end());
  std::vector<Recipe> recipes;
  for (const std::string& f : files)
    if (!ParseRecipes(f, &recipes, error)) return false;
  for (const Recipe& r : recipes) {
    Pcm pcm;
    if (r.is_voice) {
      // No speaker and a failed one are treated alike: the sound is left out, noted if a list was
      // given, and the run still succeeds.
      if (!options.speak || !options.speak(r.kana, r.voice, r.pitch, &pcm)) {
        if (options.notes) options.notes->push_back(r.name + ": left out (no speech synthesizer, espeak-ng)");
        continue;
      }
    } else if (!RenderRecipe(r, &pcm)) {
      *error = r.name + ": the recipe makes no sound";
      return false;
    }
    GeneratedSound sound;
    sound.name = r.name;
    sound.seconds = static_cast<double>(pcm.Frames()) / pcm.rate;
    // Measured on the 16-bit samples before encoding, where 1.0 is full scale, so a mix that ToPcm
    // had to clamp shows as 1.0.
    for (int16_t v : pcm.samples) sound.peak = std::max(sound.peak, std::abs(v) / 32767.0);
    if (!Encode(r, pcm, &sound.file, error)) {
      *error = r.name + ": " + *error;
      return false;
    }
    // Sounds finished before a later error stay in the caller's list.
    sounds->push_back(std::move(sound));
  }
  return true;
}

bool GenerateGameSounds(const std::string& recipe_dir, std::vector<GeneratedSound>* sounds,
                        std::vector<std::string>* notes, std::string* error) {
  GenerateOptions options;
  options.speak = SpeakWithEspeak;
  options.notes = notes;
  return GenerateSoundSet(recipe_dir, options, sounds, error);
}

}  // namespace sndgen
