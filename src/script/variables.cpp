/*
 * Turns declaration text into two vectors, one of integers and one of strings, and answers lookups
 * by scanning them in declaration order. The setters go through these lookups: integers are
 * clamped to the declared range, strings are cut to their field. For storage, records are
 * converted to fixed little-endian layouts; the option section holds all of them, but reading it
 * back applies just the values of global names. Declarations must be loaded before a section is
 * read or a record restored, since neither creates a variable.
 */
#include "script/variables.h"

#include <cstring>
#include <string>

#include "resources/text_lines.h"
#include "script/text_util.h"

namespace script {
namespace {

void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Each byte is widened to 32 unsigned bits before its shift; a plain uint8_t would become a signed
// int, and 0x80 shifted by 24 would land in its sign bit.
uint32_t GetU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

template <class Records>
auto FindByName(Records& records, std::string_view name) -> decltype(records.data()) {
  // A name may come from a NUL-filled buffer, so a leading NUL counts as empty too; neither can
  // find a record declared without a name.
  if (name.empty() || name[0] == '\0') return nullptr;
  for (auto& r : records) {
    if (NamesEqual(FieldText(r.name, kNameSize), name, kNameSize)) return &r;
  }
  return nullptr;
}

}  // namespace

void StoreRecord(const IntVariable& v, uint8_t (&out)[kIntRecordSize]) {
  PutU32(out, v.index);
  std::memcpy(out + 4, v.name, kNameSize);
  PutU32(out + 36, static_cast<uint32_t>(v.value));
  PutU32(out + 40, static_cast<uint32_t>(v.minimum));
  PutU32(out + 44, static_cast<uint32_t>(v.maximum));
}

void StoreRecord(const StrVariable& v, uint8_t (&out)[kStrRecordSize]) {
  PutU32(out, v.index);
  std::memcpy(out + 4, v.name, kNameSize);
  std::memcpy(out + 36, v.value, kStrValueSize);
}

IntVariable ParseIntRecord(const uint8_t* record) {
  IntVariable v;
  v.index = GetU32(record);
  std::memcpy(v.name, record + 4, kNameSize);
  v.value = static_cast<int32_t>(GetU32(record + 36));
  v.minimum = static_cast<int32_t>(GetU32(record + 40));
  v.maximum = static_cast<int32_t>(GetU32(record + 44));
  return v;
}

StrVariable ParseStrRecord(const uint8_t* record) {
  StrVariable v;
  v.index = GetU32(record);
  std::memcpy(v.name, record + 4, kNameSize);
  std::memcpy(v.value, record + 36, kStrValueSize);
  // The stored bytes may fill the field without a terminator; the last one is given up so that
  // readers of the value find an end.
  v.value[kStrValueSize - 1] = '\0';
  return v;
}

bool IsGlobalName(std::string_view name) { return NamesEqual(name.substr(0, 2), "G_", 2); }

// ---- VariableTable ----

int VariableTable::LoadVariables(ScriptFiles& files, std::string_view file_name) {
  Clear();
  std::vector<char> text;
  if (!files.LoadFile(file_name, kDataSlot, &text)) return 0;
  LoadDeclarations(std::string_view(text.data(), text.size()));
  return 1;
}

void VariableTable::LoadDeclarations(std::string_view text) {
  Clear();
  const char* data = text.data();
  size_t size = text.size();
  size_t position = LineLength(data, size);  // the header
  std::string line;
  char field[kArgumentSize];
  while (position < size) {
    position += ReadLine(data + position, size - position, &line);
    if (line.empty()) break;  // the first empty line ends the declarations
    // Lines of both kinds share one count: STR, INT, STR get indexes 0, 1, 2, while the second
    // string sits at position 1 of strs_.
    uint32_t index = static_cast<uint32_t>(line_count_++);
    // An empty field reads as "" (or 0): every field is read afresh.
    GetField(line, field, sizeof field, ',', 0);
    // Any other kind, even an empty one, declares an integer. The answer is kept because the name
    // overwrites the same buffer next.
    bool is_string = NamesEqual(field, "STR", 4);
    GetField(line, field, sizeof field, ',', 1);
    if (is_string) {
      StrVariable v;
      v.index = index;
      CopyNameField(v.name, kNameSize, field);
      GetField(line, field, sizeof field, ',', 2);
      CopyField(v.value, kStrValueSize, field);
      strs_.push_back(v);
    } else {
      IntVariable v;
      v.index = index;
      CopyNameField(v.name, kNameSize, field);
      GetField(line, field, sizeof field, ',', 2);
      v.value = ParseDecimal(field);  // the initial value is not clamped
      GetField(line, field, sizeof field, ',', 3);
      // A line without range fields gets the range 0 to 0: its initial value stays until the first
      // SetInt, which then stores 0.
      v.minimum = ParseDecimal(field);
      GetField(line, field, sizeof field, ',', 4);
      v.maximum = ParseDecimal(field);
      ints_.push_back(v);
    }
  }
}

void VariableTable::Clear() {
  line_count_ = 0;
  ints_.clear();
  strs_.clear();
}

// The pointers lead into the vectors, so loading or clearing the table makes them invalid.
IntVariable* VariableTable::FindInt(std::string_view name) { return FindByName(ints_, name); }
const IntVariable* VariableTable::FindInt(std::string_view name) const { return FindByName(ints_, name); }
StrVariable* VariableTable::FindStr(std::string_view name) { return FindByName(strs_, name); }
const StrVariable* VariableTable::FindStr(std::string_view name) const { return FindByName(strs_, name); }

int32_t VariableTable::GetInt(std::string_view name) const {
  const IntVariable* v = FindInt(name);
  return v ? v->value : 0;
}

// With a range of 0 to 100, -5 gives 0 and 150 gives 100. With minimum 10 and maximum 5, 7 is
// first raised to 10 and then cut to 5, because the maximum is tested last.
void SetClamped(IntVariable& v, int32_t value) {
  if (value < v.minimum) value = v.minimum;
  if (value >= v.maximum) value = v.maximum;
  v.value = value;
}

int VariableTable::SetInt(std::string_view name, int32_t value) {
  IntVariable* v = FindInt(name);
  if (!v) return 0;
  SetClamped(*v, value);
  return 1;
}

int VariableTable::GetStr(std::string_view name, char* buffer, size_t size) const {
  const StrVariable* v = FindStr(name);
  if (!v || size == 0) return v ? 1 : 0;
  std::memset(buffer, 0, size);
  CopySjis(FieldText(v->value, kStrValueSize), buffer, size);
  return 1;
}

int VariableTable::SetStr(std::string_view name, std::string_view text) {
  StrVariable* v = FindStr(name);
  if (!v) return 0;
  CopyField(v->value, kStrValueSize, text);
  return 1;
}

// Unlike SetInt this does not clamp, and the index, name and range come from the stored bytes too,
// so later lookups go by the name in the record.
int VariableTable::RestoreInt(std::string_view name, const uint8_t* record) {
  IntVariable* v = FindInt(name);
  if (!v) return 0;
  *v = ParseIntRecord(record);
  return 1;
}

int VariableTable::RestoreStr(std::string_view name, const uint8_t* record) {
  StrVariable* v = FindStr(name);
  if (!v) return 0;
  *v = ParseStrRecord(record);
  return 1;
}

// The variable is tried first, so one declared with the name 10 hides the number 10.
int32_t ArgValue(std::string_view text, const VariableTable& variables) {
  if (const IntVariable* v = variables.FindInt(text)) return v->value;
  return ParseDecimal(text);
}

// ---- The option file's variable section ----

void WriteVariableSection(const VariableTable& variables, std::vector<uint8_t>* out) {
  // The section is appended behind what is already there. The pointer is taken after the single
  // resize, which may move the bytes; two integers and one string need 8 + 96 + 292 = 396.
  size_t at = out->size();
  out->resize(at + 8 + kIntRecordSize * variables.Ints().size() + kStrRecordSize * variables.Strs().size());
  uint8_t* p = out->data() + at;
  PutU32(p, static_cast<uint32_t>(variables.IntCount()));
  PutU32(p + 4, static_cast<uint32_t>(variables.StrCount()));
  p += 8;
  for (const IntVariable& v : variables.Ints()) {
    uint8_t record[kIntRecordSize];
    StoreRecord(v, record);
    std::memcpy(p, record, sizeof record);
    p += sizeof record;
  }
  for (const StrVariable& v : variables.Strs()) {
    uint8_t record[kStrRecordSize];
    StoreRecord(v, record);
    std::memcpy(p, record, sizeof record);
    p += sizeof record;
  }
}

size_t ReadVariableSection(const uint8_t* data, size_t size, VariableTable& variables, size_t following) {
  if (size < 8) return 0;
  int32_t ints = static_cast<int32_t>(GetU32(data));
  int32_t strs = static_cast<int32_t>(GetU32(data + 4));
  if (ints < 0 || strs < 0) return 0;
  // Summed in 64 bits, where the largest counts cannot wrap and slip past the size test.
  uint64_t section = 8 + uint64_t{kIntRecordSize} * static_cast<uint64_t>(ints) +
                     uint64_t{kStrRecordSize} * static_cast<uint64_t>(strs);
  if (section + following > size) return 0;
  const uint8_t* p = data + 8;
  for (int32_t i = 0; i < ints; ++i, p += kIntRecordSize) {
    // The stored range is parsed but not used, and records whose names are not global are stepped
    // over.
    IntVariable v = ParseIntRecord(p);
    std::string_view name = FieldText(v.name, kNameSize);
    if (IsGlobalName(name)) variables.SetInt(name, v.value);
  }
  for (int32_t i = 0; i < strs; ++i, p += kStrRecordSize) {
    StrVariable v = ParseStrRecord(p);
    std::string_view name = FieldText(v.name, kNameSize);
    if (IsGlobalName(name)) variables.SetStr(name, FieldText(v.value, kStrValueSize));
  }
  return static_cast<size_t>(section);
}

}  // namespace script
