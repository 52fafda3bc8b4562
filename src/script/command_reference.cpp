/*
 * Supplies the constant table that tags are checked against, with one row per command, and the
 * small word tests the check is built on. CheckArguments in the header takes a row, walks its
 * kinds string and calls KeywordsOf and IsKeyword for the letter k, IsDecimal and
 * MayBeVariableName for n, s and m; the other letters pass unchecked. Nothing here keeps changing
 * state or reports a problem, so the functions can be called in any order. The table and the
 * keyword lists are views of string literals and stay valid for the whole run.
 */
#include "script/command_reference.h"

#include "script/command_table.h"
#include "script/text_util.h"

namespace script {

namespace {

// Families.
constexpr std::string_view kImage = "image objects";
constexpr std::string_view kTimed = "timed changes";
constexpr std::string_view kWeather = "weather";
constexpr std::string_view kMovie = "image movies";
constexpr std::string_view kSound = "sound";
constexpr std::string_view kZoom = "zoom views";
constexpr std::string_view kTransition = "transitions";
constexpr std::string_view kVariables = "variables";
constexpr std::string_view kControl = "control flow";
constexpr std::string_view kChoices = "choices";
constexpr std::string_view kWindow = "message window";
constexpr std::string_view kWaits = "waits";
constexpr std::string_view kSystem = "system";
constexpr std::string_view kLetterbox = "letterbox";
constexpr std::string_view kTarot = "tarot";

// Negative, so that the `max_args >= 0` test in CheckArguments skips the upper limit. Only If uses
// it, because its chain of conditions and connectors has no fixed length.
constexpr int kAny = -1;

// Rows keep the order of CommandTable::Names(), so an index means the same command in both; a new
// command goes to the same place in both lists. min_args also decides which empty arguments pass:
// SoundVolume has 2, so an empty argument 2 is accepted, while an empty argument 1 is "not a
// number". Where kinds is shorter than the argument list its last letter repeats: If has "tc", so
// argument 0 is text and arguments 1, 2, 3 and so on count as c.
constexpr std::array<CommandInfo, kCommandReferenceSize> kReference = {{
    {"ImageCreate", kImage, 1, 1, "n", "0", "count"},
    {"ImageInit", kImage, 1, 1, "t", "0", "slot | ALL"},
    {"BgInit", kImage, 0, 0, "", "0", ""},
    {"ChrInit", kImage, 0, 0, "", "0", ""},
    {"Image", kImage, 2, 5, "stppp", "0", "slot, alias, [place1], [place2], [place3]"},
    {"ImageLoad", kImage, 2, 5, "sfppp", "0", "slot, file, [place1], [place2], [place3]"},
    {"ImageLoadInit", kImage, 2, 5, "sfppp", "0", "slot, file, [place1], [place2], [place3]"},
    {"ImageLoadEye", kImage, 2, 4, "sfmm", "0", "slot, file | OFF, [x | -], [y | -]"},
    {"ImagePos", kImage, 3, 4, "sppp", "0", "slot, place1, place2, [place3]"},
    {"ImageVisible", kImage, 2, 2, "so", "0", "slot, ON | other"},
    {"ImageRGBA", kImage, 2, 5, "stmmm", "0", "slot, R | OFF | -, [G | -], [B | -], [A | -]"},
    {"ImageReverse", kImage, 2, 2, "so", "0", "slot, ON | other"},
    {"ImageNegaposi", kImage, 2, 2, "so", "0", "slot, ON | other"},
    {"ImageRate", kImage, 2, 2, "sn", "0", "slot, percent"},
    {"ImageMove", kTimed, 4, 7, "snnnokk", "0, 1 with wait, 7 slot outside",
     "slot, frames, x, y, [wait], [dir x], [dir y]"},
    {"ImageFade", kTimed, 3, 4, "snoo", "0, 1 with wait", "slot, frames, ON (in) | other (out), [wait]"},
    {"ImageShake", kTimed, 4, 5, "snnno", "0, 1 with wait", "slot, frames, amplitude x, amplitude y, [wait]"},
    {"ImageShake2", kTimed, 6, 7, "snnnnno", "0, 1 with wait",
     "slot, frames, amplitude x, amplitude y, speed x, speed y, [wait]"},
    {"ImagePry", kImage, 2, 2, "sm", "0", "slot, priority | -"},
    {"ImageParts", kImage, 4, 4, "sfnn", "0", "slot, file, x, y"},
    {"ImagePartsDel", kImage, 1, 1, "s", "0", "slot"},
    {"ImageMoveRate", kTimed, 3, 5, "snnok", "0, 1 with wait", "slot, frames, rate, [wait], [dir]"},
    {"ImageMono", kImage, 2, 2, "so", "0", "slot, ON | other"},
    {"ImageMoveRotate", kTimed, 2, 7, "sknnnnk", "0",
     "slot, OFF | 左 | 右 | 振り子, [speed], [amplitude], [centre x], [centre y], [角度維持]"},
    {"EasyRain", kWeather, 1, 2, "ok", "0", "ON | other, [Now]"},
    {"EasyRainPow", kWeather, 1, 1, "n", "0", "count"},
    {"EasyRainSpeed", kWeather, 1, 1, "n", "0", "speed"},
    {"EasyRainAngle", kWeather, 1, 1, "n", "0", "angle"},
    {"EasyRainRand", kWeather, 1, 1, "n", "0", "spread"},
    {"EasySnow", kWeather, 1, 2, "ok", "0", "ON | other, [Now]"},
    {"EasySnowPow", kWeather, 1, 1, "n", "0", "count"},
    {"EasySnowSpeed", kWeather, 1, 1, "n", "0", "speed"},
    {"EasySnowAngle", kWeather, 1, 1, "n", "0", "angle"},
    {"EasySnowRand", kWeather, 1, 1, "n", "0", "spread"},
    {"EasyLeaf", kWeather, 1, 2, "ok", "0", "ON | other, [Now]"},
    {"EasyLeafPow", kWeather, 1, 1, "n", "0", "count"},
    {"EasyLeafSpeed", kWeather, 1, 1, "n", "0", "speed"},
    {"EasyLeafAngle", kWeather, 1, 1, "n", "0", "angle"},
    {"EasyLeafRand", kWeather, 1, 1, "n", "0", "spread"},
    {"ImageMovieLoad", kMovie, 1, 3, "fkf", "6", "file, [Loop], [still image file]"},
    {"ImageMovieStop", kMovie, 0, 0, "", "0", ""},
    {"ImageMoviePause", kMovie, 1, 1, "o", "0", "ON | other"},
    {"ImageMovieRun", kMovie, 0, 0, "", "0", ""},
    {"ImageMovieLoop", kMovie, 0, 0, "", "0", ""},
    {"SoundInit", kSound, 1, 1, "t", "0", "channel | ALL"},
    {"SoundLoad", kSound, 2, 2, "sf", "0", "channel, file"},
    {"SoundPlay", kSound, 2, 4, "sfon", "0", "channel, file, [ON fade], [fade ms]"},
    {"SysSoundPlay", kSound, 1, 3, "fon", "0", "file, [ON fade], [fade ms]"},
    {"SoundRun", kSound, 2, 4, "skon", "0", "channel, Play | Pause | Stop, [ON fade], [fade ms]"},
    {"SoundLoop", kSound, 2, 2, "so", "0", "channel, OFF | other"},
    {"SoundDir", kSound, 2, 2, "sk", "0", "channel, Left | Right | other"},
    {"SoundMute", kSound, 2, 2, "so", "0", "channel, ON | other"},
    {"SoundVolume", kSound, 2, 3, "snn", "0", "channel, attenuation (-10000..0), [ms]"},
    {"SoundLoopPos", kSound, 2, 2, "sn", "0", "channel, ms"},
    {"ZoomCreate", kZoom, 1, 1, "n", "0", "count"},
    {"ZoomInit", kZoom, 1, 1, "t", "0", "index | ALL"},
    {"ZoomVisible", kZoom, 2, 2, "so", "0", "index, ON | other"},
    {"ZoomDst", kZoom, 5, 5, "snnnn", "0", "index, x, y, width, height"},
    {"ZoomSrc", kZoom, 5, 5, "snnnn", "0", "index, x, y, width, height"},
    {"ZoomMove", kZoom, 5, 8, "snknnokk", "0, 1 with wait",
     "index, frames, SrcPos | DstPos | SrcSize | DstSize, a, b, [wait], [dir a], [dir b]"},
    {"ZoomFade", kZoom, 3, 4, "snoo", "0, 1 with wait", "index, frames, ON (in) | other (out), [wait]"},
    {"SoundFade", kSound, 3, 3, "skn", "0", "channel, In | other, ms"},
    {"Update", kTransition, 0, 6, "knfttt", "2", "[type], [duration ms], [file], [p3], [p4], [p5]"},
    {"Mov", kVariables, 2, 2, "tt", "0", "variable, value"},
    {"Add", kVariables, 2, 2, "tt", "0", "variable, value"},
    {"Sub", kVariables, 2, 2, "tn", "0", "variable, value"},
    {"Mul", kVariables, 2, 2, "tn", "0", "variable, value"},
    {"Div", kVariables, 2, 2, "tn", "0", "variable, value"},
    {"Mod", kVariables, 2, 2, "tn", "0", "variable, value"},
    {"Inc", kVariables, 1, 1, "t", "0", "variable"},
    {"Dec", kVariables, 1, 1, "t", "0", "variable"},
    {"Rnd", kVariables, 3, 3, "tnn", "0", "variable, low, high"},
    {"If", kControl, 2, kAny, "tc", "0", "label | file.txt, [label], condition, [connector, condition ...]"},
    {"Jump", kControl, 1, 2, "tt", "0", "label | file, [label]"},
    {"JumpR", kControl, 1, 2, "tt", "0", "label | file, [label]"},
    {"JumpClear", kControl, 0, 0, "", "0", ""},
    {"Return", kControl, 0, 0, "", "0", ""},
    {"SltAdd", kChoices, 3, 4, "sttt", "0", "entry, label, text | entry, file, label, text"},
    {"SltDel", kChoices, 0, 1, "s", "0", "[entry]"},
    {"SltRun", kChoices, 0, 0, "", "3 (0 when none is active)", ""},
    {"SltRunCD3", kChoices, 0, 0, "", "3 (0 when none is active)", ""},
    {"SltRunCD5", kChoices, 0, 0, "", "3 (0 when none is active)", ""},
    {"SltMaskHitSet", kChoices, 1, 1, "f", "0", "file"},
    {"SltMaskOverSet", kChoices, 2, 2, "sf", "0", "entry, file"},
    {"SltMaskDel", kChoices, 0, 1, "s", "0", "[entry]"},
    {"SltMaskAdd", kChoices, 5, 6, "sttttt", "0", "entry, label, R, G, B | entry, file.txt, label, R, G, B"},
    {"SltMaskRun", kChoices, 0, 0, "", "4", ""},
    {"WinCurrent", kWindow, 1, 1, "n", "5", "window (0..2)"},
    {"WinImage", kWindow, 1, 1, "f", "0", "file"},
    {"WinMsgLength", kWindow, 1, 1, "o", "5", "ON | other (vertical writing)"},
    {"WinDefFontColor", kWindow, 3, 3, "nnn", "5", "R, G, B"},
    {"WinDefFontSize", kWindow, 1, 1, "n", "5", "size"},
    {"WinFrame", kWindow, 1, 2, "oo", "5", "ON | other, [ON]"},
    {"WinPos", kWindow, 2, 2, "nn", "5", "x, y"},
    {"WinMsgHome", kWindow, 2, 2, "nn", "5", "x, y"},
    {"WinClear", kWindow, 0, 1, "n", "0", "[window]"},
    {"WinFontColor", kWindow, 3, 3, "nnn", "5", "R, G, B"},
    {"/WinFontColor", kWindow, 0, 0, "", "5", ""},
    {"WinFontSize", kWindow, 1, 1, "n", "5", "size"},
    {"/WinFontSize", kWindow, 0, 0, "", "5", ""},
    {"WinNumber", kWindow, 1, 3, "tkk", "0", "variable, [Full], [Comma]"},
    {"WinString", kWindow, 1, 1, "t", "0", "variable"},
    {"WinRubi", kWindow, 2, 2, "tt", "0", "base text, ruby"},
    {"WinEmo", kWindow, 1, 1, "t", "0", "icon name"},
    {"WinAlign", kWindow, 1, 1, "k", "0", "左 | 中 | 右"},
    {"KW", kWaits, 0, 0, "", "1", ""},
    {"TW", kWaits, 1, 1, "n", "1", "ms"},
    {"SceneSet", kSystem, 1, 1, "t", "0", "title"},
    {"TitleReturn", kSystem, 0, 0, "", "2", ""},
    {"SystemIcon", kSystem, 1, 1, "o", "2", "ON | other"},
    {"WinOn", kWindow, 0, 1, "o", "5", "[ON]"},
    {"WinOff", kWindow, 0, 1, "o", "5", "[ON]"},
    {"DemoEnd", kSystem, 0, 0, "", "0", ""},
    {"DemoRun", kSystem, 1, 2, "tt", "0", "label | file, label"},
    {"RkoScope", kLetterbox, 1, 2, "oo", "0", "ON | other, [ON]"},
    {"TarotAdd", kTarot, 4, 5, "stntt", "0", "slot (0..6), picture, card, label | file, [label]"},
    {"TarotDel", kTarot, 0, 0, "", "0", ""},
    {"TarotRun", kTarot, 0, 0, "", "3", ""},
    {"SaveRun", kSystem, 0, 0, "", "3", ""},
    {"WebJump", kSystem, 1, 1, "t", "0", "address (after \"http://\")"},
}};

}  // namespace

// Hands out the table itself by reference, so a caller may keep the reference or views from its
// rows without copying them.
const std::array<CommandInfo, kCommandReferenceSize>& CommandReference() {
  // Compares the two sizes only, neither names nor order. A surplus row in kReference fails to
  // compile, but a missing one would leave a last row with an empty name, so both lists have to be
  // counted when one changes.
  static_assert(kCommandReferenceSize == CommandTable::kCommandCount);
  return kReference;
}

// Searches the list for the pair of command and position, with positions counted from 0. The
// command is compared in exact case, which fits the name in a table row but not necessarily the
// spelling in a tag; CheckArguments therefore passes info.name.
std::string_view KeywordsOf(std::string_view command, int position) {
  struct Keywords {
    std::string_view command;
    int position;
    std::string_view words;
  };
  // A row takes effect only where kReference has the letter k at the same position, so the two
  // change together: SoundRun has "skon", and its row here is for position 1. WinNumber lists both
  // words at both positions, so Full and Comma are accepted in either order.
  static constexpr Keywords kKeywords[] = {
      {"Update", 0, "Cross|MaskCross|MaskCrossR|Waip|Circle|Blind|Water|NoiseC|ImageCross|ImageBlind|Pattern"},
      {"ImageMove", 5, "+|-"},
      {"ImageMove", 6, "+|-"},
      {"ImageMoveRate", 4, "+|-"},
      {"ImageMoveRotate", 1, "OFF|左|右|振り子"},
      {"ImageMoveRotate", 6, "角度維持"},
      {"ZoomMove", 2, "SrcPos|DstPos|SrcSize|DstSize"},
      {"ZoomMove", 6, "+|-"},
      {"ZoomMove", 7, "+|-"},
      {"SoundRun", 1, "Play|Pause|Stop"},
      {"EasyRain", 1, "Now"},
      {"EasySnow", 1, "Now"},
      {"EasyLeaf", 1, "Now"},
      {"ImageMovieLoad", 1, "Loop"},
      {"WinAlign", 0, "左|中|右"},
      {"WinNumber", 1, "Full|Comma"},
      {"WinNumber", 2, "Full|Comma"},
  };
  for (const Keywords& k : kKeywords)
    if (k.command == command && k.position == position) return k.words;
  // A k position without a row is allowed and means that any word passes. SoundFade is such a
  // case: argument 1 has the kind k, nothing is listed for it, and CheckArguments skips the word
  // test.
  return {};
}

// Cuts the list at each '|' and compares whole words: "play" matches in "Play|Pause|Stop", "Pla"
// does not. An empty list gives false, so a caller that takes an empty list as "any word" has to
// test for that first, as CheckArguments does.
bool IsKeyword(std::string_view word, std::string_view keywords) {
  while (!keywords.empty()) {
    size_t bar = keywords.find('|');
    // For the last word `bar` is npos, and substr with that count takes all that is left.
    std::string_view candidate = keywords.substr(0, bar);
    // Equal sizes are required first. This rules out prefixes and keeps the index below valid for
    // both views.
    bool same = candidate.size() == word.size();
    for (size_t i = 0; same && i < word.size(); ++i) same = FoldAscii(candidate[i]) == FoldAscii(word[i]);
    if (same) return true;
    // Has to come before remove_prefix: npos + 1 wraps to 0, which would remove nothing and test
    // the last word forever.
    if (bar == std::string_view::npos) break;
    keywords.remove_prefix(bar + 1);
  }
  return false;
}

// Takes at most one sign and then needs at least one digit: "-12" and "+5" pass, "--1" and "1.5"
// do not. Only the shape is tested, so a run of digits too long for an int passes too.
bool IsDecimal(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  // Catches the empty text and a lone sign. Without it the loop below would run zero times and
  // both would count as numbers.
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Works by exclusion and does not ask whether such a variable exists, so a misspelled name still
// passes as an argument of kind n.
bool MayBeVariableName(std::string_view text) {
  if (text.empty()) return false;
  unsigned char first = static_cast<unsigned char>(text[0]);
  // A word that starts like a number is no name. That is what makes CheckArguments report "12a":
  // it fails IsDecimal for the letter and fails here for the digit.
  if ((first >= '0' && first <= '9') || first == '-' || first == '+') return false;
  // Signs are refused only as the first character, so "a-b" passes, while "a=b" and "a b" do not.
  for (char c : text)
    if (c == ' ' || c == '\t' || c == '=' || c == '<' || c == '>' || c == '!' || c == '(' || c == ')') return false;
  return true;
}

}  // namespace script
