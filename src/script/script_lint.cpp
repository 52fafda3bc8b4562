/*
 * Checks a set of scripts without running them and returns the findings sorted by file and line.
 * AddScript and SetArchiveNames only collect input; Check does the work. It runs one Checker over
 * each script, which reports what can be judged from that script alone and notes each jump target
 * it meets. Targets are resolved afterwards against the label tables of LoadedScript, because a
 * jump may name a script that was added later.
 */
#include "script/script_lint.h"

#include <algorithm>
#include <map>

#include "resources/game_files.h"
#include "script/command_reference.h"
#include "script/command_table.h"
#include "script/script_state.h"
#include "script/text_util.h"

namespace script {
namespace {

// Line numbers of byte offsets.
class Lines {
 public:
  // The offsets are collected in ascending order, which the binary search in At relies on.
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
  // Index into the linter's scripts and into the loaded copies in Check, which keep the same
  // order.
  size_t script = 0;
  int line = 0;
};

std::string Quote(std::string_view text) { return "'" + std::string(text) + "'"; }

// Whether anything but blanks, line breaks, comments and labels stands in the text.
bool HasVisibleText(std::string_view text) {
  // A comment or bracket that is never closed swallows the rest of the text, which then counts as
  // not visible.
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

// Checks one script: labels first, then tags. Findings and jump targets go to vectors owned by
// Check, so they add up over all scripts.
class Checker {
 public:
  Checker(size_t index, std::string_view name, std::string_view text, std::vector<LintMessage>* out,
          std::vector<Target>* targets, const ScriptLinter::ArchiveNames* archives)
      : index_(index), name_(name), text_(text), lines_(text), out_(out), targets_(targets), archives_(archives) {}

  void Run() {
    if (name_.size() >= kNameSize) Error(0, "the file name is longer than 31 bytes: it cannot be loaded");
    CheckLabels();
    CheckSegments();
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
      // The walk is the one BuildLabelTable makes, so the labels seen here are those the engine
      // registers. Only the offsets are needed, hence no output buffer.
      Delimited d = FindDelimited(text_.data(), size, start, nullptr, 0, '[', ']');
      if (!d.found) break;
      start = d.close + 1;
      int line = lines_.At(d.open);
      std::string_view label = text_.substr(d.open + 1, d.close - d.open - 1);
      // BuildLabelTable drops a label whose bracket is the last byte, so a jump to it finds
      // nothing.
      if (start >= size) {
        Warning(line, "label " + Quote(label) + " ends the file: it cannot be jumped to");
        break;
      }
      if (label.size() > kLabelSize) Error(line, "label " + Quote(label) + " is longer than 64 bytes");
      // Only the first 64 bytes count, as in the label index: two long labels that differ later
      // are duplicates.
      std::string key = SjisLowerAscii(label.substr(0, kLabelSize));
      // A failed emplace leaves the first entry in place, so the line in the warning is that of
      // the label FindLabel returns.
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
    std::vector<char> out(kRunSize);
    while (position < size) {
      SegmentInfo info;
      uint32_t next = NextSegment(text_.data(), size, position, out.data(), out.size(), true, &info);
      if (!info.found_tag) {
        // Blanks, comments and labels may follow the last tag without a warning.
        if (HasVisibleText(text_.substr(position)))
          Warning(lines_.At(position), "text after the last tag is never shown");
        break;
      }
      if (info.overflow) {
        // The position can still stand on the line break behind the previous tag; skipping it
        // makes the warning name the line where the text starts.
        size_t first = text_.find_first_not_of("\r\n", position);
        Error(lines_.At(first), "text run longer than 1023 bytes between two tags");
      }
      // The walk ends here, before CheckTag, so the arguments of such a tag are not checked
      // either.
      if (next >= size) {
        Warning(lines_.At(info.tag_open),
                "the file ends right behind this tag, so it never runs: end the file "
                "with a line break");
        break;
      }
      if (info.is_tag) CheckTag(out.data(), text_.substr(info.tag_open, info.tag_length), info);
      position = next;
    }
  }

  // `tag` as the interpreter gets it (cut to 259 bytes), `whole` as written.
  void CheckTag(std::string_view tag, std::string_view whole, const SegmentInfo& info) {
    int line = lines_.At(info.tag_open);
    if (info.tag_length > kArgumentSize - 1) Error(line, "tag longer than 259 bytes");
    TagArguments args;
    ParseTag(tag, &args);
    // Built once and shared by all checks; only its list of command names is used.
    static const CommandTable table;
    int command = table.IndexOf(args.Name());
    if (command < 0) {
      Error(line, args.Name().empty() ? "tag without a command name" : "unknown command " + Quote(args.Name()));
      return;
    }
    // The same index is used for the name list here and for the command reference below, so both
    // must keep their commands in the same order.
    std::string_view name = CommandTable::Names()[static_cast<size_t>(command)];
    // Measured on the tag as written, since the parsed copy has been cut and would hide what
    // exceeds the limits.
    TagLimits limits = MeasureTag(whole);
    if (limits.arguments > kMaxArguments) Error(line, std::string(name) + " has more than 50 arguments");
    if (limits.longest_argument > kArgumentSize - 1)
      Error(line, std::string(name) + " has an argument longer than 259 bytes");
    // A tag cut to its limit has lost arguments; its count says nothing more.
    if (info.tag_length <= kArgumentSize - 1)
      CheckAgainstReference(CommandReference()[static_cast<size_t>(command)], args, line);

    // Only notes the target. Whether it exists is decided in Check, once all scripts have their
    // label tables.
    auto target = [&](std::string_view file, std::string_view label) {
      targets_->push_back(Target{std::string(file), std::string(label), std::string(name), index_, line});
    };
    // file, label when the second is given; else a label of this script.
    auto file_or_label = [&](int first) {
      // Jump with "b.txt" and "start" gives file "b.txt" and label "start"; with "start" alone the
      // file stays empty and the label is sought in this script.
      if (!args[first + 1].empty()) {
        target(args[first], args[first + 1]);
      } else {
        target("", args[first]);
      }
    };
    if (name == "Jump" || name == "JumpR" || name == "DemoRun") {
      file_or_label(0);
    } else if (name == "TarotAdd") {
      // The target of this command begins at its fourth argument.
      file_or_label(3);
    } else if (name == "SltAdd") {
      // Here the fourth argument decides: when it is filled, the second and third are file and
      // label, otherwise the second is a label of this script.
      if (!args[3].empty()) {
        target(args[1], args[2]);
      } else {
        target("", args[1]);
      }
    } else if (name == "SltMaskAdd") {
      // Here the extension decides, not the count. A file without a label is still noted, and
      // Check then reports the empty label.
      if (HasExtension(args[1], "txt")) {
        target(args[1], args[2]);
      } else {
        target("", args[1]);
      }
    } else if (name == "If") {
      CheckIf(args, line, target);
    }
    CheckNamedFiles(name, args, line);
  }

  // The pictures, frame lists and eye animations an image command names, looked up in the archives.
  void CheckNamedFiles(std::string_view command, const TagArguments& args, int line) {
    auto need = [&](bool picture, std::string_view file) {
      // The index must match the one SetArchiveNames fills: 0 for pictures, 1 for data.
      const int which = picture ? 0 : 1;
      // Stays silent for an empty name, for an archive whose names were not given, and for a name
      // that is found. The name is lowered because the set holds lowered names.
      if (file.empty() || !archives_->known[which] || archives_->names[which].count(SjisLowerAscii(file))) return;
      Warning(line, std::string(command) + ": " + (picture ? "picture " : "file ") + Quote(file) + " is not in " +
                        (picture ? "gra.arc" : "dat.arc"));
    };
    if (command == "ImageLoad" || command == "ImageLoadInit") {
      // A csv name is looked up in the data archive, any other name among the pictures.
      need(!HasExtension(args[1], "csv"), args[1]);
    } else if (command == "ImageParts") {
      need(true, args[1]);
    } else if (command == "ImageLoadEye" && !NamesEqual(args[1], "OFF", 4)) {
      // OFF is a keyword here and not a file name, so it is not looked up.
      need(false, args[1]);
    }
  }

  // Argument count and kinds as the command reference gives them: a missing argument is an error (the
  // command reads it as empty), an argument too many or of the wrong kind a warning (it is ignored, or read
  // as 0).
  void CheckAgainstReference(const CommandInfo& info, const TagArguments& args, int line) {
    ArgumentProblem problem = CheckArguments(info, args.count, [&](int i) { return args[i]; });
    if (problem.what.empty()) return;
    std::string text = std::string(info.name) + ": ";
    // Problems that start with "too" concern the count, not one argument, and are printed without
    // a position. Positions count from 0 inside and from 1 in the message, so position 2 is shown
    // as argument 3.
    if (problem.position >= 0 && problem.what.substr(0, 3) != "too") {
      text += "argument " + std::to_string(problem.position + 1) + " " + Quote(args[problem.position]) + " " +
              std::string(problem.what);
      if (problem.what == "is not one of") {
        std::string words(KeywordsOf(info.name, problem.position));
        // The keywords come separated by bars and are shown with commas.
        for (char& c : words) c = c == '|' ? ',' : c;
        text += " " + words;
      }
    } else {
      text += std::string(problem.what);
    }
    // An empty form means "no arguments" only when the command takes none; otherwise nothing is
    // added.
    if (!info.form.empty() || info.max_args == 0)
      text += " (" + (info.form.empty() ? std::string("no arguments") : std::string(info.form)) + ")";
    if (problem.what == "too few arguments") {
      Error(line, text);
    } else {
      Warning(line, text);
    }
  }

  template <class AddTarget>
  void CheckIf(const TagArguments& args, int line, AddTarget&& target) {
    // The extension of the first argument tells the two forms apart: file, label and conditions,
    // or label and conditions.
    bool file_form = HasExtension(args[0], "txt");
    if (file_form) {
      if (args[1].empty()) {
        // No target is noted in this case, so Check does not report the missing label a second
        // time.
        Error(line, "If names the file " + Quote(args[0]) + " but no label");
      } else {
        target(args[0], args[1]);
      }
    } else {
      target("", args[0]);
    }
    int first = file_form ? 2 : 1;
    if (args.count <= first) Warning(line, "If without a condition never jumps");
    // Conditions stand at every second argument. In the short form with four arguments, k is 1 and
    // then 3; argument 2 lies between two conditions and is not examined here.
    for (int k = first; k < args.count; k += 2) {
      Condition condition;
      ParseCondition(args[k], &condition);
      if (!IsComparison(condition.op))
        Error(line, "condition " + Quote(args[k]) + " has no comparison (=, ==, !=, <, <=, >, >=): it never holds");
    }
  }

  size_t index_;
  // The name and text are views into the linter's own scripts, so a Checker must not outlive them;
  // Check uses each one for a single Run.
  std::string_view name_;
  std::string_view text_;
  Lines lines_;
  std::vector<LintMessage>* out_;
  std::vector<Target>* targets_;
  const ScriptLinter::ArchiveNames* archives_;
};

}  // namespace

void ScriptLinter::AddScript(std::string_view name, std::string text) {
  // Names are not compared here. When two scripts share a name, both are checked, but jumps from
  // other scripts resolve to the one added first.
  scripts_.push_back(Script{std::string(name), std::move(text)});
}

void ScriptLinter::SetArchiveNames(int slot, const std::vector<std::string>& names) {
  if (slot != kSlotPictures && slot != kSlotData) return;
  const int which = slot == kSlotPictures ? 0 : 1;
  // Set even for an empty list: the archive then counts as known and empty, and each file looked
  // up in it is reported. Repeated calls for one slot add to its names.
  archive_names_.known[which] = true;
  for (const std::string& name : names) archive_names_.names[which].insert(SjisLowerAscii(name));
}

std::vector<LintMessage> ScriptLinter::Check() const {
  std::vector<LintMessage> messages;
  std::vector<Target> targets;
  std::vector<LoadedScript> loaded(scripts_.size());
  for (size_t i = 0; i < scripts_.size(); ++i) {
    Checker(i, scripts_[i].name, scripts_[i].text, &messages, &targets, &archive_names_).Run();
    // The name is cut on a character boundary to fit the field. A script with an overlong name is
    // thus still loaded, and jumps to its own labels can be checked.
    loaded[i].Assign(scripts_[i].name.substr(0, SjisPrefixLength(scripts_[i].name, kNameSize - 1)),
                     std::vector<char>(scripts_[i].text.begin(), scripts_[i].text.end()));
  }
  auto find_script = [&](std::string_view file) -> const LoadedScript* {
    for (const LoadedScript& s : loaded)
      if (NamesEqual(s.Name(), file, kNameSize)) return &s;
    return nullptr;
  };
  for (const Target& t : targets) {
    auto report = [&](std::string text) {
      messages.push_back(LintMessage{scripts_[t.script].name, t.line, true, t.command + ": " + text});
    };
    if (t.label.empty()) {
      report("no target label");
      continue;
    }
    // An empty file name leaves the script the command stands in.
    const LoadedScript* script = &loaded[t.script];
    if (!t.file.empty()) {
      // Tested before the search, so an overlong name gets its own message and not "does not
      // exist".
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
    if (script->FindLabel(t.label) < 0) {
      report("label " + Quote(t.label) + " does not exist in " + Quote(script->Name()));
    }
  }
  std::stable_sort(messages.begin(), messages.end(), [](const LintMessage& a, const LintMessage& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  return messages;
}

std::string FormatLintMessage(const LintMessage& message) {
  std::string line = message.file + ":" + std::to_string(message.line) + ": ";
  line += message.error ? "error: " : "warning: ";
  return line + message.text;
}

}  // namespace script
