#pragma once
// The loaded script: its name, text and label table, and the call stack that survives loading another file.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/script_files.h"
#include "script/script_text.h"

namespace script {

struct LabelEntry {
  int32_t position;       // offset of the character behind the "]"
  char name[kLabelSize];  // not terminated when the name fills all 64 bytes
};

// One script file as loaded.
class LoadedScript {
 public:
  std::string_view Name() const { return name_; }
  const char* Text() const { return text_.data(); }
  uint32_t Size() const { return size_; }
  std::string_view View() const { return std::string_view(text_.data(), size_); }
  const std::vector<LabelEntry>& Labels() const { return labels_; }

  // Position of the first label of that name (without regard to case, on at most 64 bytes), or -1. The
  // labels are indexed once when the script is assigned, so a lookup costs the same with 100,000 labels.
  int32_t FindLabel(std::string_view label) const;

  // Takes `text` as the script `name` and builds its label table.
  void Assign(std::string_view name, std::vector<char> text);
  void Clear();

 private:
  char name_[kNameSize] = {};
  std::vector<char> text_ = std::vector<char>(1, '\0');  // the bytes, then one NUL that is not counted
  uint32_t size_ = 0;
  std::vector<LabelEntry> labels_;
  std::unordered_map<std::string, int32_t> label_index_;  // LabelKey -> position of its first label
};

// The form under which labels are equal in FindLabel: the bytes up to the first NUL, at most 64 of them,
// ASCII letters lowered outside two-byte characters.
std::string LabelKey(std::string_view label);

// Reads `name` from the script archive into `out`; false (out untouched) when the name does not fit the
// 32-byte field or the file cannot be read.
bool ReadScriptFile(ScriptFiles& files, std::string_view name, LoadedScript* out);

// The labels of a text in file order: every "[" ... "]" outside comments whose "]" is not the last byte.
std::vector<LabelEntry> BuildLabelTable(const char* text, uint32_t size);

struct CallStack {
  int32_t depth = 0;
  uint32_t positions[kCallStackSize] = {};
  char names[kCallStackSize][kNameSize] = {};

  // False (nothing changed) when the stack is full.
  bool Push(uint32_t position, std::string_view name);
  // False when the stack is empty; otherwise the top entry, which is cleared.
  bool Pop(uint32_t* position, char (&name)[kNameSize]);
  void Clear();
};

// The script side of the story state: the loaded script and the call stack.
struct ScriptState {
  LoadedScript script;
  CallStack call_stack;
  void Clear() {
    script.Clear();
    call_stack.Clear();
  }
};

}  // namespace script
