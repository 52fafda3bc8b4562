#pragma once
// The script checker for authors: finds what the engine would pass over in silence. Jumps, calls, If,
// SltAdd, SltMaskAdd, DemoRun and TarotAdd whose label or file does not exist, unknown commands, conditions
// that can never hold, items over the limits of the format (names, labels, tags, arguments, text runs),
// duplicate labels, and text or tags at the end of a file that are never run. Given the names in the picture,
// sound and data archives, also the pictures, sounds, frame lists and eye animations that commands name but
// the archives do not hold. Given "variable.csv", also its own faults and the variables that commands and
// conditions name but it does not declare.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace script {

struct LintMessage {
  std::string file;   // Shift-JIS
  int line = 0;       // from 1; 0 for the file as a whole
  bool error = true;  // false: a warning
  std::string text;   // Shift-JIS
};

class ScriptLinter {
 public:
  // Adds a script (Shift-JIS name and text, CR LF lines).
  void AddScript(std::string_view name, std::string text);
  // The entry names of archive `slot` (1 pictures, 2 sounds, 3 data lists); files that commands name are
  // then looked up in them (without regard to ASCII case). Without names that check is left out.
  void SetArchiveNames(int slot, const std::vector<std::string>& names);
  // The declaration list "variable.csv" (Shift-JIS, CR LF lines, as the game reads it). Its lines are
  // checked, and the variables that commands and conditions name are looked up in it. Without it that
  // check is left out.
  void SetVariableDeclarations(std::string text);
  // The extras' lists (Shift-JIS, CR LF): the scene list "回想リストグループ1.csv" (its scripts must exist,
  // its variables be declared) and the music list "サウンドリスト.csv" (its scripts must exist, its music be
  // in snd.arc when those names are known). Other names are not checked.
  void AddList(std::string_view name, std::string text);
  std::vector<LintMessage> Check() const;

  struct ArchiveNames {
    bool known[3] = {false, false, false};  // pictures, sounds, data
    std::set<std::string> names[3];         // lowered
  };
  struct Declarations {
    bool known = false;
    std::set<std::string> ints, strs;  // lowered, at most 31 bytes as the game compares them
  };

 private:
  ArchiveNames archive_names_;
  Declarations declarations_;
  std::vector<LintMessage> declaration_messages_;
  struct List {
    std::string name;
    std::string text;
  };
  std::vector<List> lists_;
  void CheckLists(const std::vector<std::string>& script_names, std::vector<LintMessage>* out) const;
  struct Script {
    std::string name;
    std::string text;
  };
  std::vector<Script> scripts_;
};

// "file:line: error: text" with the file and text as given.
std::string FormatLintMessage(const LintMessage& message);

}  // namespace script
