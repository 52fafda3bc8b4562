#pragma once
// The variable table: named 32-bit integers with a range and strings of up to 255 bytes, declared by
// "variable.csv". Names beginning with "G_" (any case) are global and kept in the option file.
//
// Records are kept in memory as plain structs and converted field by field to the stored layouts (48 and 292
// bytes, little-endian) by StoreRecord and Parse*Record; they are never written as raw memory.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "script/script_files.h"
#include "script/script_text.h"

namespace script {

inline constexpr size_t kIntRecordSize = 48;
inline constexpr size_t kStrRecordSize = 292;
inline constexpr size_t kStrValueSize = 256;

struct IntVariable {
  uint32_t index = 0;         // declaration line (0 = first line after the header), both kinds counted
  char name[kNameSize] = {};  // NUL-padded; not terminated when 32 bytes long
  int32_t value = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
};

struct StrVariable {
  uint32_t index = 0;
  char name[kNameSize] = {};
  char value[kStrValueSize] = {};  // NUL-terminated, at most 255 bytes
};

void StoreRecord(const IntVariable& variable, uint8_t (&out)[kIntRecordSize]);
void StoreRecord(const StrVariable& variable, uint8_t (&out)[kStrRecordSize]);
IntVariable ParseIntRecord(const uint8_t* record);  // 48 bytes
StrVariable ParseStrRecord(const uint8_t* record);  // 292 bytes; the value is terminated at byte 255

// True for names beginning with "G_" in any case.
bool IsGlobalName(std::string_view name);

class VariableTable {
 public:
  // Builds the table from the declaration file of the data archive; 1, or 0 (table empty) when the file
  // cannot be read.
  int LoadVariables(ScriptFiles& files, std::string_view file_name = "variable.csv");
  // Builds the table from declaration text (a header line, then "kind,name,initial,minimum,maximum" lines up
  // to the first empty line).
  void LoadDeclarations(std::string_view text);
  void Clear();

  // Lookups compare names without regard to case on at most 32 bytes; the first declaration wins. An empty
  // name names no variable.
  IntVariable* FindInt(std::string_view name);
  const IntVariable* FindInt(std::string_view name) const;
  StrVariable* FindStr(std::string_view name);
  const StrVariable* FindStr(std::string_view name) const;

  // The value, or 0 when there is no such integer variable.
  int32_t GetInt(std::string_view name) const;
  // 0 when there is no such integer variable; else stores the value clamped: below the minimum gives the
  // minimum, then at or above the maximum gives the maximum (so an empty range takes the maximum); 1.
  int SetInt(std::string_view name, int32_t value);
  // 1 and the text (cut to size - 1), or 0 with the buffer untouched.
  int GetStr(std::string_view name, char* buffer, size_t size) const;
  // 0 when there is no such string variable; else the value becomes the text (cut to 255 bytes); 1.
  int SetStr(std::string_view name, std::string_view text);
  // Overwrite the whole record of that name with a stored record (save loading); 0 when there is none.
  int RestoreInt(std::string_view name, const uint8_t* record);
  int RestoreStr(std::string_view name, const uint8_t* record);

  int32_t LineCount() const { return line_count_; }
  int32_t IntCount() const { return static_cast<int32_t>(ints_.size()); }
  int32_t StrCount() const { return static_cast<int32_t>(strs_.size()); }
  const std::vector<IntVariable>& Ints() const { return ints_; }
  const std::vector<StrVariable>& Strs() const { return strs_; }
  std::vector<IntVariable>& Ints() { return ints_; }
  std::vector<StrVariable>& Strs() { return strs_; }

 private:
  int32_t line_count_ = 0;
  std::vector<IntVariable> ints_;
  std::vector<StrVariable> strs_;
};

// Stores a value into a record with the range rule of SetInt.
void SetClamped(IntVariable& variable, int32_t value);

// An integer argument: the value of the integer variable of that name, otherwise the decimal number.
int32_t ArgValue(std::string_view text, const VariableTable& variables);

// The variable section of the option file: integer count, string count (signed 32-bit each), then every
// integer record and every string record.
void WriteVariableSection(const VariableTable& variables, std::vector<uint8_t>* out);
// Reads the section at the start of `data` and applies its global records (integers through SetInt, so
// clamped to the range declared now; strings through SetStr; undeclared names ignored). `following` is the
// number of bytes that must come after the section. Returns the section's size, or 0 when the counts are
// negative or the section and the following bytes do not fit in `size`; nothing is applied then.
size_t ReadVariableSection(const uint8_t* data, size_t size, VariableTable& variables, size_t following = 0);

}  // namespace script
