// ferro-lib decode FILE.lib [--key N]      prints a layout file as UTF-8 text with LF line ends
// ferro-lib encode TEXT OUT.lib [--key N]  writes UTF-8 text as a layout file: CP932, CR LF, scrambled
// ferro-lib check FILE.lib|FILE.lib.txt... [GAME_DIR] [--key N]
//                                          validates a layout file and prints its problems by line

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "resources/archive.h"
#include "resources/game_files.h"
#include "resources/game_profile.h"
#include "resources/game_text.h"
#include "resources/text_lines.h"
#include "screens/key_map.h"
#include "screens/layout_parts.h"
#include "screens/system_buttons.h"

namespace {

const char kUsage[] =
    u8R"(usage: ferro-lib decode FILE.lib [--key N]
       ferro-lib encode TEXT OUT.lib [--key N]
       ferro-lib check FILE.lib|FILE.lib.txt... [GAME_DIR] [--key N]

Layout files (.lib) hold Shift-JIS text with CR LF line ends, every byte raised by the game's lib key.
decode prints one as UTF-8 text with LF line ends; encode writes UTF-8 text (any line ends) as one.
check reads layout files as the game does (a button set, the key map "system2.lib" or a part list, told
apart by name and content) and prints every problem as FILE:LINE: text; a source NAME.lib.txt (UTF-8, as
ferro-gamebuild takes it from the system folder) is checked as the NAME.lib it becomes. With GAME_DIR it
also looks for the pictures the file names (or the screen draws its parts from) in GAME_DIR/gra.arc. Exit
status 1 when there is a problem.
--key N   the lib key (decimal or 0x hex, 0..255); default: the game's key, 0x51
)";

// Base 0 lets strtol pick the base from the prefix: "0x51" and "81" give the same key, while a
// leading 0 means octal, so "010" is 8.
bool ParseKey(const char* text, uint8_t* key) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 0);
  // Refuses an empty argument, trailing characters as in "81x", and values that do not fit a byte.
  // The caller's key is left as it was in these cases.
  if (!*text || *end || v < 0 || v > 255) return false;
  *key = static_cast<uint8_t>(v);
  return true;
}

// Arguments arrive as UTF-8, while the platform file functions take Shift-JIS paths.
bool ReadFile(const std::string& utf8_path, std::vector<uint8_t>* data) {
  return platform::ReadWholeFile(platform::Utf8ToSjis(utf8_path), data);
}

// Returns the exit status 1, so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "ferro-lib: %s\n", message.c_str());
  return 1;
}

// What a screen expects of its part list: how many parts it reads and the form of their lines.
// Check uses parts both as the reading limit and to report files that are too short or too long.
struct Screen {
  const char* file;
  int parts;
  PartLineForm form;
  std::vector<const char*> pictures;  // where the screen takes the looks of its parts from
};

// Lists whose name is not here are still checked, but with a limit taken from their own length and
// without pictures to look for.
const Screen kScreens[] = {
    {"system3-1.lib", 54, PartLineForm::kFourLooks, {"SETTINGS_chip.bmp"}},
    {"system4.lib", 5, PartLineForm::kFourLooks, {"title_chip.bmp", "title_bg04.bmp"}},
    {"system5-1.lib", 14, PartLineForm::kFourLooks, {"saveloadchip.bmp", "com_pageicon.bmp"}},
    {"system5-2.lib", 14, PartLineForm::kOneLook, {}},
    {"system6-1.lib", 24, PartLineForm::kFourLooks, {"album_faceicon.bmp", "album_pageicon.bmp", "function_chip.bmp"}},
    {"system6-2.lib", 16, PartLineForm::kFourLooks, {"com_pageicon.bmp", "function_chip.bmp"}},
    {"system6-3.lib", 21, PartLineForm::kFourLooks, {"bgm_chip.bmp", "function_chip.bmp"}},
    {"system6-4.lib", 6, PartLineForm::kFourLooks, {"item_main01.bmp"}},
    {"system7-1.lib", 227, PartLineForm::kFourLooks, {"Flow_icon.bmp", "Flow_button.bmp"}},
};

std::string BaseNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int LineCount(const std::string& text) {
  int lines = 0;
  for (size_t pos = 0; pos < text.size(); pos += LineLength(text.data() + pos, text.size() - pos)) ++lines;
  return lines;
}

// Reads FILE the way the game does and prints what is wrong with it.
int Check(const std::string& path, const std::string& game_dir, uint8_t key) {
  std::vector<uint8_t> data;
  if (!ReadFile(path, &data)) return Fail("cannot read " + path);
  std::string name = BaseNameOf(path);
  if (HasExtension(name, "arc"))
    return Fail(path + " is an archive: ferro-arc unpack gives its layout files, which check takes one by one");
  std::string text(reinterpret_cast<const char*>(data.data()), data.size());
  // The size must exceed 8, the length of ".lib.txt", so a file with nothing before that ending is
  // not taken as a source.
  if (name.size() > 8 && SjisEqualNoCase(name.substr(name.size() - 8), ".lib.txt")) {
    // A source, as the game builder takes it: UTF-8, not scrambled; read as the file it becomes.
    std::string sjis, error;
    if (!Utf8ToGameText(text, &sjis, &error)) return Fail(path + ": " + error);
    text = std::move(sjis);
    // Drops ".txt", because the tests below compare against the built name: "system2.lib.txt" is
    // checked as "system2.lib".
    name.resize(name.size() - 4);
  } else {
    // A built file is unscrambled in place; from here on both kinds of input are plain game text.
    UnscrambleData(reinterpret_cast<uint8_t*>(text.data()), text.size(), key);
  }
  std::vector<LayoutProblem> problems;
  std::vector<std::string> pictures;
  std::string kind;
  // The key map is known by its name alone and is tested first. A button set is known by its end
  // marker or its name, and whatever remains is read as a part list.
  if (SjisEqualNoCase(name, "system2.lib")) {
    kind = "key map";
    std::string found;
    CKeyMap map;
    if (!map.LoadKeyMap(text.data(), text.size(), &found)) problems.push_back({0, found});
  } else if (text.find("□画像定義終了") != std::string::npos || SjisEqualNoCase(name, "system1.lib")) {
    kind = "button set";
    ButtonSet set;
    if (ParseButtonSet(text.data(), text.size(), &set, &problems)) {
      // Empty image names are left out, so they are not looked up in the archive later.
      for (const std::string& picture : set.images)
        if (!picture.empty()) pictures.push_back(picture);
      kind +=
          ", " + std::to_string(set.buttons.size()) + " buttons, " + std::to_string(set.top_level.size()) + " groups";
    } else {
      problems.push_back({0, "ボタン定義として読めません (ゲームはボタンなしで動きます)"});
    }
  } else {
    const Screen* screen = nullptr;
    for (const Screen& s : kScreens)
      if (SjisEqualNoCase(name, s.file)) screen = &s;
    // A part list has two lines that are not parts, so a file of 10 lines holds 8. An unknown name
    // takes its limit from this count, which lets every line be read.
    int capacity = screen ? screen->parts : LineCount(text) - 2;
    PartLineForm form = screen ? screen->form : PartLineForm::kFourLooks;
    // The count can be negative for a file of fewer than two lines, so it is clamped; the extra
    // element keeps the array from being empty.
    std::vector<LayoutPart> parts(static_cast<size_t>(capacity > 0 ? capacity : 0) + 1);
    int read = ReadPartList(text.data(), text.size(), parts.data(), capacity, &problems, form);
    kind = "part list, " + std::to_string(read) + " parts";
    if (screen) {
      kind += " of " + std::to_string(screen->parts);
      int lines = LineCount(text) - 2;
      if (lines < screen->parts)
        problems.push_back({lines + 3, "部品が " + std::to_string(screen->parts) + " 個のところ " +
                                           std::to_string(lines > 0 ? lines : 0) + " 個しかありません"});
      if (lines > screen->parts)
        problems.push_back(
            {screen->parts + 3, "ここから先の行は読まれません (部品は " + std::to_string(screen->parts) + " 個まで)"});
      for (const char* picture : screen->pictures) pictures.push_back(picture);
    } else {
      kind += " (no screen of this name: every line read)";
    }
  }
  if (!game_dir.empty()) {
    CArchive archive;
    // The archive key comes from a default profile; the --key option concerns layout files only.
    archive.SetKey(GameProfile().archive_key);
    std::string error;
    if (!archive.Load(platform::Utf8ToSjis(game_dir + "/gra.arc"), &error)) {
      // An archive that cannot be opened is one problem in the report, and the picture checks are
      // skipped, as each of them would fail for the same reason.
      problems.push_back({0, "gra.arc を開けません: " + platform::Utf8ToSjis(error)});
    } else {
      for (const std::string& picture : pictures)
        if (!archive.Find(picture)) problems.push_back({0, "画像 " + picture + " が gra.arc にありません"});
    }
  }
  for (const LayoutProblem& p : problems) {
    std::string line =
        path + ":" + (p.line > 0 ? std::to_string(p.line) + ":" : "") + " " + GameTextToUtf8(p.text) + "\n";
    std::fputs(line.c_str(), stdout);
  }
  std::printf("%s: %s, %s\n", path.c_str(), kind.c_str(),
              problems.empty() ? "no problems" : (std::to_string(problems.size()) + " problems").c_str());
  // The result serves as the exit status, and main keeps the highest one over the files.
  return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  uint8_t key = GameProfile().lib_key;
  // The option is recognised only as the last two arguments. It is removed here so that the
  // argument counts tested below mean the same with and without it.
  if (args.size() >= 2 && args[args.size() - 2] == "--key") {
    if (!ParseKey(args.back().c_str(), &key)) return Fail("the key must be a number from 0 to 255");
    args.resize(args.size() - 2);
  }
  if (args.size() == 2 && args[0] == "decode") {
    std::vector<uint8_t> data;
    if (!ReadFile(args[1], &data)) return Fail("cannot read " + args[1]);
    UnscrambleData(data.data(), data.size(), key);
    std::string text = GameTextToUtf8(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    // Written by length instead of as a C string, so a zero byte in the decoded text does not cut
    // the output short.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  if (args.size() == 3 && args[0] == "encode") {
    std::vector<uint8_t> data;
    if (!ReadFile(args[1], &data)) return Fail("cannot read " + args[1]);
    std::string sjis, error;
    // Conversion comes before scrambling and writing, so text without a CP932 form leaves the
    // output file untouched.
    if (!Utf8ToGameText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), &sjis, &error))
      return Fail(args[1] + ": " + error);
    ScrambleData(reinterpret_cast<uint8_t*>(sjis.data()), sjis.size(), key);
    if (!platform::WriteFileAtomically(platform::Utf8ToSjis(args[2]), sjis.data(), sjis.size()))
      return Fail("cannot write " + args[2]);
    return 0;
  }
  if (args.size() >= 2 && args[0] == "check") {
    // The last argument is the game folder when it is a folder.
    std::string game_dir;
    std::vector<platform::DirectoryEntry> listing;
    // Needs at least one file before the folder, so with a single argument after "check" that
    // argument is taken as a file. The folder is removed from the list so that the loop does not
    // check it as a layout.
    if (args.size() >= 3 && platform::ListDirectory(platform::Utf8ToSjis(args.back()), &listing)) {
      game_dir = args.back();
      args.pop_back();
    }
    int status = 0;
    // The maximum keeps a failure from being overwritten by a later file that passes, and a
    // failing file does not stop the rest from being checked.
    for (size_t i = 1; i < args.size(); ++i) status = std::max(status, Check(args[i], game_dir, key));
    return status;
  }
  // Reached for an unknown command or a wrong number of arguments; status 2 sets this apart from
  // the 1 of a failed command or a found problem.
  std::fputs(kUsage, stderr);
  return 2;
}
