// The sample movies: drawn frame by frame from the recipes of game/movies/movies.txt and written as
// MPEG-1 pictures with MP2 sound into the data folder's "movie" folder, and the disguised copies.

#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/constants.h"
#include "game_build.h"
#include "picgen/encode.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/glyphs.h"
#include "platform/movie_decoder.h"
#include "platform/sjis.h"

namespace {

// RenderMovie gives this rate to the writer and also divides frame numbers by it to get the time
// of a picture, so both uses must stay the same number.
constexpr int kFps = 30;
// Samples per second and channel. Melody computes pitch from it and the writer is told it, so a
// second value anywhere would change pitch and length.
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979;

// Channels run from 0 to 255 and keep their fractions until Put. Blue comes first, so {70, 30, 15}
// is a dark blue, not a brown.
struct Bgr {
  double b, g, r;
};
// Clamping t lets callers overshoot: the hill in DrawOpening passes (fy - hill) * 3, which goes
// above 1 near the bottom edge.
Bgr Mix(const Bgr& a, const Bgr& c, double t) {
  t = std::fmin(1.0, std::fmax(0.0, t));
  return {a.b + (c.b - a.b) * t, a.g + (c.g - a.g) * t, a.r + (c.r - a.r) * t};
}
// Does no bounds check, so x and y must lie inside the picture. Channels are clamped first because
// casting an out-of-range double to uint8_t is undefined. Rows are packed without padding, which
// is the stride of w * 3 that RenderMovie reports.
void Put(std::vector<uint8_t>& picture, int width, int x, int y, const Bgr& c) {
  uint8_t* p = &picture[(static_cast<size_t>(y) * width + x) * 3];
  p[0] = static_cast<uint8_t>(std::fmin(255.0, std::fmax(0.0, c.b)));
  p[1] = static_cast<uint8_t>(std::fmin(255.0, std::fmax(0.0, c.g)));
  p[2] = static_cast<uint8_t>(std::fmin(255.0, std::fmax(0.0, c.r)));
}
// A cheap repeatable hash of integers to 0..1.
double Hash(int a, int b) {
  // Unsigned arithmetic wraps by definition, so a pair of arguments gives the same value in every
  // run. The second argument picks an independent series: CloudMap uses 1 to 3 and DrawEnding 5 to
  // 8 for the separate traits of one blob or flake.
  uint32_t h = static_cast<uint32_t>(a) * 374761393u + static_cast<uint32_t>(b) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return (h ^ (h >> 16)) / 4294967295.0;
}

// The coverage (0..1) of a line of text centred on (cx, cy) in a w x h picture, in the Mincho face at a
// cell height of size pixels: drawn at twice the size and averaged down, so its edges are smooth. Empty
// when the text is empty or no face is installed.
std::vector<double> TextCoverage(const std::string& utf8, int w, int h, int cx, int cy, int size) {
  std::string text;
  if (utf8.empty() || !platform::TryUtf8ToSjis(utf8, &text)) return {};
  auto glyphs = platform::MakeFileGlyphs(platform::StandardFontFiles());
  if (!glyphs->HasFaces()) return {};
  const std::string face = platform::Utf8ToSjis("ＭＳ 明朝");
  const int big = size * 2;
  std::vector<uint16_t> codes;
  int width = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    const auto lead = static_cast<uint8_t>(text[k]);
    const bool pair = platform::IsSjisLeadByte(lead) && k + 1 < text.size();
    codes.push_back(pair ? static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(text[++k])) : lead);
    width += pair ? big : big / 2;
  }
  std::vector<double> coverage(static_cast<size_t>(w) * h, 0.0);
  int pen = cx * 2 - width / 2;
  const int top = cy * 2 - big / 2;
  for (uint16_t code : codes) {
    const platform::GlyphBitmap& glyph = glyphs->Glyph({face, code, big, 400, false});
    for (int y = 0; y < glyph.height; ++y) {
      for (int x = 0; x < glyph.width; ++x) {
        if (!glyph.bits[static_cast<size_t>(y) * glyph.width + x]) continue;
        const int px = (pen + glyph.left + x) / 2, py = (top + glyph.top + y) / 2;
        if (px >= 0 && py >= 0 && px < w && py < h) coverage[static_cast<size_t>(py) * w + px] += 0.25;
      }
    }
    pen += code > 0xFF ? big : big / 2;
  }
  return coverage;
}

// The winter dawn behind the title: the sky warms, the snowy hill and the lamp on it glow, and a pale
// band with the title in ink fades in from the first second (a rule under the band's middle without one).
void DrawOpening(std::vector<uint8_t>& pic, int w, int h, double t, double seconds, const std::vector<double>& title) {
  const double dawn = t / seconds;
  const Bgr top = Mix({70, 30, 15}, {120, 80, 60}, dawn), low = Mix({120, 70, 50}, {150, 170, 230}, dawn);
  const double band = std::fmin(1.0, std::fmax(0.0, (t - 0.8) / 0.8));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double fy = static_cast<double>(y) / h, fx = static_cast<double>(x) / w;
      Bgr c = Mix(top, low, fy);
      double hill = 0.72 - 0.10 * std::sin(fx * kPi * 1.3 + 0.4) - 0.04 * std::sin(fx * kPi * 5.0);
      if (fy > hill) c = Mix({235, 230, 225}, {200, 190, 185}, (fy - hill) * 3);
      double dx = fx - 0.68, dy = fy - (hill - 0.03);
      double lamp = std::exp(-(dx * dx + dy * dy) * 900.0) * (0.6 + 0.4 * dawn);
      c = Mix(c, {120, 200, 255}, lamp);
      if (fy > 0.36 && fy < 0.50) c = Mix(c, {245, 240, 235}, band * 0.85 * std::sin((fy - 0.36) / 0.14 * kPi));
      if (!title.empty())
        c = Mix(c, {60, 70, 110}, band * title[static_cast<size_t>(y) * w + x]);
      else if (fy > 0.42 && fy < 0.44 && fx > 0.3 && fx < 0.7)
        c = Mix(c, {60, 70, 110}, band);
      Put(pic, w, x, y, c);
    }
  }
}

// Clouds drifting left to right over a day sky; after `seconds` every cloud stands where it started, so
// the movie loops without a seam.
void DrawClouds(std::vector<uint8_t>& pic, int w, int h, double t, double seconds, const std::vector<double>& map) {
  // Whole pixels: with w = 640 and an 8 s movie, t = 2 gives a shift of 160.
  const int shift = static_cast<int>(std::lround(t / seconds * w));
  for (int y = 0; y < h; ++y) {
    Bgr sky = Mix({235, 170, 110}, {245, 215, 190}, static_cast<double>(y) / h);
    for (int x = 0; x < w; ++x) {
      // Reading from further left moves the clouds right. The shift is at most w, so adding w
      // keeps the value from going negative before the remainder is taken.
      double d = map[static_cast<size_t>(y) * w + (x - shift + w) % w];
      Put(pic, w, x, y, Mix(sky, {252, 250, 250}, d));
    }
  }
}

// The density of the clouds, tileable across the width: soft blobs in three rows.
std::vector<double> CloudMap(int w, int h) {
  std::vector<double> map(static_cast<size_t>(w) * h, 0.0);
  for (int k = 0; k < 28; ++k) {
    double cx = Hash(k, 1) * w, cy = (0.12 + 0.55 * Hash(k, 2)) * h, r = (0.05 + 0.07 * Hash(k, 3)) * w;
    for (int y = std::max(0, int(cy - r)); y < std::min(h, int(cy + r)); ++y) {
      for (int dx = int(-r); dx < int(r); ++dx) {
        // Stretching dy by 1.8 flattens the blob. q is the squared distance in units of the
        // radius, so 1 is its rim.
        double dy = (y - cy) * 1.8, q = (dx * dx + dy * dy) / (r * r);
        if (q >= 1) continue;
        // Columns wrap round, so a blob cut by the right edge goes on at the left. DrawClouds
        // needs this to scroll without a seam.
        double& v = map[static_cast<size_t>(y) * w + (static_cast<int>(cx) + dx + w) % w];
        // Overlapping blobs add up to at most 1: two centres on one spot would give 1.10 and are
        // held at 1.0.
        v = std::fmin(1.0, v + 0.55 * (1 - q) * (1 - q));
      }
    }
  }
  return map;
}

// Snow falling on the lit slope at night; the light comes up and the picture fades out at the end.
void DrawEnding(std::vector<uint8_t>& pic, int w, int h, double t, double seconds) {
  // In a 10 s movie both t = 0.4 and t = 9.6 give 0.5. A movie shorter than 1.6 s doesn't reach
  // full brightness.
  const double fade = std::fmin(1.0, std::fmin(t / 0.8, (seconds - t) / 0.8));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double fy = static_cast<double>(y) / h, fx = static_cast<double>(x) / w;
      Bgr c = Mix({60, 25, 15}, {90, 50, 40}, fy);
      if (fy > 0.6 + 0.15 * fx) c = Mix({200, 195, 190}, {150, 140, 140}, fy);
      double dx = fx - 0.3, dy = fy - 0.62;
      c = Mix(c, {110, 190, 250}, std::exp(-(dx * dx + dy * dy) * 200.0) * std::fmin(1.0, t / 2));
      Put(pic, w, x, y, {c.b * fade, c.g * fade, c.r * fade});
    }
  }
  // Flakes come last so that they lie over the slope and the light. Their places follow from k and
  // t alone, with nothing carried over from the previous frame.
  for (int k = 0; k < 140; ++k) {
    double speed = 40 + 60 * Hash(k, 5);
    // The sway of up to 20 pixels can take x below 0, and % keeps the sign, so the inner loop
    // starts at max(0, x).
    int x = static_cast<int>(Hash(k, 6) * w + 20 * std::sin(t * 1.5 + k)) % w;
    // A flake leaving at the bottom comes back at the top: start 200, speed 50, t = 2 and h = 240
    // give 300 % 240 = 60.
    int y = static_cast<int>(Hash(k, 7) * h + t * speed) % h;
    int size = 1 + static_cast<int>(Hash(k, 8) * 3);
    for (int yy = y; yy < std::min(h, y + size); ++yy)
      for (int xx = std::max(0, x); xx < std::min(w, x + size); ++xx)
        Put(pic, w, xx, yy, {240 * fade, 240 * fade, 245 * fade});
  }
}

// A music box melody: notes of a pentatonic scale with bell-like decay, in stereo.
std::vector<int16_t> Melody(double seconds, const std::vector<int>& notes, double note_seconds) {
  const size_t frames = static_cast<size_t>(seconds * kRate);
  std::vector<double> mix(frames, 0.0);
  for (size_t n = 0; n < notes.size(); ++n) {
    // Notes are MIDI numbers: 69 is 440 Hz and twelve more double it, so 81 is 880 Hz.
    double hz = 440.0 * std::pow(2.0, (notes[n] - 69) / 12.0);
    // Notes start at even steps but ring on past the next start, so they are summed in mix.
    size_t start = static_cast<size_t>(n * note_seconds * kRate);
    for (size_t i = start; i < frames; ++i) {
      double s = static_cast<double>(i - start) / kRate;
      // The 5 ms rise avoids a click at the start of the note; the decay leaves about 5% after one
      // second.
      double env = std::exp(-s * 3.0) * std::fmin(1.0, s * 200);
      // Ends a note after about 2.3 s, when it has faded away. The test on s is needed because env
      // is 0 at the first sample and would end the note at once.
      if (s > 0.1 && env < 0.001) break;
      mix[i] += env * (std::sin(2 * kPi * hz * s) + 0.3 * std::sin(4 * kPi * hz * s));
    }
  }
  std::vector<int16_t> out(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    double fade = std::fmin(1.0, (frames - i) / (0.3 * kRate));
    // A quarter of the level leaves room for overlapping notes, and the clamp keeps the rest
    // within 16 bits.
    auto v = static_cast<int16_t>(std::lround(std::fmax(-1.0, std::fmin(1.0, mix[i] * 0.25 * fade)) * 32767));
    out[2 * i] = out[2 * i + 1] = v;
  }
  return out;
}

bool RenderMovie(const std::string& path, const std::string& kind, int w, int h, double seconds,
                 const std::string& title_text, std::string* error) {
  const bool music = kind != "clouds";
  auto writer = platform::MovieWriter::Create(path, w, h, kFps, music ? kRate : 0, error);
  if (!writer) return false;
  std::vector<uint8_t> picture(static_cast<size_t>(w) * h * 3);
  std::vector<double> clouds = kind == "clouds" ? CloudMap(w, h) : std::vector<double>();
  std::vector<double> title =
      kind == "opening" ? TextCoverage(title_text, w, h, w / 2, h * 43 / 100, h / 12) : std::vector<double>();
  const int frames = static_cast<int>(seconds * kFps);
  for (int f = 0; f < frames; ++f) {
    double t = static_cast<double>(f) / kFps;
    if (kind == "opening")
      DrawOpening(picture, w, h, t, seconds, title);
    else if (kind == "clouds")
      DrawClouds(picture, w, h, t, seconds, clouds);
    else
      DrawEnding(picture, w, h, t, seconds);
    if (!writer->AddFrame(picture.data(), w * 3)) return *error = writer->Error(), false;
  }
  if (music) {
    std::vector<int16_t> sound = kind == "opening" ? Melody(seconds, {72, 76, 79, 84, 81, 79, 76, 74, 72}, 0.4)
                                                   : Melody(seconds, {84, 81, 79, 76, 74, 72, 69, 67}, 0.45);
    if (!writer->AddSound(sound.data(), sound.size() / 2)) return *error = writer->Error(), false;
  }
  if (!writer->Finish()) return *error = writer->Error(), false;
  return true;
}

// The key picture: a small 24-bit BMP of the game's palette.
std::vector<uint8_t> KeyPicture() {
  const int w = 16, h = 16;
  std::vector<uint8_t> rgba(w * h * 4);
  for (int i = 0; i < w * h; ++i) {
    rgba[i * 4] = static_cast<uint8_t>(180 + (i % w) * 4);
    rgba[i * 4 + 1] = static_cast<uint8_t>(200 - (i / w) * 3);
    rgba[i * 4 + 2] = 230;
    rgba[i * 4 + 3] = 255;
  }
  std::vector<uint8_t> file;
  std::string error;
  picgen::Encode(picgen::FileFormat::kBmp24, w, h, rgba, &file, &error);
  return file;
}

}  // namespace

void AddGeneratedMovies(GameBuild& build) {
  std::vector<uint8_t> recipe;
  if (!platform::ReadWholeFile(build.source + "movies/movies.txt", &recipe)) return;  // a game without movies
  const std::string folder = build.output + "movie";
  if (!platform::PathExists(folder) && !platform::MakeDirectory(folder)) return build.Error("cannot make " + folder);
  std::vector<uint8_t> key = KeyPicture();
  const std::string& key_name = build.profile.movie_key_picture;
  if (!key_name.empty()) build.Add(kSlotPictures, key_name, key, "game/movies (the key picture of disguised movies)");
  std::istringstream lines(std::string(recipe.begin(), recipe.end()));
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::istringstream words(line);
    std::string name, kind;
    if (!(words >> name) || name[0] == '#') continue;
    const std::string where = "game/movies/movies.txt:" + std::to_string(number) + ": ";
    if (name == "disguise") {
      std::string target, source;
      std::vector<uint8_t> movie;
      if (!(words >> target >> source) || !platform::ReadWholeFile(folder + "/" + source, &movie))
        return build.Error(where + "disguise NAME SOURCE of a movie made above");
      if (key_name.empty() || movie.size() <= key.size()) return build.Error(where + "no key picture, or too short");
      // The playable form ends with b zero bytes; the disguised one begins with the key picture and keeps
      // the movie's first b bytes at its end.
      movie.resize(movie.size() + key.size(), 0);
      std::vector<uint8_t> disguised(key);
      disguised.insert(disguised.end(), movie.begin() + key.size(), movie.end() - key.size());
      disguised.insert(disguised.end(), movie.begin(), movie.begin() + key.size());
      if (!platform::WriteFileAtomically(folder + "/" + target, disguised.data(), disguised.size()))
        return build.Error(where + "cannot write " + target);
      continue;
    }
    int w = 0, h = 0;
    double seconds = 0;
    if (!(words >> kind >> w >> h >> seconds) || (kind != "opening" && kind != "clouds" && kind != "ending") ||
        w <= 0 || h <= 0 || w > 1024 || h > 768 || seconds <= 0 || seconds > 60)
      return build.Error(where + "expected NAME opening|clouds|ending WIDTH HEIGHT SECONDS [TITLE]");
    std::string title, error;
    std::getline(words >> std::ws, title);
    if (!RenderMovie(platform::DiskPath(folder + "/" + name), kind, w, h, seconds, title, &error))
      return build.Error(where + error);
  }
}
