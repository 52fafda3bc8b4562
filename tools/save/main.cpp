// ferro-save: prints the fields of a save file for authors and bug reports, in UTF-8; a damaged file is
// refused with the reason.

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/sjis.h"
#include "story/save_file.h"

namespace {

const char kUsage[] =
    u8R"(usage: ferro-save show FILE

  show FILE   Prints every field of the save FILE (texts in UTF-8): the save
              time, preview text, script and position, call stack, windows,
              image slots, zoom views, sound channels, weather, variables and
              the movie record. A file that is not one whole save is refused
              with the reason.
Exit status: 0 on success, 1 for a damaged or unreadable file, 2 for a wrong command line.
)";

std::string U(std::string_view sjis) {
  std::string text;
  return platform::TrySjisToUtf8(sjis, &text) ? text : "(not Shift-JIS)";
}
std::string U(const char* field, size_t size) { return U(std::string_view(field, strnlen(field, size))); }
#define FIELD(f) U(f, sizeof(f))

std::string Escaped(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string PageText(const MessageRecord& r) {
  std::string sjis;
  for (int k = 0; k < r.count; ++k) {
    if (r.cells[k].kind == kCellLineBreak)
      sjis += "\r\n";
    else if (r.cells[k].kind <= kCellSingleByte)
      sjis.append(r.cells[k].bytes, strnlen(r.cells[k].bytes, 4));
  }
  return Escaped(U(sjis));
}

int Show(const char* path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!platform::ReadWholeFile(path, &bytes, &error, story::kMaxSaveBytes)) {
    std::fprintf(stderr, "ferro-save: %s: %s\n", path, error.c_str());
    return 1;
  }
  auto s = std::make_unique<story::SaveFile>();
  if (!story::DecodeSave(bytes.data(), bytes.size(), s.get(), &error)) {
    std::fprintf(stderr, "ferro-save: %s: not a whole save: %s\n", path, error.c_str());
    return 1;
  }
  std::printf("file\t%s\t%zu bytes\n", path, bytes.size());
  std::printf("time\t%s (weekday %d, day of year %d, dst %d)\n", story::FormatSaveTime(s->time).c_str(), s->time[6],
              s->time[7], s->time[8]);
  std::printf("preview\t%s\n", Escaped(FIELD(s->preview)).c_str());
  std::printf("script\t%s\tposition %u\n", FIELD(s->script).c_str(), s->read_position);
  std::printf("scene title\t%s\n", FIELD(s->scene_title).c_str());
  std::printf("tarot result\t%d\nreserved\t%d %d\n", s->tarot_result, s->reserved[0], s->reserved[1]);
  std::printf("call stack\tdepth %d\n", s->call_stack.depth);
  for (int k = 0; k < s->call_stack.depth; ++k)
    std::printf("  %d\t%s\t%u\n", k, FIELD(s->call_stack.names[k]).c_str(), s->call_stack.positions[k]);
  std::printf("choices\tlist open %d, cursor %d, mask choice open %d\n", s->choice_state.ListOpen(),
              s->choice_state.Cursor(), s->choice_state.MaskOpen());
  std::printf("current window\t%d\n", s->current_window);
  for (int n = 0; n < story::kSaveWindows; ++n) {
    const MessageRecord& r = s->windows[n];
    std::printf("window %d\tat (%d, %d), %d cells, speaker \"%s\", image \"%s\", hidden %d\n  text\t%s\n", n,
                r.window_x, r.window_y, r.count, FIELD(r.speaker).c_str(), FIELD(r.settings.image).c_str(),
                r.settings.hidden, PageText(r).c_str());
  }
  std::printf("choice window\t%d cells\n", s->choice_record.count);
  std::printf("image slots\t%zu\n", s->image_slots.size());
  for (size_t k = 0; k < s->image_slots.size(); ++k) {
    const uint8_t* p = s->image_slots[k].data();
    char name[260];
    std::memcpy(name, p, sizeof name);
    name[259] = 0;
    if (name[0]) std::printf("  %zu\t%s\n", k, U(name, sizeof name).c_str());
  }
  std::printf("zoom views\t%zu\n", s->zoom_views.size());
  std::printf("sound channels\t%d\n", story::kSaveChannels);
  for (int k = 0; k < story::kSaveChannels; ++k) {
    const SoundChannelRecord& c = s->channels[static_cast<size_t>(k)];
    if (c.name[0])
      std::printf("  %d\t%s\tplaying %d, paused %d, loop %d, volume %d, pan %d\n", k, FIELD(c.name).c_str(), c.playing,
                  c.paused, c.loop, c.volume, c.pan);
  }
  static const char* kEffects[] = {"rain", "snow", "leaves"};
  for (int e = 0; e < 3; ++e) {
    const int32_t* w = &s->weather[static_cast<size_t>(e * 5)];
    std::printf("%s\ton %d, power %d, speed %d, angle %d, random %d\n", kEffects[e], w[0], w[1], w[2], w[3], w[4]);
  }
  std::printf("integer variables\t%zu\n", s->ints.size());
  for (const auto& v : s->ints)
    std::printf("  %s\t%d\t(%d..%d)\n", FIELD(v.name).c_str(), v.value, v.minimum, v.maximum);
  std::printf("string variables\t%zu\n", s->strs.size());
  for (const auto& v : s->strs) std::printf("  %s\t%s\n", FIELD(v.name).c_str(), FIELD(v.value).c_str());
  std::printf("system icon\t%d\nsave run\t%d\n", s->system_icon, s->save_run);
  std::printf("movie\tloop %d, paused %d, path \"%s\", still \"%s\"\n", s->movie.loop, s->movie.paused,
              FIELD(s->movie.path).c_str(), FIELD(s->movie.still).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "show") == 0) return Show(argv[2]);
  std::fputs(kUsage,
             argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) ? stdout : stderr);
  return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) ? 0 : 2;
}
