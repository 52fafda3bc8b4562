#pragma once
// The script checker for authors: finds what the engine would pass over in silence. Jumps, calls, If,
// SltAdd, SltMaskAdd, DemoRun and TarotAdd whose label or file does not exist, unknown commands, conditions
// that can never hold, items over the limits of the format (names, labels, tags, arguments, text runs),
// duplicate labels, and text or tags at the end of a file that are never run.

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
  std::vector<LintMessage> Check() const;

 private:
  struct Script {
    std::string name;
    std::string text;
  };
  std::vector<Script> scripts_;
};

// "file:line: error: text" with the file and text as given.
std::string FormatLintMessage(const LintMessage& message);

}  // namespace script
