/*
 * Reads numbered screen parts from comma-separated layout text, then hit-tests and draws them.
 * LoadPartList fetches the text, has ReadPartList fill the array and logs what was wrong;
 * PartContains and DrawPart work on the result and ignore parts without a size, so missing lines
 * do no harm on screen.
 */
#include "screens/layout_parts.h"

#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "graphics/surface.h"
#include "resources/text_lines.h"

std::string DescribeProblems(const std::vector<LayoutProblem>& problems) {
  std::string text;
  for (const LayoutProblem& p : problems) {
    if (!text.empty()) text += "; ";
    text += std::to_string(p.line) + "行目: " + p.text;
  }
  return text;
}

std::vector<std::string> SplitLayoutFields(const std::string& line) {
  std::vector<std::string> fields(1);
  const char* p = line.data();
  const char* end = p + line.size();
  while (p < end) {
    size_t n = SjisCharLength(p, end);
    if (n == 0) break;  // a lead byte cut off by the end of the line
    if (n == 1 && *p == ',') {
      fields.emplace_back();
    } else {
      fields.back().append(p, n);
    }
    p += n;
  }
  return fields;
}

// The check and the value are separate: "12x" yields 12 with is_number false, and an empty field
// yields 0 with false. Blanks around the number and a sign are accepted.
int32_t LayoutNumber(const std::string& field, bool* is_number) {
  if (is_number) {
    size_t i = 0, n = field.size();
    while (i < n && (field[i] == ' ' || field[i] == '\t')) ++i;
    if (i < n && (field[i] == '-' || field[i] == '+')) ++i;
    size_t digits = i;
    while (i < n && field[i] >= '0' && field[i] <= '9') ++i;
    bool ok = i > digits;
    while (i < n && (field[i] == ' ' || field[i] == '\t')) ++i;
    *is_number = ok && i == n;
  }
  return static_cast<int32_t>(std::atoi(field.c_str()));
}

// Returns how many lines were read, which is not the highest part number when lines were skipped.
int ReadPartList(const char* data, size_t size, LayoutPart* parts, int capacity, std::vector<LayoutProblem>* problems,
                 PartLineForm form) {
  if (capacity < 0) capacity = 0;
  // Parts count from 1, so the array must hold capacity + 1 elements. It is cleared even when data
  // is null, which LoadPartList relies on after a failed load.
  std::memset(parts, 0, sizeof(LayoutPart) * (static_cast<size_t>(capacity) + 1));
  if (!data) return 0;
  auto report = [&](int line, std::string text) {
    if (problems) problems->push_back({line, std::move(text)});
  };
  // The value of the form is its number of fields; it must not exceed the 14 elements of n.
  const size_t expected = static_cast<size_t>(form);
  size_t pos = SkipLines(data, size, 2);
  int line_number = 3;
  int read = 0;
  std::string line;
  for (int part = 1; part <= capacity && pos < size; ++part, ++line_number) {
    pos += ReadLine(data + pos, size - pos, &line);
    std::vector<std::string> fields = SplitLayoutFields(line);
    if (fields.size() < expected) {
      report(line_number,
             "項目が足りません (" + std::to_string(expected) + "個のところ " + std::to_string(fields.size()) + "個)");
      // The loop still advances the part number, so a short line leaves its own part zeroed and
      // the following ones keep their numbers.
      continue;
    }
    if (fields.size() > expected)
      report(line_number,
             "項目が多すぎます (" + std::to_string(expected) + "個のところ " + std::to_string(fields.size()) + "個)");
    int32_t n[14] = {};
    for (size_t f = 1; f < expected; ++f) {
      bool number = true;
      n[f] = LayoutNumber(fields[f], &number);
      if (!number) report(line_number, std::to_string(f + 1) + "番目の項目が数ではありません [" + fields[f] + "]");
    }
    if (n[4] < 0 || n[5] < 0) report(line_number, "幅か高さが負です");
    LayoutPart& p = parts[part];
    p.value = n[1];
    for (int look = 0; look < 4; ++look) {
      // The four looks share fields 2 to 5 and differ only in the source pair: with kFourLooks,
      // look 2 takes fields 10 and 11. In the other form all looks use 6 and 7.
      int source = form == PartLineForm::kFourLooks ? 6 + 2 * look : 6;
      p.looks[look] = {n[source], n[source + 1], n[2], n[3], n[4], n[5]};
    }
    ++read;
  }
  return read;
}

bool PartContains(const LayoutPart& part, int mx, int my) {
  const LayoutLook& r = part.looks[0];
  if (r.width <= 0 || r.height <= 0) return false;
  // Both edges are inside: x 100 with width 10 accepts 100 to 110.
  return r.x <= mx && mx <= r.x + r.width && r.y <= my && my <= r.y + r.height;
}

void DrawPart(const LayoutPart& part, int look, CDirectDrawSurface* chip, CDirectDrawSurface* target, int mode) {
  if (look < 0 || look > 3 || !chip || !target || !chip->HasSurface()) return;
  const LayoutLook& l = part.looks[look];
  // A negative source_x marks a look that is not drawn.
  if (l.width <= 0 || l.height <= 0 || l.source_x < 0) return;
  target->Blt(l.x, l.y, l.width, l.height, chip, l.source_x, l.source_y, mode);
}

bool LoadPartList(const LayoutLoader& load, const char* name, LayoutPart* parts, int capacity, const char* owner) {
  std::string text;
  if (!load || !load(name, &text)) {
    ReadPartList(nullptr, 0, parts, capacity);
    if (owner) EngineLog().Printf("%s : %s がありません", owner, name);
    return false;
  }
  std::vector<LayoutProblem> problems;
  ReadPartList(text.data(), text.size(), parts, capacity, &problems);
  if (!problems.empty()) EngineLog().Write(std::string(name) + ": " + DescribeProblems(problems));
  // Damaged lines are logged but still count as success; false means the text could not be loaded.
  return true;
}
