#pragma once
// The script checker for authors: finds what the engine would pass over in silence. Jumps, calls, If,
// SltAdd, SltMaskAdd, DemoRun and TarotAdd whose label or file does not exist, unknown commands, conditions
// that can never hold, items over the limits of the format (names, labels, tags, arguments, text runs),
// duplicate labels, and text or tags at the end of a file that are never run. Given the names in the picture
// and data archives, also the pictures, frame lists and eye animations that image commands name but the
// archives do not hold.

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
  // The entry names of archive `slot` (1 pictures, 3 data lists); files that image commands name are then
  // looked up in them (without regard to ASCII case). Without names that check is left out.
  void SetArchiveNames(int slot, const std::vector<std::string>& names);
  std::vector<LintMessage> Check() const;

  struct ArchiveNames {
    bool known[2] = {false, false};  // pictures, data
    std::set<std::string> names[2];  // lowered
  };

 private:
  ArchiveNames archive_names_;
  struct Script {
    std::string name;
    std::string text;
  };
  std::vector<Script> scripts_;
};

// "file:line: error: text" with the file and text as given.
std::string FormatLintMessage(const LintMessage& message);

}  // namespace script
