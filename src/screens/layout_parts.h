#pragma once
// The part lists of the full-screen menus ("system4.lib" for the title and the others): one line per
// clickable part, giving its rectangle on the screen and where its four looks sit in the screen's chip
// picture.
//
// Layout text (already unscrambled): line 1 is a header whose field 1 is a number nobody uses, line 2 a
// free heading, then the lines of parts 1, 2, 3 ... in order. A part line has 14 fields: a free label, the
// part value, x, y, width, height, then the source x, y of looks 0 (normal), 1 (mouse over), 2 (pressed or
// selected) and 3 (disabled). Some lists give only look 0's source (8 fields) and that one place serves all
// four looks. Numbers read like atoi.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CDirectDrawSurface;

struct LayoutLook {
  int32_t source_x, source_y, x, y, width, height;
};

// One part of a menu: its four looks, then the part value (kept only by the flow chart).
struct LayoutPart {
  LayoutLook looks[4];
  int32_t value;
};
static_assert(sizeof(LayoutPart) == 25 * sizeof(int32_t), "25 numbers, as the screens keep them");

// A line of a layout file that is not as it should be (line numbers count from 1).
struct LayoutProblem {
  int line;
  std::string text;  // Shift-JIS
};

// "12行目: text; 15行目: text" for a log line or a tool.
std::string DescribeProblems(const std::vector<LayoutProblem>& problems);

enum class PartLineForm { kFourLooks = 14, kOneLook = 8 };

// Reads parts 1 .. capacity into parts[1 .. capacity] (parts[0] is not used; the array holds capacity + 1
// records, which are cleared first). Lines past the capacity are ignored. A line with too few fields is
// reported and leaves its part zero-sized, so a damaged line never becomes a part in the wrong place; a
// non-numeric number, a negative size or extra fields are reported and the line is kept as atoi reads it.
// Returns the number of parts read.
int ReadPartList(const char* data, size_t size, LayoutPart* parts, int capacity,
                 std::vector<LayoutProblem>* problems = nullptr, PartLineForm form = PartLineForm::kFourLooks);

// How a screen reads one of its layout files by name (false when it is not there).
using LayoutLoader = std::function<bool(std::string_view name, std::string* text)>;

// Reads the part list of the layout file `name` through `load` into parts[1 .. capacity], and writes its
// problems to the engine log with their lines. A missing file leaves every part zero-sized (nothing can be
// selected) and, when `owner` is given, is logged as "OWNER : NAME がありません". True when the file was read.
bool LoadPartList(const LayoutLoader& load, const char* name, LayoutPart* parts, int capacity,
                  const char* owner = nullptr);

// The inclusive hit rule of every menu: x <= mx <= x + width and y <= my <= y + height (look 0's rectangle).
// A zero-sized part (missing file or damaged line) is never hit.
bool PartContains(const LayoutPart& part, int mx, int my);

// Copies look `look` of the part from the chip picture to its place on `target` (Blt `mode`).
void DrawPart(const LayoutPart& part, int look, CDirectDrawSurface* chip, CDirectDrawSurface* target, int mode);

// The comma-separated fields of a layout line; the second byte of a two-byte character is never taken for
// a comma.
std::vector<std::string> SplitLayoutFields(const std::string& line);
// atoi of a field, and whether the field really is a decimal number (blanks around it allowed).
int32_t LayoutNumber(const std::string& field, bool* is_number = nullptr);
