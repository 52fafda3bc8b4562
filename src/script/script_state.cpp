/*
 * Turns script bytes into a LoadedScript with a searchable label table and keeps the stack of
 * return positions. ReadScriptFile fetches the bytes and hands them to Assign, which collects the
 * labels with BuildLabelTable and indexes them under LabelKey. The call stack stores script names,
 * not pointers, so its entries outlast a change of script.
 */
#include "script/script_state.h"

#include <cstring>
#include <limits>

#include "script/text_util.h"

namespace script {

std::string LabelKey(std::string_view label) {
  std::string key;
  bool trail = false;
  for (size_t i = 0; i < label.size() && i < kLabelSize && label[i] != '\0'; ++i) {
    // A trail byte is kept as it is: in the pair 0x83 0x41 the second byte equals "A" but is not a
    // letter.
    key.push_back(trail ? label[i] : FoldAscii(label[i]));
    trail = !trail && IsLead(label[i]);
  }
  return key;
}

int32_t LoadedScript::FindLabel(std::string_view label) const {
  auto it = label_index_.find(LabelKey(label));
  return it == label_index_.end() ? -1 : it->second;
}

void LoadedScript::Assign(std::string_view name, std::vector<char> text) {
  CopyField(name_, sizeof name_, name);
  // Taken before the NUL is appended, so the size counts script bytes only.
  size_ = static_cast<uint32_t>(text.size());
  text_ = std::move(text);
  text_.push_back('\0');
  labels_ = BuildLabelTable(text_.data(), size_);
  label_index_.clear();
  label_index_.reserve(labels_.size());
  // The view spans the whole field because a full name has no terminator; LabelKey stops at the
  // first NUL of a shorter one.
  for (const LabelEntry& entry : labels_)
    label_index_.emplace(LabelKey(std::string_view(entry.name, kLabelSize)), entry.position);  // the first wins
}

void LoadedScript::Clear() { *this = LoadedScript(); }

bool ReadScriptFile(ScriptFiles& files, std::string_view name, LoadedScript* out) {
  if (name.empty() || name.size() >= kNameSize) return false;
  std::vector<char> text;
  if (!files.LoadFile(name, kScriptSlot, &text)) return false;
  // Keeps the size, and the text with its added NUL, within 32 bits.
  if (text.size() >= std::numeric_limits<uint32_t>::max()) return false;
  out->Assign(name, std::move(text));
  return true;
}

std::vector<LabelEntry> BuildLabelTable(const char* text, uint32_t size) {
  std::vector<LabelEntry> labels;
  uint32_t start = 0;
  while (start < size) {
    Delimited d = FindDelimited(text, size, start, nullptr, 0, '[', ']');
    if (!d.found) break;
    // For "[a]x" the bracket closes at 2, so the label's position is 3, the "x".
    start = d.close + 1;
    if (start >= size) break;  // a label whose "]" is the last byte is not registered
    LabelEntry entry;
    entry.position = static_cast<int32_t>(start);
    // The name is the text between the brackets, cut on a character boundary to the 64-byte field.
    std::string_view inner(text + d.open + 1, d.close - d.open - 1);
    size_t n = SjisPrefixLength(inner, kLabelSize);
    std::memset(entry.name, 0, sizeof entry.name);
    std::memcpy(entry.name, inner.data(), n);
    labels.push_back(entry);
  }
  return labels;
}

bool CallStack::Push(uint32_t position, std::string_view name) {
  // The depth is a public field, so Push and Pop bring it back into range before using it as an
  // index.
  if (depth < 0) depth = 0;
  if (depth >= kCallStackSize) return false;
  positions[depth] = position;
  CopyField(names[depth], kNameSize, name);
  ++depth;
  return true;
}

bool CallStack::Pop(uint32_t* position, char (&name)[kNameSize]) {
  if (depth > kCallStackSize) depth = kCallStackSize;
  --depth;
  if (depth < 0) {
    depth = 0;
    return false;
  }
  *position = positions[depth];
  std::memcpy(name, names[depth], kNameSize);
  positions[depth] = 0;
  std::memset(names[depth], 0, kNameSize);
  return true;
}

void CallStack::Clear() { *this = CallStack(); }

}  // namespace script
