// ferro-lib decode FILE.lib [--key N]      prints a layout file as UTF-8 text with LF line ends
// ferro-lib encode TEXT OUT.lib [--key N]  writes UTF-8 text as a layout file: CP932, CR LF, scrambled

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sjis.h"
#include "resources/game_profile.h"
#include "resources/game_text.h"

namespace {

const char kUsage[] =
    u8R"(usage: ferro-lib decode FILE.lib [--key N]
       ferro-lib encode TEXT OUT.lib [--key N]

Layout files (.lib) hold Shift-JIS text with CR LF line ends, every byte raised by the game's lib key.
decode prints one as UTF-8 text with LF line ends; encode writes UTF-8 text (any line ends) as one.
--key N   the lib key (decimal or 0x hex, 0..255); default: the game's key, 0x51
)";

bool ParseKey(const char* text, uint8_t* key) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 0);
  if (!*text || *end || v < 0 || v > 255) return false;
  *key = static_cast<uint8_t>(v);
  return true;
}

bool ReadFile(const std::string& utf8_path, std::vector<uint8_t>* data) {
  return platform::ReadWholeFile(platform::Utf8ToSjis(utf8_path), data);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "ferro-lib: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  uint8_t key = GameProfile().lib_key;
  if (args.size() >= 2 && args[args.size() - 2] == "--key") {
    if (!ParseKey(args.back().c_str(), &key)) return Fail("the key must be a number from 0 to 255");
    args.resize(args.size() - 2);
  }
  if (args.size() == 2 && args[0] == "decode") {
    std::vector<uint8_t> data;
    if (!ReadFile(args[1], &data)) return Fail("cannot read " + args[1]);
    UnscrambleData(data.data(), data.size(), key);
    std::string text = GameTextToUtf8(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  if (args.size() == 3 && args[0] == "encode") {
    std::vector<uint8_t> data;
    if (!ReadFile(args[1], &data)) return Fail("cannot read " + args[1]);
    std::string sjis, error;
    if (!Utf8ToGameText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), &sjis, &error))
      return Fail(args[1] + ": " + error);
    ScrambleData(reinterpret_cast<uint8_t*>(sjis.data()), sjis.size(), key);
    if (!platform::WriteFileAtomically(platform::Utf8ToSjis(args[2]), sjis.data(), sjis.size()))
      return Fail("cannot write " + args[2]);
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
