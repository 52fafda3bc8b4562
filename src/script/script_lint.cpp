/*
 * Checks scripts without running them and reports what the interpreter would skip, cut or never
 * reach. The setters gather scripts, archive names, variable declarations and lists; Check then
 * runs one Checker over each script and collects messages and jump targets. Targets are resolved
 * only after all scripts are loaded, since a jump may lead to a script added later. The walk uses
 * the interpreter's own NextSegment, ParseTag, ParseCondition and FindLabel, so that both see the
 * same segments and labels. Checks that need an archive list or variable.csv stay silent until
 * that data has been given.
 */
#include "script/script_lint.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "resources/game_files.h"
#include "resources/text_lines.h"
#include "script/command_reference.h"
#include "script/command_table.h"
#include "script/script_state.h"
#include "script/text_util.h"

namespace script {
namespace {

// Line numbers of byte offsets.
class Lines {
 public:
  // The offsets are stored in ascending order, which the binary search in At relies on. A plain
  // byte scan is enough, as a line feed is never the second byte of a Shift-JIS character.
  explicit Lines(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') breaks_.push_back(i);
  }
  int At(size_t offset) const {
    return 1 + static_cast<int>(std::lower_bound(breaks_.begin(), breaks_.end(), offset) - breaks_.begin());
  }

 private:
  std::vector<size_t> breaks_;
};

// A jump target found in a script, checked once every script is known.
struct Target {
  std::string file;  // empty: the script it stands in
  std::string label;
  std::string command;
  // Index into the linter's scripts: it names the file in the message and is the script searched
  // when `file` is empty.
  size_t script = 0;
  int line = 0;
};

std::string Quote(std::string_view text) { return "'" + std::string(text) + "'"; }

// A variable name as the game compares it: without regard to ASCII case, on at most 32 bytes.
std::string VariableKey(std::string_view name) {
  return SjisLowerAscii(name.substr(0, SjisPrefixLength(name, kNameSize)));
}

// The file name under which messages about the declarations are reported.
constexpr const char* kVariableList = "variable.csv";

// Whether anything but blanks, line breaks, comments and labels stands in the text.
bool HasVisibleText(std::string_view text) {
  // An unclosed comment or label counts as reaching to the end of the text, so nothing behind it
  // is taken as visible.
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (text.substr(i, 2) == "//") {
      size_t e = text.find('\n', i);
      i = e == std::string_view::npos ? text.size() : e + 1;
    } else if (text.substr(i, 2) == "/*") {
      size_t e = text.find("*/", i + 2);
      i = e == std::string_view::npos ? text.size() : e + 2;
    } else if (c == '[') {
      size_t e = text.find(']', i);
      i = e == std::string_view::npos ? text.size() : e + 1;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else {
      return true;
    }
  }
  return false;
}

// Checks one script. It holds views of the name and text and pointers to the shared results, so
// all of these must outlive it. Messages and targets are appended, never removed, which lets one
// pair of vectors serve all scripts.
class Checker {
 public:
  Checker(size_t index, std::string_view name, std::string_view text, std::vector<LintMessage>* out,
          std::vector<Target>* targets, const ScriptLinter::ArchiveNames* archives,
          const ScriptLinter::Declarations* declarations)
      : index_(index),
        name_(name),
        text_(text),
        lines_(text),
        out_(out),
        targets_(targets),
        archives_(archives),
        declarations_(declarations) {}

  void Run() {
    if (name_.size() >= kNameSize) Error(0, "the file name is longer than 31 bytes: it cannot be loaded");
    CheckLabels();
    CheckSegments();
    CheckLoopsThatNeverWait();
  }

 private:
  void Report(bool error, int line, std::string text) {
    out_->push_back(LintMessage{std::string(name_), line, error, std::move(text)});
  }
  void Error(int line, std::string text) { Report(true, line, std::move(text)); }
  void Warning(int line, std::string text) { Report(false, line, std::move(text)); }

  void CheckLabels() {
    std::map<std::string, int> seen;  // lowered name -> line of the first one
    uint32_t size = static_cast<uint32_t>(text_.size());
    uint32_t start = 0;
    while (start < size) {
      Delimited d = FindDelimited(text_.data(), size, start, nullptr, 0, '[', ']');
      if (!d.found) break;
      // The place just behind the bracket is where the next search starts and also where a jump to
      // this label leads.
      start = d.close + 1;
      int line = lines_.At(d.open);
      std::string_view label = text_.substr(d.open + 1, d.close - d.open - 1);
      // A label with nothing behind it is not entered in label_positions_, so the loop check does
      // not know it either.
      if (start >= size) {
        Warning(line, "label " + Quote(label) + " ends the file: it cannot be jumped to");
        break;
      }
      if (label.size() > kLabelSize) Error(line, "label " + Quote(label) + " is longer than 64 bytes");
      // Only the first 64 bytes count, so two longer labels that differ later are reported as the
      // same one.
      std::string key = SjisLowerAscii(label.substr(0, kLabelSize));
      // emplace leaves an existing entry alone; the first label of a name therefore keeps its
      // position, in line with the message below.
      label_positions_.emplace(key, start);
      auto [it, fresh] = seen.emplace(key, line);
      if (!fresh) {
        Warning(line, "label " + Quote(label) + " is defined again (line " + std::to_string(it->second) +
                          " is the one used)");
      }
    }
  }

  void CheckSegments() {
    uint32_t size = static_cast<uint32_t>(text_.size());
    uint32_t position = 0;
    // The same size as the interpreter's segment buffer, so runs and tags are cut at the same
    // length as in the game.
    std::vector<char> out(kRunSize);
    while (position < size) {
      SegmentInfo info;
      // The window is taken to have text already, where the interpreter asks its host; a check
      // outside the game has no window to ask.
      uint32_t next = NextSegment(text_.data(), size, position, out.data(), out.size(), true, &info);
      // No tag follows, so this is the tail of the file. The interpreter drops the segment that
      // reaches the end, hence visible text here would be lost; blanks, comments and labels are
      // harmless.
      if (!info.found_tag) {
        if (HasVisibleText(text_.substr(position)))
          Warning(lines_.At(position), "text after the last tag is never shown");
        break;
      }
      if (info.overflow) {
        // Leading line breaks are passed over so that the message points at the line where the
        // text begins.
        size_t first = text_.find_first_not_of("\r\n", position);
        Error(lines_.At(first), "text run longer than 1023 bytes between two tags");
      }
      // StepScript returns before running a segment whose end is the end of the file. A single
      // line break behind the last tag is enough to prevent that.
      if (next >= size) {
        Warning(lines_.At(info.tag_open),
                "the file ends right behind this tag, so it never runs: end the file "
                "with a line break");
        break;
      }
      if (info.is_tag) {
        // The tag goes along twice: cut as the interpreter gets it, for parsing, and whole as
        // written, for measuring what was lost.
        CheckTag(out.data(), text_.substr(info.tag_open, info.tag_length), info);
      } else {
        CheckFullWidthTags(out.data(), position);
      }
      position = next;
    }
  }

  // A tag typed with the full-width brackets "＜" "＞" (an input method's habit) is text shown on the page.
  // `run` is the text run as the interpreter gets it, `from` where its text starts in the script.
  void CheckFullWidthTags(std::string_view run, uint32_t from) {
    static const std::string open = "＜", close = "＞";
    // Moves by whole characters, so the second byte of one character and the first of the next are
    // not taken for a bracket.
    for (size_t i = 0; i < run.size(); i += SjisCharLength(run.data() + i, run.data() + run.size())) {
      if (run.compare(i, open.size(), open) != 0) continue;
      size_t end = i + open.size();
      while (end < run.size() && std::isalpha(static_cast<unsigned char>(run[end]))) ++end;
      if (end == i + open.size()) continue;
      std::string_view name = run.substr(i + open.size(), end - i - open.size());
      static const CommandTable table;
      // Only a bracket followed by the name of a real command is reported: "＜KW＞" is, while other
      // words in such brackets pass as ordinary text.
      if (table.IndexOf(name) < 0) continue;
      // An offset in the run need not match one in the script, so the place is looked up again in
      // the source; failing that, the start of the run gives the line.
      const size_t at = text_.find(std::string(open) + std::string(name), from);
      const std::string shown = open + std::string(name) + (run.compare(end, close.size(), close) == 0 ? close : "");
      Warning(lines_.At(at == std::string_view::npos ? from : at),
              Quote(shown) + " is text shown on the page, not a tag: a tag is written with the ASCII '<' and '>'");
      // One message for each run is enough.
      return;
    }
  }

  // `tag` as the interpreter gets it (cut to 259 bytes), `whole` as written.
  void CheckTag(std::string_view tag, std::string_view whole, const SegmentInfo& info) {
    int line = lines_.At(info.tag_open);
    if (info.tag_length > kArgumentSize - 1) Error(line, "tag longer than 259 bytes");
    // A tag that runs on to a later line, where a "<" (outside parentheses) starts what looks like another
    // tag, is mostly one whose ">" was forgotten: the next tag then never runs on its own. (A "<" on the
    // tag's own line is a comparison of If.)
    bool in_parentheses = false, later_line = false;
    // Starts behind the tag's own '<'.
    for (size_t i = 1; i < whole.size(); ++i) {
      // A flag, not a depth: the first ')' ends the parentheses, even nested ones.
      if (whole[i] == '(' || whole[i] == ')') in_parentheses = whole[i] == '(';
      later_line |= whole[i] == '\n';
      const bool opens_tag =
          i + 1 < whole.size() && (std::isalpha(static_cast<unsigned char>(whole[i + 1])) || whole[i + 1] == '/');
      if (whole[i] == '<' && !in_parentheses && later_line && opens_tag) {
        Error(line, "'<' inside the tag (line " + std::to_string(lines_.At(info.tag_open + i)) +
                        "): is the '>' of this tag missing? The tag runs on up to the next '>'");
        // The text up to the next '>' belongs to more than one tag, so checking its arguments
        // would only add misleading messages.
        return;
      }
    }
    TagArguments args;
    ParseTag(tag, &args);
    static const CommandTable table;
    // The index serves both Names() and CommandReference(), so the two tables must list the
    // commands in the same order.
    int command = table.IndexOf(args.Name());
    if (command < 0) {
      Error(line, args.Name().empty() ? "tag without a command name" : "unknown command " + Quote(args.Name()));
      return;
    }
    std::string_view name = CommandTable::Names()[static_cast<size_t>(command)];
    // Measured on the tag as written, because the parsed arguments are already cut to their limits
    // and would never exceed them.
    TagLimits limits = MeasureTag(whole);
    if (limits.arguments > kMaxArguments) Error(line, std::string(name) + " has more than 50 arguments");
    if (limits.longest_argument > kArgumentSize - 1)
      Error(line, std::string(name) + " has an argument longer than 259 bytes");
    // A tag cut to its limit has lost arguments; its count says nothing more.
    if (info.tag_length <= kArgumentSize - 1) {
      CheckAgainstReference(CommandReference()[static_cast<size_t>(command)], args, line);
      CheckVariables(CommandReference()[static_cast<size_t>(command)], args, line);
    }

    // Targets are only noted here; Check looks them up once all scripts are known.
    auto target = [&](std::string_view file, std::string_view label) {
      targets_->push_back(Target{std::string(file), std::string(label), std::string(name), index_, line});
    };
    // file, label when the second is given; else a label of this script.
    auto file_or_label = [&](int first) {
      if (!args[first + 1].empty()) {
        target(args[first], args[first + 1]);
      } else {
        target("", args[first]);
      }
    };
    const CommandInfo& reference = CommandReference()[static_cast<size_t>(command)];
    // Commands that can take the story out of a loop. If counts although its condition may fail,
    // so a loop with any If in it is not reported.
    const bool leaves = name == "If" || name == "Jump" || name == "JumpR" || name == "Return" || name == "DemoRun";
    // A timed change waits only when told to ("ON" in its wait place; any "ON" is taken as that here).
    bool waits = reference.codes != "0" && reference.codes != "5";
    if (reference.codes.find("with wait") != std::string_view::npos) {
      waits = false;
      for (int i = 0; i < args.count; ++i) waits |= NamesEqual(args[i], "ON", 3);
    }
    // Segments are visited in file order, so tags_ is ascending and can be searched by bisection.
    // stops_ gets an entry at the same time and must stay parallel to it.
    tags_.push_back(info.tag_open);
    // A running count: for tags that are no, yes, no, yes the entries are 0, 1, 1, 2. The stops in
    // a stretch of tags are then one subtraction.
    stops_.push_back((stops_.empty() ? 0 : stops_.back()) + (leaves || waits ? 1 : 0));
    // Only an unconditional Jump within this script can close a loop here: one without a file, or
    // one that names this very file.
    if (name == "Jump" && (args[1].empty() || NamesEqual(args[0], name_, kNameSize)))
      jumps_.push_back(Jump{info.tag_open, line, std::string(args[1].empty() ? args[0] : args[1])});
    if (name == "Jump" || name == "JumpR" || name == "DemoRun") {
      file_or_label(0);
    } else if (name == "TarotAdd") {
      file_or_label(3);
    } else if (name == "SltAdd") {
      // With a fourth argument the second and third are file and label; without it the second is a
      // label of this script.
      if (!args[3].empty()) {
        target(args[1], args[2]);
      } else {
        target("", args[1]);
      }
    } else if (name == "SltMaskAdd") {
      // Here the .txt ending decides between file and label, as it does for If.
      if (HasExtension(args[1], "txt")) {
        target(args[1], args[2]);
      } else {
        target("", args[1]);
      }
    } else if (name == "If") {
      CheckIf(args, line, target);
    }
    CheckNamedFiles(name, args, line);
    CheckRanges(name, args, line);
  }

  // A jump back to a label of this script with no tag between them that can wait, stop or leave the loop:
  // the story runs round it for ever and the game never shows anything new.
  void CheckLoopsThatNeverWait() {
    for (const Jump& jump : jumps_) {
      auto label =
          label_positions_.find(SjisLowerAscii(jump.label.substr(0, SjisPrefixLength(jump.label, kLabelSize))));
      // A label behind the jump makes no loop, and an unknown one is left to the target check.
      if (label == label_positions_.end() || label->second > jump.tag_open) continue;
      // The tags from the label up to (not with) the jump itself.
      const size_t first =
          static_cast<size_t>(std::lower_bound(tags_.begin(), tags_.end(), label->second) - tags_.begin());
      const size_t end =
          static_cast<size_t>(std::lower_bound(tags_.begin(), tags_.end(), jump.tag_open) - tags_.begin());
      // The difference counts the stops among tags first to end - 1. With the label before tag 1
      // and the jump as tag 3, counts 0, 0, 0, 1 give 0 - 0 and a warning, while 0, 1, 1, 2 give 1
      // - 0 and none. The jump itself must stay out, since it counts as leaving.
      const uint32_t before = first == 0 ? 0 : stops_[first - 1];
      const uint32_t through = end == 0 ? 0 : stops_[end - 1];
      if (through == before)
        Warning(jump.line, "Jump back to " + Quote(jump.label) + " (line " + std::to_string(lines_.At(label->second)) +
                               ") with nothing between that waits or leaves: the story loops here for ever");
    }
  }

  // The pictures, sounds, frame lists and eye animations a command names, looked up in the archives.
  void CheckNamedFiles(std::string_view command, const TagArguments& args, int line) {
    // The values index `known` and `names` and must match the order SetArchiveNames uses: pictures
    // 0, sounds 1, data 2.
    enum { kPicture, kSound, kData };
    static const char* const kWhat[] = {"picture ", "sound ", "file "};
    static const char* const kArchive[] = {"gra.arc", "snd.arc", "dat.arc"};
    auto need = [&](int which, std::string_view file) {
      // An empty name is passed over, and an archive whose names were never given cannot be
      // judged.
      if (file.empty() || !archives_->known[which] || archives_->names[which].count(SjisLowerAscii(file))) return;
      std::string text = std::string(command) + ": " + kWhat[which] + Quote(file) + " is not in " + kArchive[which];
      // The same name with another extension is mostly what was meant.
      const std::string lowered = SjisLowerAscii(file);
      // "bg01.bmp" gives the stem "bg01.". The set is sorted, so names with this beginning stand
      // together from lower_bound on, and "bg01.png" would be offered as the likely one.
      const std::string stem = lowered.substr(0, lowered.rfind('.')) + ".";
      const std::set<std::string>& names = archives_->names[which];
      for (auto it = names.lower_bound(stem); it != names.end() && it->compare(0, stem.size(), stem) == 0; ++it) {
        // Passes over names with a further dot behind the stem, such as "bg01.old.png" for
        // "bg01.".
        if (it->find('.', stem.size()) != std::string::npos) continue;
        text += " (it has " + Quote(*it) + ")";
        break;
      }
      Warning(line, text);
    };
    if (command == "ImageLoad" || command == "ImageLoadInit") {
      // A .csv argument is looked up among the data files, any other among the pictures.
      need(HasExtension(args[1], "csv") ? kData : kPicture, args[1]);
    } else if (command == "ImageParts") {
      need(kPicture, args[1]);
    } else if (command == "ImageLoadEye" && !NamesEqual(args[1], "OFF", 4)) {
      need(kData, args[1]);
    } else if (command == "SoundLoad" || command == "SoundPlay") {
      need(kSound, args[1]);
    } else if (command == "SysSoundPlay") {
      need(kSound, args[0]);
    }
  }

  // A number written out where the command addresses one of a fixed set (a sound channel, a choice entry,
  // a message window, a tarot card): outside it the command does nothing.
  void CheckRanges(std::string_view command, const TagArguments& args, int line) {
    struct Range {
      const char* prefix;  // the commands whose names start so
      const char* what;
      int low, high;
    };
    // The first matching prefix decides, so "SltMask" must stand before "Slt"; the other way
    // round, mask entries 5 to 9 would be reported as out of range.
    static const Range kRanges[] = {
        {"Sound", "channel", 0, 19},    {"SltMask", "mask entry", 0, 9}, {"Slt", "entry", 0, 4},
        {"WinCurrent", "window", 0, 2}, {"WinClear", "window", 0, 2},    {"TarotAdd", "slot", 0, 6},
    };
    // A variable in this place has a value only while the game runs, so just written numbers are
    // checked. SltMaskHitSet is left out although its name begins with SltMask.
    if (args.count == 0 || !IsDecimal(args[0]) || command == "SltMaskHitSet") return;
    for (const Range& range : kRanges) {
      if (command.substr(0, std::strlen(range.prefix)) != range.prefix) continue;
      const int32_t n = ParseDecimal(args[0]);
      if (n < range.low || n > range.high)
        Warning(line, std::string(command) + ": " + range.what + " " + std::to_string(n) + " is outside " +
                          std::to_string(range.low) + ".." + std::to_string(range.high) + ": the command does nothing");
      return;
    }
  }

  // Looked up with the same VariableKey that SetVariableDeclarations stores, so case and overlong
  // names are treated alike on both sides.
  bool DeclaredInt(std::string_view name) const { return declarations_->ints.count(VariableKey(name)) != 0; }
  bool DeclaredStr(std::string_view name) const { return declarations_->strs.count(VariableKey(name)) != 0; }

  // With "variable.csv" known: the variables a command changes or shows, and every integer argument that is
  // no number, must be declared there; the game takes an undeclared name as no variable at all.
  void CheckVariables(const CommandInfo& info, const TagArguments& args, int line) {
    // Without the declarations every name would look undeclared.
    if (!declarations_->known) return;
    const std::string_view name = info.name;
    const std::string command = std::string(name) + ": ";
    // Mov and Add accept a destination of either kind, whereas the commands in int_only need an
    // integer; the messages below differ accordingly.
    const bool any_kind = name == "Mov" || name == "Add";
    const bool int_only = name == "Sub" || name == "Mul" || name == "Div" || name == "Mod" || name == "Inc" ||
                          name == "Dec" || name == "Rnd" || name == "WinNumber";
    if ((any_kind || int_only || name == "WinString") && !args[0].empty()) {
      const std::string v = Quote(args[0]);
      if (name == "WinString" && !DeclaredStr(args[0])) {
        Warning(line, command + v + " is no string variable of variable.csv: nothing is shown");
      } else if (int_only && !DeclaredInt(args[0])) {
        Warning(line, command + v +
                          (DeclaredStr(args[0]) ? " is a string variable: " : " is not declared in variable.csv: ") +
                          (name == "WinNumber" ? "nothing is shown" : "the command does nothing"));
      } else if (any_kind && !DeclaredInt(args[0]) && !DeclaredStr(args[0])) {
        Warning(line, command + v + " is not declared in variable.csv: the command does nothing");
      }
    }
    for (int i = 0; i < args.count && !info.kinds.empty(); ++i) {
      // The last letter of `kinds` stands for all further arguments: with two letters, the third
      // and fourth arguments are judged by the second letter.
      const size_t at = std::min(static_cast<size_t>(i), info.kinds.size() - 1);
      const char kind = info.kinds[at];
      if (kind != 'n' && kind != 's' && kind != 'm') continue;
      if (name == "Rnd" && i == 0) continue;  // the destination, checked above
      std::string_view a = args[i];
      // Passes over what needs no declaration: an empty argument, a number, "-" where the kind is
      // 'm', and text that cannot be a variable name. A string variable is not passed over,
      // because these places read integers.
      if (a.empty() || IsDecimal(a) || (kind == 'm' && a == "-") || !MayBeVariableName(a) || DeclaredInt(a)) continue;
      Warning(line, command + "argument " + std::to_string(i + 1) + " " + Quote(a) +
                        " is neither a number nor an integer variable of variable.csv: it reads as 0");
    }
  }

  // The operands of a condition that are no numbers must be integer variables of "variable.csv".
  void CheckConditionOperands(std::string_view text, const Condition& condition, int line) {
    if (!declarations_->known) return;
    for (std::string_view operand : {std::string_view(condition.left), std::string_view(condition.right)}) {
      if (operand.empty() || IsDecimal(operand) || DeclaredInt(operand)) continue;
      Warning(line, "If: " + Quote(operand) + " in the condition " + Quote(text) +
                        " is neither a number nor an integer variable of variable.csv: it reads as 0");
    }
  }

  // Argument count and kinds as the command reference gives them: a missing argument is an error (the
  // command reads it as empty), an argument too many or of the wrong kind a warning (it is ignored, or read
  // as 0).
  void CheckAgainstReference(const CommandInfo& info, const TagArguments& args, int line) {
    ArgumentProblem problem = CheckArguments(info, args.count, [&](int i) { return args[i]; });
    if (problem.what.empty()) return;
    std::string text = std::string(info.name) + ": ";
    // Problems with the number of arguments have no single argument to quote; their text is used
    // alone in the else branch.
    if (problem.position >= 0 && problem.what.substr(0, 3) != "too") {
      text += "argument " + std::to_string(problem.position + 1) + " " + Quote(args[problem.position]) + " " +
              std::string(problem.what);
      if (problem.what == "is not one of") {
        std::string words(KeywordsOf(info.name, problem.position));
        // The reference separates the keywords with '|'; the message lists them with commas.
        for (char& c : words) c = c == '|' ? ',' : c;
        text += " " + words;
      }
    } else {
      text += std::string(problem.what);
    }
    if (!info.form.empty() || info.max_args == 0)
      text += " (" + (info.form.empty() ? std::string("no arguments") : std::string(info.form)) + ")";
    // The one problem reported as an error. A full-width comma typed between arguments joins them
    // into one, which is a likely cause, so the arguments are searched for it.
    if (problem.what == "too few arguments") {
      for (int i = 0; i < args.count; ++i) {
        std::string_view a = args[i];
        bool full_width_comma = false;
        // Steps by whole characters, so that bytes of two neighbouring characters are not read as
        // the comma.
        for (size_t k = 0; k < a.size(); k += SjisCharLength(a.data() + k, a.data() + a.size()))
          full_width_comma |= a.compare(k, 2, "，") == 0;
        if (full_width_comma) {
          text += "; a full-width '，' does not separate arguments: use ','";
          break;
        }
      }
      Error(line, text);
    } else {
      Warning(line, text);
    }
  }

  // Follows CommandIf of the interpreter: the same .txt test and the same first condition index. A
  // change to the form of If must be made in both.
  template <class AddTarget>
  void CheckIf(const TagArguments& args, int line, AddTarget&& target) {
    bool file_form = HasExtension(args[0], "txt");
    if (file_form) {
      if (args[1].empty()) {
        Error(line, "If names the file " + Quote(args[0]) + " but no label");
      } else {
        target(args[0], args[1]);
      }
    } else {
      target("", args[0]);
    }
    int first = file_form ? 2 : 1;
    if (args.count <= first) Warning(line, "If without a condition never jumps");
    // The arguments between the conditions are connectors and are stepped over.
    for (int k = first; k < args.count; k += 2) {
      Condition condition;
      ParseCondition(args[k], &condition);
      if (!IsComparison(condition.op)) {
        Error(line, "condition " + Quote(args[k]) + " has no comparison (=, ==, !=, <, <=, >, >=): it never holds");
      } else if (!condition.left[0] || !condition.right[0]) {
        // The operands are looked up only when both sides are there, so one condition gets a
        // single kind of message.
        Warning(line, "condition " + Quote(args[k]) + " has nothing on one side of " + Quote(condition.op) +
                          ": that side reads as 0");
      } else {
        CheckConditionOperands(args[k], condition, line);
      }
    }
  }

  size_t index_;
  // Views of the linter's own strings, valid because the Checker lives only for one pass of the
  // loop in Check.
  std::string_view name_;
  std::string_view text_;
  Lines lines_;
  std::vector<LintMessage>* out_;
  std::vector<Target>* targets_;
  const ScriptLinter::ArchiveNames* archives_;
  const ScriptLinter::Declarations* declarations_;
  // For the loop check: where each label of this script leads (the first of a name), the offsets of the
  // tags in file order with the running count of those that can wait, stop or leave, and the jumps.
  struct Jump {
    uint32_t tag_open;
    int line;
    std::string label;
  };
  std::map<std::string, uint32_t> label_positions_;
  std::vector<uint32_t> tags_;
  std::vector<uint32_t> stops_;
  std::vector<Jump> jumps_;
};

}  // namespace

void ScriptLinter::AddScript(std::string_view name, std::string text) {
  scripts_.push_back(Script{std::string(name), std::move(text)});
}

// Names are added to those from earlier calls for the slot. Even an empty list marks the archive
// as known, after which each file looked up there is reported as missing; other slots are ignored.
void ScriptLinter::SetArchiveNames(int slot, const std::vector<std::string>& names) {
  if (slot != kSlotPictures && slot != kSlotSounds && slot != kSlotData) return;
  const int which = slot == kSlotPictures ? 0 : slot == kSlotSounds ? 1 : 2;
  archive_names_.known[which] = true;
  for (const std::string& name : names) archive_names_.names[which].insert(SjisLowerAscii(name));
}

namespace {

// The number of comma-separated fields of a line (Shift-JIS pairs are never split).
int FieldCount(std::string_view line) {
  // One more than the number of commas: "INT,a,0" has 3 fields, and an empty line still has 1.
  int fields = 1;
  for (size_t i = 0; i < line.size(); i += SjisCharLength(line.data() + i, line.data() + line.size()))
    fields += line[i] == ',';
  return fields;
}

}  // namespace

// Starts afresh, so a second call replaces the first. Problems are found while reading and stored,
// and Check adds them to its results each time it runs.
void ScriptLinter::SetVariableDeclarations(std::string text) {
  declarations_ = Declarations();
  declarations_.known = true;
  declaration_messages_.clear();
  auto warn = [&](int line, std::string message) {
    declaration_messages_.push_back(LintMessage{kVariableList, line, false, std::move(message)});
  };
  std::map<std::string, int> seen;  // lowered name -> line of the first declaration
  const char* data = text.data();
  const size_t size = text.size();
  std::string line;
  int number = 0;
  bool ended = false;  // an empty line was met
  for (size_t position = 0; position < size;) {
    const size_t step = ReadLine(data + position, size - position, &line);
    // A step of 0 is taken as the end of the text; otherwise the loop would stand still.
    position += step == 0 ? size - position : step;
    ++number;
    std::string field;
    GetField(line, &field, ',', 0);
    const bool is_string = NamesEqual(field, "STR", 4);
    // The first line is skipped in any case. It is reported only when it looks like a declaration,
    // which would be lost.
    if (number == 1) {
      if (is_string || NamesEqual(field, "INT", 4))
        warn(1, "the first line is the header and is never read: the declarations start on line 2");
      continue;
    }
    // Empty lines at the end are fine. The first line with content after an empty one is reported
    // once and reading stops there, so later names stay undeclared.
    if (ended) {
      if (!line.empty()) {
        warn(number, "an empty line above ends the declarations: this line and the ones after it are not read");
        break;
      }
      continue;
    }
    if (line.empty()) {
      ended = true;
      continue;
    }
    std::string name;
    GetField(line, &name, ',', 1);
    if (name.empty()) {
      warn(number, "the variable has no name");
      continue;
    }
    // Everything that is not STR falls through as an integer, so the variable is still recorded
    // after the warning.
    if (!is_string && !NamesEqual(field, "INT", 4))
      warn(number, "the kind " + Quote(field) + " is neither INT nor STR: it declares an integer variable");
    const int fields = FieldCount(line);
    // A STR line has kind, name and initial value; an INT line adds the minimum and maximum.
    const int wanted = is_string ? 3 : 5;
    if (fields < wanted)
      warn(number, std::string(is_string ? "a STR line" : "an INT line") + " has " + std::to_string(wanted) +
                       " fields (kind,name,initial" + (is_string ? "" : ",minimum,maximum") + "), this one " +
                       std::to_string(fields));
    if (name.size() >= kNameSize) warn(number, "the name " + Quote(name) + " is longer than 31 bytes");
    if (!is_string) {
      int32_t range[3] = {};
      bool numbers = true;
      // Fields 2, 3 and 4 go to range[0], [1] and [2]: initial, minimum, maximum. The loop stops
      // at the fields the line has; the missing ones were reported above.
      for (int k = 2; k < 5 && k < fields; ++k) {
        GetField(line, &field, ',', k);
        if (!IsDecimal(field)) {
          warn(number, "field " + std::to_string(k + 1) + " " + Quote(field) + " is not a number: it reads as 0");
          numbers = false;
        }
        range[k - 2] = ParseDecimal(field);
      }
      // Compared only when all three values were written as numbers, because a field read as 0
      // would give a misleading second message.
      if (numbers && fields >= 5 && range[1] > range[2])
        warn(number, "the minimum " + std::to_string(range[1]) + " is above the maximum " + std::to_string(range[2]) +
                         ": every value becomes the maximum");
    }
    // The first declaration wins, its kind included: after INT,a a later STR,a leaves `a` an
    // integer variable only.
    auto [it, fresh] = seen.emplace(VariableKey(name), number);
    if (!fresh) {
      warn(number, "the variable " + Quote(name) + " is declared again (line " + std::to_string(it->second) +
                       " is the one used)");
      continue;
    }
    (is_string ? declarations_.strs : declarations_.ints).insert(VariableKey(name));
  }
}

void ScriptLinter::AddList(std::string_view name, std::string text) {
  lists_.push_back(List{std::string(name), std::move(text)});
}

void ScriptLinter::CheckLists(const std::vector<std::string>& script_names, std::vector<LintMessage>* out) const {
  std::set<std::string> scripts;
  // Lowered once here so that each row's script needs a single lookup.
  for (const std::string& name : script_names) scripts.insert(SjisLowerAscii(name));
  for (const List& list : lists_) {
    const bool scenes = SjisEqualNoCase(list.name, "回想リストグループ1.csv");
    const bool music = SjisEqualNoCase(list.name, "サウンドリスト.csv");
    // Only these two lists have a known layout; any other list is left unchecked.
    if (!scenes && !music) continue;
    auto warn = [&](int line, std::string text) {
      out->push_back(LintMessage{list.name, line, false, std::move(text)});
    };
    const char* data = list.text.data();
    const size_t size = list.text.size();
    std::string line, file;
    int number = 0;
    for (size_t position = 0; position < size;) {
      const size_t step = ReadLine(data + position, size - position, &line);
      position += step == 0 ? size - position : step;
      ++number;
      // The scene list's first three lines and the music list's first two are titles.
      if (number <= (scenes ? 3 : 2) || line.empty() || (scenes && line.compare(0, 2, "【") == 0)) continue;
      GetField(line, &file, ',', 1);
      // Rows without a file, or with "×" in its place, have nothing to look up.
      if (file.empty() || file == "×") continue;
      std::string kind;
      // The comma operator reads the third field before comparing it, and only for the scene list.
      if (scenes && (GetField(line, &kind, ',', 2), kind != "フラグ"))
        warn(number, "the third field " + Quote(kind) + " is not フラグ: the scene stays locked");
      // The ending decides the check. A script is accepted in both lists and must exist; music and
      // movies are accepted in the music list only.
      if (HasExtension(file, "txt")) {
        if (!scripts.count(SjisLowerAscii(file))) warn(number, "script " + Quote(file) + " does not exist");
      } else if (scenes) {
        warn(number, Quote(file) + " is no script (.txt): the scene cannot be replayed");
      } else if (HasExtension(file, "ogg")) {
        if (archive_names_.known[1] && !archive_names_.names[1].count(SjisLowerAscii(file)))
          warn(number, "sound " + Quote(file) + " is not in snd.arc");
      } else if (!HasExtension(file, "mpg") && !HasExtension(file, "mpeg")) {
        warn(number, Quote(file) + " is neither music (.ogg), a movie (.mpg) nor a script (.txt): it does nothing");
      }
      if (!scenes || !declarations_.known) continue;
      std::string variable;
      // All fields from the fourth on are variable names, until GetField finds no more. In
      // "title,ev01.txt,フラグ,a,b" both a and b must be declared integers.
      for (int k = 3; GetField(line, &variable, ',', k); ++k)
        if (!declarations_.ints.count(VariableKey(variable)))
          warn(number, "the variable " + Quote(variable) +
                           " is no integer variable of variable.csv: it never unlocks the scene");
    }
  }
}

std::vector<LintMessage> ScriptLinter::Check() const {
  // A copy, so Check can be called again without collecting the declaration messages twice.
  std::vector<LintMessage> messages = declaration_messages_;
  std::vector<Target> targets;
  std::vector<LoadedScript> loaded(scripts_.size());
  for (size_t i = 0; i < scripts_.size(); ++i) {
    Checker(i, scripts_[i].name, scripts_[i].text, &messages, &targets, &archive_names_, &declarations_).Run();
    // The name is cut to the 31 bytes a loaded script can hold; the overlong name itself has
    // already been reported by Checker::Run.
    loaded[i].Assign(scripts_[i].name.substr(0, SjisPrefixLength(scripts_[i].name, kNameSize - 1)),
                     std::vector<char>(scripts_[i].text.begin(), scripts_[i].text.end()));
  }
  std::vector<std::string> names;
  for (const Script& script : scripts_) names.push_back(script.name);
  CheckLists(names, &messages);
  // Gives the first script whose name matches, so when two share a name the one added first is
  // searched.
  auto find_script = [&](std::string_view file) -> const LoadedScript* {
    for (const LoadedScript& s : loaded)
      if (NamesEqual(s.Name(), file, kNameSize)) return &s;
    return nullptr;
  };
  for (const Target& t : targets) {
    auto report = [&](std::string text) {
      messages.push_back(LintMessage{scripts_[t.script].name, t.line, true, t.command + ": " + text});
    };
    // Tested before the file, so a target without a label gets this one message whatever its file
    // is.
    if (t.label.empty()) {
      report("no target label");
      continue;
    }
    // The script the tag stands in, unless the target names a file.
    const LoadedScript* script = &loaded[t.script];
    if (!t.file.empty()) {
      // Refused before the search, since such a name cannot be loaded and a comparison on its
      // first bytes could match the wrong script.
      if (t.file.size() >= kNameSize) {
        report("file name " + Quote(t.file) + " is longer than 31 bytes");
        continue;
      }
      script = find_script(t.file);
      if (!script) {
        report("script file " + Quote(t.file) + " does not exist");
        continue;
      }
    }
    // The same lookup the interpreter uses for its jumps, so a label missing here is one the game
    // would not find either.
    if (script->FindLabel(t.label) < 0) {
      report("label " + Quote(t.label) + " does not exist in " + Quote(script->Name()));
    }
  }
  // Messages on the same line of a file stay in the order they were found, so the output is the
  // same from run to run.
  std::stable_sort(messages.begin(), messages.end(), [](const LintMessage& a, const LintMessage& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  return messages;
}

// Gives for example "ev01.txt:12: error: Jump: no target label".
std::string FormatLintMessage(const LintMessage& message) {
  std::string line = message.file + ":" + std::to_string(message.line) + ": ";
  line += message.error ? "error: " : "warning: ";
  return line + message.text;
}

}  // namespace script
