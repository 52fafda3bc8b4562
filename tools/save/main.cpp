// ferro-save: prints the fields of a save file for authors and bug reports, in UTF-8; a damaged file is
// refused with the reason.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/sjis.h"
#include "script/variables.h"
#include "story/save_file.h"

namespace {

const char kUsage[] =
    u8R"(usage: ferro-save show FILE

  show FILE   Prints every field of the save FILE (texts in UTF-8): the save
              time, preview text, script and position, call stack, windows,
              image slots, zoom views, sound channels, weather, variables and
              the movie record. A file that is not one whole save is refused
              with the reason. A file named option.dat is shown as the option
              file (every variable, every setting by name, the event pictures
              seen), one named kidoku.dat as the read flags (pages read and
              options taken per script record).
Exit status: 0 on success, 1 for a damaged or unreadable file, 2 for a wrong command line.
)";

// Text that is not valid Shift-JIS becomes a fixed marker instead of an error, so one bad field
// does not stop the rest of the listing.
std::string U(std::string_view sjis) {
  std::string text;
  return platform::TrySjisToUtf8(sjis, &text) ? text : "(not Shift-JIS)";
}
// For fixed-size fields: the text ends at the first zero byte or at `size`, so a field filled to
// its last byte without a terminator is still read no further than its own end.
std::string U(const char* field, size_t size) { return U(std::string_view(field, strnlen(field, size))); }
// Takes the length from sizeof, so the argument must be a real char array; with a pointer the text
// would be cut at the size of the pointer.
#define FIELD(f) U(f, sizeof(f))

// Keeps a text with line breaks on one line of the listing by writing each break as a visible
// backslash pair. Backslashes already in the text pass through unchanged.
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

// Joins the cells of a message window into one Shift-JIS string and converts it once at the end,
// so a single invalid cell turns the whole page into the marker of U. Line-break cells become CR
// LF, which Escaped then shows as \r\n. Of the rest, only kinds up to kCellSingleByte add text, at
// most four bytes per cell.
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

// Reads a little-endian number at any alignment: the bytes 01 02 00 00 give 513. Each byte is
// widened to unsigned first, so shifting the top one by 24 cannot overflow a signed int.
uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Compares the part of the path behind the last '/' without regard to ASCII case, so
// "saves/OPTION.DAT" matches "option.dat". Only the path's side is lowered, so `name` must be
// given in lower case.
bool NamedAs(const char* path, const char* name) {
  std::string_view p(path);
  size_t slash = p.rfind('/');
  std::string_view base = slash == std::string_view::npos ? p : p.substr(slash + 1);
  // Equal lengths are needed before the loop, which indexes `name` by the length of the path's
  // last part.
  if (base.size() != std::strlen(name)) return false;
  for (size_t i = 0; i < base.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(base[i])) != name[i]) return false;
  return true;
}

// One row of the settings listing. The offset counts from the start of the 264-byte settings
// block, not from the start of the file.
struct SettingName {
  size_t offset;
  int bytes;  // 1 or 4
  const char* name;
};
// Bytes 132 to 251 have no rows because ShowOption prints them as two arrays of 15 numbers. Bytes
// 14, 15 and 32 to 35 have no row either, so nothing is shown for them. A new row must end within
// the 264 bytes, as the last one does (260 + 4).
constexpr SettingName kSettings[] = {
    {0, 4, "read-text colouring"},
    {4, 1, "window tint red"},
    {5, 1, "window tint green"},
    {6, 1, "window tint blue"},
    {7, 1, "window opacity %"},
    {8, 1, "text colour red"},
    {9, 1, "text colour green"},
    {10, 1, "text colour blue"},
    {11, 1, "read colour red"},
    {12, 1, "read colour green"},
    {13, 1, "read colour blue"},
    {16, 4, "skip active (runtime)"},
    {20, 4, "auto active (runtime)"},
    {24, 4, "auto timer (runtime)"},
    {28, 4, "right-click action"},
    {36, 4, "windowed"},
    {40, 4, "full-screen variant"},
    {44, 4, "effect skip"},
    {48, 4, "skip unread text"},
    {52, 4, "lower music during voices"},
    {56, 4, "master mute"},
    {60, 4, "BGM mute"},
    {64, 4, "voice mute"},
    {68, 4, "SE mute"},
    {72, 4, "text speed"},
    {76, 4, "auto speed"},
    {80, 4, "master volume"},
    {84, 4, "BGM volume"},
    {88, 4, "voice volume"},
    {92, 4, "SE volume"},
    {96, 4, "save screen page (runtime)"},
    {100, 4, "save screen cursor (runtime)"},
    {104, 4, "mouse wheel"},
    {108, 4, "confirmations"},
    {112, 4, "layer movies"},
    {116, 4, "pending request A (runtime)"},
    {120, 4, "pending request B (runtime)"},
    {124, 4, "spare switch"},
    {128, 4, "choice switch"},
    {252, 4, "auto speed copy"},
    {256, 4, "stop voice on advance"},
    {260, 4, "hold to skip"},
};

// Compares the size the two counts call for with the file's size before printing or walking any
// record. Bytes behind the expected end are accepted, unlike in ShowKidoku.
int ShowOption(const char* path, const std::vector<uint8_t>& b) {
  // The layout: counts, 48-byte integer records, 292-byte string records, 264 settings, 126 seen bytes.
  int32_t n = b.size() >= 8 ? static_cast<int32_t>(U32(b.data())) : -1;
  int32_t m = b.size() >= 8 ? static_cast<int32_t>(U32(b.data() + 4)) : -1;
  // A file under 8 bytes gives counts of -1, and a negative count makes the need so large that the
  // file is refused. The 64-bit arithmetic cannot wrap even for the largest counts. With 2
  // integers and 1 string the need is 8 + 96 + 292 + 264 + 126 = 786 bytes.
  uint64_t need = n < 0 || m < 0 ? UINT64_MAX : 8 + 48 * uint64_t(n) + 292 * uint64_t(m) + 264 + 126;
  if (need > b.size()) {
    std::fprintf(stderr, "ferro-save: %s: not a whole option file (%zu bytes, counts %d and %d)\n", path, b.size(), n,
                 m);
    return 1;
  }
  std::printf("file\t%s\t%zu bytes\n", path, b.size());
  // Moves through the file record by record; after both loops it stands at the settings block,
  // which the offsets below rely on.
  const uint8_t* p = b.data() + 8;
  std::printf("integer variables\t%d (only those named G_... are read back)\n", n);
  for (int32_t i = 0; i < n; ++i, p += 48) {
    script::IntVariable v = script::ParseIntRecord(p);
    std::printf("  %s\t%d\t(%d..%d)\n", FIELD(v.name).c_str(), v.value, v.minimum, v.maximum);
  }
  std::printf("string variables\t%d\n", m);
  for (int32_t i = 0; i < m; ++i, p += 292) {
    script::StrVariable v = script::ParseStrRecord(p);
    std::printf("  %s\t%s\n", FIELD(v.name).c_str(), FIELD(v.value).c_str());
  }
  std::printf("settings\n");
  // One-byte settings are printed as 0 to 255, four-byte ones as signed numbers.
  for (const SettingName& s : kSettings)
    std::printf("  %s\t%d\n", s.name, s.bytes == 1 ? int{p[s.offset]} : static_cast<int32_t>(U32(p + s.offset)));
  std::printf("  character voice volumes\t");
  // Fifteen four-byte values from offset 132 end at 192, where the mutes begin; those end at 252,
  // the next offset in kSettings.
  for (int k = 0; k < 15; ++k) std::printf("%d ", static_cast<int32_t>(U32(p + 132 + 4 * k)));
  std::printf("\n  character voice mutes\t");
  for (int k = 0; k < 15; ++k) std::printf("%d ", static_cast<int32_t>(U32(p + 192 + 4 * k)));
  p += 264;
  std::printf("\nevent pictures seen\t");
  int seen = 0;
  // One bit per picture, lowest bit first: picture 10 is bit 2 of byte 1. The 1000 bits fill 125
  // of the 126 bytes. Counting in `seen` puts a space before each number but the first.
  for (int i = 0; i < 1000; ++i)
    if (p[i / 8] & (1 << (i % 8))) std::printf("%s%d", seen++ ? " " : "", i);
  std::printf("%s\n", seen ? "" : "none");
  return 0;
}

// Walks records made of two byte arrays, each behind its own 32-bit length: first the page flags,
// then the option flags. The record count stands at offset 4; the first four bytes are skipped
// unread. Nothing is printed until the walk has ended exactly at the end of the file.
int ShowKidoku(const char* path, const std::vector<uint8_t>& b) {
  size_t at = 8;
  uint32_t records = b.size() >= 8 ? U32(b.data() + 4) : 0;
  std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> list;
  bool whole = b.size() >= 8;
  for (uint32_t r = 0; whole && r < records; ++r) {
    std::vector<uint8_t> parts[2];
    for (auto& part : parts) {
      // `at` never passes the end of the file, so this subtraction cannot wrap. Comparing the
      // length with what is left, instead of adding it to `at`, also holds for very large lengths.
      if (b.size() - at < 4) {
        whole = false;
        break;
      }
      uint32_t count = U32(b.data() + at);
      at += 4;
      if (b.size() - at < count) {
        whole = false;
        break;
      }
      part.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + count));
      at += count;
    }
    // After a break above, this still adds the incomplete record, but `whole` is false by then, so
    // the outer loop stops and the list is dropped. Each complete record takes at least 8 bytes,
    // so a huge record count cannot make the loop outrun the file.
    list.emplace_back(parts[0], parts[1]);
  }
  if (!whole || at != b.size()) {
    std::fprintf(stderr, "ferro-save: %s: not a whole read-flag file (%zu bytes)\n", path, b.size());
    return 1;
  }
  std::printf("file\t%s\t%zu bytes\nrecords\t%u (in the order of the script archive's names)\n", path, b.size(),
              records);
  for (size_t r = 0; r < list.size(); ++r) {
    size_t read = 0, taken = 0;
    // Any nonzero byte counts as set, so flags 0, 1, 5 give 2 of 3.
    for (uint8_t f : list[r].first) read += f != 0;
    for (uint8_t f : list[r].second) taken += f != 0;
    std::printf("  %zu\tpages read %zu of %zu\toptions taken %zu of %zu\n", r, read, list[r].first.size(), taken,
                list[r].second.size());
  }
  return 0;
}

// The file name alone picks the reader: a save renamed to option.dat would be read as an option
// file. The two named files may be as large as kMaxFileSize, a save only as large as
// kMaxSaveBytes.
int Show(const char* path) {
  if (NamedAs(path, "option.dat") || NamedAs(path, "kidoku.dat")) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!platform::ReadWholeFile(path, &bytes, &error, platform::kMaxFileSize)) {
      std::fprintf(stderr, "ferro-save: %s: %s\n", path, error.c_str());
      return 1;
    }
    return NamedAs(path, "option.dat") ? ShowOption(path, bytes) : ShowKidoku(path, bytes);
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (!platform::ReadWholeFile(path, &bytes, &error, story::kMaxSaveBytes)) {
    std::fprintf(stderr, "ferro-save: %s: %s\n", path, error.c_str());
    return 1;
  }
  auto s = std::make_unique<story::SaveFile>();
  // Decoding comes before the first line of output, so a refused save prints its reason and no
  // partial listing.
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
    // The slot's first 260 bytes are taken as its file name. The copy gets a zero in its last
    // byte, so at most 259 bytes count as the name; slots with an empty name are left out, while
    // `k` keeps the real slot number.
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
    // The weather values lie in one flat array, five per effect in the order of kEffects: snow,
    // effect 1, starts at index 5.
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
  // "show" without a file, or with more than one, falls through to the usage text and status 2.
  // Help that was asked for goes to stdout with status 0.
  if (argc == 3 && std::strcmp(argv[1], "show") == 0) return Show(argv[2]);
  std::fputs(kUsage,
             argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) ? stdout : stderr);
  return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) ? 0 : 2;
}
