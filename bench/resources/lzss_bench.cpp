// LZSS decoding of archive entries (output bytes per second) beside a plain decoder written straight from the
// format (a 4096-byte ring, one byte at a time), both decoding the same packed bytes in the same run. Data:
// the sample game's pictures (drawn from their recipes) and script files as the game builder packs them,
// and three synthetic kinds (script-like text, 24-bit picture rows with noise, half and half).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "picgen/picgen.h"
#include "resources/lzss.h"

namespace {

// The reference: the decoder as the format describes it.
size_t PlainDecode(const uint8_t* src, size_t src_size, uint8_t* dst, size_t dst_size) {
  // Starts zeroed, so a match that points at ring positions not yet written yields zeros.
  uint8_t ring[kLzssRingSize] = {};
  size_t r = kLzssRingStart, s = 0, o = 0;
  unsigned flags = 0;
  while (o < dst_size) {
    // The 0xFF00 put above each flag byte counts its eight items. Bit 8 stays set through seven
    // shifts (0xFFFF becomes 0x1FF) and clears on the eighth (0xFF), which loads the next flag
    // byte. Starting from 0 forces a load on the first pass.
    if (((flags >>= 1) & 0x100) == 0) {
      if (s >= src_size) break;
      flags = src[s++] | 0xFF00u;
    }
    // Flags are used from the lowest bit up: a set bit is one literal byte, a clear bit a two-byte
    // match.
    if (flags & 1) {
      if (s >= src_size) break;
      const uint8_t c = src[s++];
      dst[o++] = c;
      ring[r] = c;
      r = (r + 1) & (kLzssRingSize - 1);
    } else {
      // A match cut off by the end of the input is dropped whole, and decoding stops there.
      if (s + 2 > src_size) break;
      // The position is an absolute ring index, not a distance back. Bytes 0x34 0x12 give p =
      // 0x134 and a length of 2 + kLzssMinMatch.
      const size_t p = src[s] | ((src[s + 1] & 0xF0u) << 4);
      const size_t length = (src[s + 1] & 0x0Fu) + kLzssMinMatch;
      s += 2;
      for (size_t k = 0; k < length && o < dst_size; ++k) {
        // Each byte is stored in the ring before the next is read, so a match may overlap its own
        // output: with p one behind r, it repeats the last byte. A block copy would break this.
        const uint8_t c = ring[(p + k) & (kLzssRingSize - 1)];
        dst[o++] = c;
        ring[r] = c;
        r = (r + 1) & (kLzssRingSize - 1);
      }
    }
  }
  // Input that ends early leaves a zeroed tail, while the return value counts only the decoded
  // bytes.
  std::memset(dst + o, 0, dst_size - o);
  return o;
}

// Synthetic data. 0: script text (many repeats), 1: picture rows (gradients with noise), 2: mixed halves.
std::vector<uint8_t> Synthetic(int kind, size_t size) {
  // The fixed seed gives the same bytes in every run, so results stay comparable.
  std::mt19937 random(5);
  std::vector<uint8_t> data;
  data.reserve(size);
  const char* lines[] = {"【少女】「今日はいい天気ですね」\r\n<KW>\r\n", "<ImageLoad(1,bg01.bmp,0,0)>\r\n",
                         "<SoundPlay(0,bgm02.ogg,Loop)>\r\n", "風が吹いて、木々の葉が揺れた。\r\n<KW>\r\n"};
  size_t i = 0;
  while (data.size() < size) {
    bool text = kind == 0 || (kind == 2 && data.size() < size / 2);
    if (text) {
      std::string line = lines[random() % 4];
      data.insert(data.end(), line.begin(), line.end());
    } else {
      // The base value rises by one every three bytes and wraps after 768. About one byte in four
      // gets 0 to 2 added, and the cast wraps 255 + 2 to 1.
      data.push_back(static_cast<uint8_t>((i / 3) % 256 + (random() % 4 == 0 ? random() % 3 : 0)));
      ++i;
    }
  }
  // The last text line may overshoot the size, so it is cut, possibly inside a character.
  data.resize(size);
  return data;
}

// Entries packed one by one, as in an archive.
struct Entry {
  std::vector<uint8_t> plain, packed;
};

std::vector<Entry> Pack(std::vector<std::vector<uint8_t>> files) {
  std::vector<Entry> entries;
  for (auto& f : files) {
    // Skipping empty files also means that a non-empty result has a non-zero total, which Run
    // divides by.
    if (f.empty()) continue;
    Entry e;
    e.packed = LzssEncode(f.data(), f.size());
    // Moving empties f, so this must come after the encoding.
    e.plain = std::move(f);
    entries.push_back(std::move(e));
  }
  return entries;
}

// The sample game's BMP pictures (PNG files are stored as they are).
const std::vector<Entry>& GamePictures() {
  // Built on the first call and then shared, so both decoders get the same packed bytes.
  static const std::vector<Entry> entries = [] {
    std::vector<picgen::GeneratedPicture> pictures;
    std::string error;
    picgen::GeneratePictureSet(FERRO_GAME_DIR "/pictures", &pictures, &error);
    std::vector<std::vector<uint8_t>> files;
    for (auto& p : pictures) {
      if (p.file.size() >= 2 && p.file[0] == 'B' && p.file[1] == 'M') files.push_back(std::move(p.file));
    }
    return Pack(std::move(files));
  }();
  return entries;
}

// The sample game's scripts and text files.
const std::vector<Entry>& GameScripts() {
  static const std::vector<Entry> entries = [] {
    std::vector<std::vector<uint8_t>> files;
    for (const char* dir : {"msg", "dat", "system"}) {
      // With an error code, a folder that cannot be opened gives an empty range instead of an
      // exception.
      std::error_code ec;
      for (const auto& f : std::filesystem::directory_iterator(std::string(FERRO_GAME_DIR) + "/" + dir, ec)) {
        std::ifstream in(f.path(), std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    }
    return Pack(std::move(files));
  }();
  return entries;
}

const std::vector<Entry>& Synthetic(int kind) {
  static std::vector<Entry> kinds[3];
  // One entry of 4,194,304 bytes, built at first use. The kind must be 0 to 2.
  if (kinds[kind].empty()) kinds[kind] = Pack({Synthetic(kind, 4 << 20)});
  return kinds[kind];
}

template <size_t (*Decode)(const uint8_t*, size_t, uint8_t*, size_t)>
void Run(benchmark::State& state, const std::vector<Entry>& entries) {
  if (entries.empty()) {
    state.SkipWithError("no data");
    return;
  }
  size_t largest = 0, total = 0, packed = 0;
  for (const Entry& e : entries) {
    largest = std::max(largest, e.plain.size());
    total += e.plain.size();
    packed += e.packed.size();
  }
  // One buffer fits the largest entry, which keeps allocation out of the timed loop.
  std::vector<uint8_t> out(largest);
  bool same = true;
  for (auto _ : state) {
    for (const Entry& e : entries) {
      benchmark::DoNotOptimize(Decode(e.packed.data(), e.packed.size(), out.data(), e.plain.size()));
      benchmark::ClobberMemory();
    }
  }
  // The check decodes again outside the timing, because each entry overwrites the shared buffer.
  for (const Entry& e : entries) {
    Decode(e.packed.data(), e.packed.size(), out.data(), e.plain.size());
    same &= std::equal(e.plain.begin(), e.plain.end(), out.begin());
  }
  if (!same) state.SkipWithError("decoded bytes differ");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(total));
  // Packed size over plain size, so a lower value means better compression.
  state.counters["packed"] = static_cast<double>(packed) / static_cast<double>(total);
  state.counters["MB"] = static_cast<double>(total) / 1e6;
}

// The data is an argument, so it is built before Run starts timing.
void BM_LzssDecode_vs_plain_decoder_game_pictures(benchmark::State& s) { Run<LzssDecode>(s, GamePictures()); }
void BM_LzssDecode_vs_plain_decoder_game_pictures_Ref(benchmark::State& s) { Run<PlainDecode>(s, GamePictures()); }
void BM_LzssDecode_vs_plain_decoder_game_scripts(benchmark::State& s) { Run<LzssDecode>(s, GameScripts()); }
void BM_LzssDecode_vs_plain_decoder_game_scripts_Ref(benchmark::State& s) { Run<PlainDecode>(s, GameScripts()); }
void BM_LzssDecode_vs_plain_decoder_text(benchmark::State& s) { Run<LzssDecode>(s, Synthetic(0)); }
void BM_LzssDecode_vs_plain_decoder_text_Ref(benchmark::State& s) { Run<PlainDecode>(s, Synthetic(0)); }
void BM_LzssDecode_vs_plain_decoder_rows(benchmark::State& s) { Run<LzssDecode>(s, Synthetic(1)); }
void BM_LzssDecode_vs_plain_decoder_rows_Ref(benchmark::State& s) { Run<PlainDecode>(s, Synthetic(1)); }
void BM_LzssDecode_vs_plain_decoder_mixed(benchmark::State& s) { Run<LzssDecode>(s, Synthetic(2)); }
void BM_LzssDecode_vs_plain_decoder_mixed_Ref(benchmark::State& s) { Run<PlainDecode>(s, Synthetic(2)); }

BENCHMARK(BM_LzssDecode_vs_plain_decoder_game_pictures);
BENCHMARK(BM_LzssDecode_vs_plain_decoder_game_pictures_Ref);
BENCHMARK(BM_LzssDecode_vs_plain_decoder_game_scripts);
BENCHMARK(BM_LzssDecode_vs_plain_decoder_game_scripts_Ref);
BENCHMARK(BM_LzssDecode_vs_plain_decoder_text);
BENCHMARK(BM_LzssDecode_vs_plain_decoder_text_Ref);
BENCHMARK(BM_LzssDecode_vs_plain_decoder_rows);
BENCHMARK(BM_LzssDecode_vs_plain_decoder_rows_Ref);
BENCHMARK(BM_LzssDecode_vs_plain_decoder_mixed);
BENCHMARK(BM_LzssDecode_vs_plain_decoder_mixed_Ref);

}  // namespace
