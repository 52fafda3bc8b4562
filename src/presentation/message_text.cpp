/*
 * Turns Shift-JIS story text into the cells of a MessageRecord, places them and draws them in two
 * stages. The append methods write cells at the record's count and then run Layout, which
 * recomputes positions, line heights and line ends for the whole page. PreRender draws the page
 * into a text surface, and FadeInComposite then copies cell boxes from that surface to the target.
 * Both take coordinates from CellPosition and RubyPosition, so the layout settings must be the
 * same in the two calls.
 */
#include "presentation/message_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "graphics/effects.h"
#include "graphics/picture_loader.h"
#include "graphics/surface.h"
#include "platform/sjis.h"
#include "presentation/text_renderer.h"
#include "resources/game_files.h"
#include "resources/text_lines.h"

namespace {

// The literals have to be encoded as Shift-JIS with two bytes per character, since InTable
// compares them pair by pair with codes built from the text. A single-byte character added here
// would misalign the pairs after it.
constexpr char kNoStart[] = "°’”‰′″℃、。々〉》」』】〕゛゜ゝゞ・ヽヾ！％）？";
constexpr char kNoEnd[] = "‘“〈《「『【〔＄（［｛￡￥";

bool InTable(const char* table, uint16_t code) {
  for (const char* p = table; p[0] && p[1]; p += 2)
    if ((static_cast<unsigned char>(p[0]) << 8 | static_cast<unsigned char>(p[1])) == code) return true;
  return false;
}

uint16_t CellCode(const MessageCell& cell) {
  if (cell.kind != kCellDoubleByte) return 0;
  return static_cast<uint16_t>(static_cast<unsigned char>(cell.bytes[0]) << 8 |
                               static_cast<unsigned char>(cell.bytes[1]));
}

// The code of the character at text[p] when it is a whole two-byte character, else 0.
uint16_t TextCode(std::string_view text, size_t p) {
  if (p + 1 >= text.size() || !platform::IsSjisLeadByte(static_cast<unsigned char>(text[p]))) return 0;
  return static_cast<uint16_t>(static_cast<unsigned char>(text[p]) << 8 | static_cast<unsigned char>(text[p + 1]));
}

int Advance(const MessageCell& cell) {
  if (cell.kind == kCellLineBreak) return 0;
  return cell.kind == kCellSingleByte ? cell.size / 2 : cell.size;
}

int LineOf(const MessageCell& cell) { return std::clamp(cell.line, 0, kMessageLines - 1); }

}  // namespace

bool MayNotStartLine(uint16_t code) { return code > 0xFF && InTable(kNoStart, code); }
bool MayNotEndLine(uint16_t code) { return code > 0xFF && InTable(kNoEnd, code); }

// Defined here, where CDirectDrawSurface is a complete type: the header only declares it, and the
// unique_ptr in Icon needs the full type to delete a picture.
MessageText::MessageText() = default;
MessageText::~MessageText() = default;

// ---- icons ----

int MessageText::LoadIconList(CGameFiles* files) {
  icons_.clear();
  CFileBuffer file;
  if (files == nullptr || !files->LoadFile(kIconListName, kSlotData, &file)) return 0;
  return ParseIconList(file.Text());
}

int MessageText::ParseIconList(std::string_view text) {
  icons_.clear();
  size_t p = SkipLines(text.data(), text.size(), 1);
  while (p < text.size() && static_cast<int>(icons_.size()) < kMaxIcons) {
    std::string line;
    p += ReadLine(text.data() + p, text.size() - p, &line);
    if (line.empty()) break;
    Icon icon;
    GetField(line, &icon.name, ',', 1);
    GetField(line, &icon.file, ',', 2);
    icons_.push_back(std::move(icon));
  }
  return IconCount();
}

// The first match wins when a name occurs twice. AddIcon stores the -1 in the cell and IconPicture
// answers it with null, so such a cell takes up space but draws nothing.
int MessageText::IconIndex(std::string_view name) const {
  for (size_t i = 0; i < icons_.size(); ++i)
    if (icons_[i].name == name) return static_cast<int>(i);
  return -1;
}

CDirectDrawSurface* MessageText::IconPicture(int index) {
  if (index < 0 || index >= IconCount()) return nullptr;
  Icon& icon = icons_[static_cast<size_t>(index)];
  if (!icon.tried && pictures_ != nullptr) {
    // Set before the attempt, so a picture that fails to load is not tried again at each
    // PreRender. Without a loader the flag stays false and a loader set later is still used.
    icon.tried = true;
    icon.picture = std::make_unique<CDirectDrawSurface>();
    if (!pictures_->LoadSurface(icon.file, icon.picture.get())) icon.picture.reset();
  }
  return icon.picture.get();
}

// ---- building a page ----

bool MessageText::AddText(MessageRecord* r, std::string_view text) const {
  return AddText(r, text, static_cast<int>(text.size()), font_size, colour[0], colour[1], colour[2]);
}

bool MessageText::AddText(MessageRecord* r, std::string_view text, int n, int size, uint8_t red, uint8_t green,
                          uint8_t blue) const {
  // Cell index, column and break count carry on from the record, so a line built by several calls
  // wraps like one built by a single call.
  int i = r->count;
  float c = r->column;
  int breaks = 0;
  for (int k = 0; k < r->count; ++k) breaks += r->cells[k].kind == kCellLineBreak;
  auto prepare = [&](MessageCell& cell) {
    cell = MessageCell{};
    cell.size = size;
    cell.red = red;
    cell.green = green;
    cell.blue = blue;
  };
  bool ok = true;
  bool after_break = false;  // an automatic break was inserted just before this character
  int stored = 0, limit = n;
  size_t p = 0;
  while (p < text.size() && stored < limit) {
    if (i >= kMessageCells) {
      ok = false;
      break;
    }
    prepare(r->cells[i]);
    // Half steps are exact in a float: 60 single-byte characters reach exactly 30 and a 61st
    // triggers the break. TextCode gives 0 for '\r', so a line end after a full line comes here
    // too: the break is inserted, then the '\r' is swallowed and c goes from 0 to -2.
    if (c >= kLineLength && !MayNotStartLine(TextCode(text, p))) {
      // The break needs its own cell and a line; without both the rest of the text is dropped.
      if (i + 1 >= kMessageCells || breaks + 1 >= kMessageLines) {
        ok = false;
        break;
      }
      r->cells[i].kind = kCellLineBreak;
      ++breaks;
      c = 0;
      after_break = true;
      ++i;
      // Raised together with the limit, so an inserted break does not use up the caller's n: with
      // n = 31, thirty full-width characters, the break and the last character make 32 cells, and
      // the limit is then 32.
      ++stored;
      ++limit;
      prepare(r->cells[i]);
    }
    MessageCell& cell = r->cells[i];
    unsigned char b = static_cast<unsigned char>(text[p]);
    size_t consumed = 1;
    if (platform::IsSjisLeadByte(b)) {
      if (p + 1 >= text.size()) break;  // a lead byte without its trail byte is dropped
      cell.kind = kCellDoubleByte;
      cell.bytes[0] = text[p];
      cell.bytes[1] = text[p + 1];
      c += 1.0f;
      consumed = 2;
      after_break = false;
    } else if (b == '\r') {
      if (p + 1 < text.size() && text[p + 1] == '\n') consumed = 2;
      if (after_break) {
        cell.kind = kCellSwallowedLineEnd;
        c -= 2.0f;
        after_break = false;
      } else {
        if (breaks + 1 >= kMessageLines) {
          ok = false;
          break;
        }
        cell.kind = kCellLineBreak;
        ++breaks;
        c = 0;
      }
    } else {
      cell.kind = kCellSingleByte;
      cell.bytes[0] = text[p];
      c += 0.5f;
      after_break = false;
    }
    p += consumed;
    ++i;
    ++stored;
  }
  // Written back on failure too, so the cells that fitted stay on the page.
  r->count = i;
  r->column = c;
  Layout(r);
  return ok;
}

// The span runs from the first to the last cell that AddText stored, both included. When no cell
// was added or the spans are used up, the base text stays without ruby.
bool MessageText::AddRuby(MessageRecord* r, std::string_view base, std::string_view ruby) const {
  int first = r->count;
  bool ok = AddText(r, base);
  if (r->count <= first || r->ruby_count >= kRubySpans) return ok;
  RubySpan& span = r->ruby[r->ruby_count++];
  span = RubySpan{};
  span.active = 1;
  span.first = first;
  span.last = r->count - 1;
  CopySjis(ruby, span.text, sizeof span.text);
  // AddText laid the page out before the span existed; this second pass gives the span its x and
  // y.
  Layout(r);
  return ok;
}

// Leaves r->column alone, so an icon does not count towards the length at which AddText breaks the
// line.
bool MessageText::AddIcon(MessageRecord* r, std::string_view name) const {
  if (r->count >= kMessageCells) return false;
  MessageCell& cell = r->cells[r->count++];
  cell = MessageCell{};
  cell.kind = kCellIcon;
  cell.size = font_size;
  cell.red = colour[0];
  cell.green = colour[1];
  cell.blue = colour[2];
  cell.icon = IconIndex(name);
  Layout(r);
  return true;
}

// With cell = -1 the order of calls matters: start before the choice's text is appended, end after
// it. With 5 cells on the page and 3 appended in between, first is 5 and end is 8, one past the
// last cell.
void MessageText::SetChoiceStart(MessageRecord* r, int i, int cell) const {
  if (i < 0 || i >= kChoiceSpans) return;
  r->choices[i].active = 1;
  r->choices[i].first = cell == -1 ? r->count : cell;
}

void MessageText::SetChoiceEnd(MessageRecord* r, int i, int cell) const {
  if (i < 0 || i >= kChoiceSpans) return;
  r->choices[i].end = cell == -1 ? r->count : cell;
}

void MessageText::SetChoiceText(MessageRecord* r, int i, std::string_view text) const {
  if (i < 0 || i >= kChoiceSpans) return;
  CopySjis(text, r->choices[i].text, sizeof r->choices[i].text);
}

// ---- layout ----

void MessageText::Layout(MessageRecord* r) const {
  int x = 0, y = 0, j = 0, h = 0;
  int count = std::clamp(r->count, 0, kMessageCells);
  for (int k = 0; k < count; ++k) {
    // Points to slot k, not to its content: after a swap it refers to whatever moved into the
    // slot, and the code below places that. The cells A, break, 。, B become A, 。, break, B; the
    // next step meets the break again and can move it past another such character.
    MessageCell* cell = &r->cells[k];
    bool has_next = k + 1 < count;
    // A character that may not end a line goes after the break, opening the next line.
    if (has_next && MayNotEndLine(CellCode(*cell)) && r->cells[k + 1].kind == kCellLineBreak)
      std::swap(r->cells[k], r->cells[k + 1]);
    // A character that may not start a line hangs before the break (a run of them hangs together).
    if (has_next && cell->kind == kCellLineBreak && MayNotStartLine(CellCode(r->cells[k + 1])))
      std::swap(r->cells[k], r->cells[k + 1]);
    cell->x = x;
    cell->y = y;
    cell->line = std::min(j, kMessageLines - 1);
    // Size 24 gives a height of 27. A 28 later in the line raises it to 31, while a 26 leaves it
    // at 27. The break cell counts too, so an empty line gets its height from its own break.
    if (h < cell->size) h = cell->size + 3;
    if (cell->kind == kCellSwallowedLineEnd) continue;
    if (cell->kind == kCellLineBreak) {
      if (j < kMessageLines) {
        r->line_height[j] = h;
        // One past the break, which is also where the next line begins. LineOffset takes 0 here to
        // mean a line that is still open and runs up to the count.
        r->line_end[j] = k + 1;
      }
      ++j;
      y += h;
      x = 0;
      h = 0;
    } else {
      x += Advance(*cell) - 1;
    }
  }
  if (j < kMessageLines) r->line_height[j] = h;
  for (int s = 0; s < kRubySpans; ++s) {
    RubySpan& span = r->ruby[s];
    if (!span.active || span.first < 0 || span.first >= count) continue;
    span.x = r->cells[span.first].x;
    span.y = r->cells[span.first].y;
  }
}

// Ten full-width cells of size 24 take 240 of a width of 1024 and leave 784: align 1 shifts the
// line by 392, align 2 by 784, other values by 0. Vertical lines run down the page, so area_height
// is the length to fill.
int MessageText::LineOffset(const MessageRecord& r, int line) const {
  if (line < 0 || line >= kMessageLines) return 0;
  int count = std::clamp(r.count, 0, kMessageCells);
  int begin = line > 0 ? r.line_end[line - 1] : 0;
  int end = r.line_end[line] != 0 ? r.line_end[line] : count;
  begin = std::clamp(begin, 0, count);
  end = std::clamp(end, begin, count);
  int width = 0;
  for (int k = begin; k < end; ++k) width += Advance(r.cells[k]);
  int free = (vertical ? area_height : area_width) - width;
  if (align == 1) return free / 2;
  if (align == 2) return free;
  return 0;
}

// Each line has a ruby strip above it, hence j + 1 strips, and cells sit on the bottom of their
// line. With the default settings a size 24 cell opening a first line of height 27 has by = 14 and
// d = -3, so y = 17. Vertical lines are columns counted from the right: x = 1024 - 14 - 27 = 983,
// and bx becomes y.
TextPoint MessageText::CellPosition(const MessageRecord& r, int k) const {
  if (k < 0 || k >= kMessageCells) return {};
  const MessageCell& cell = r.cells[k];
  int j = LineOf(cell);
  int bx = LineOffset(r, j) + cell.x + home_x;
  int by = cell.y + RubyReserve() * (j + 1) + home_y;
  int d = cell.size - r.line_height[j];
  if (vertical) return {area_width - by - r.line_height[j], bx};
  return {bx, by - d};
}

// b is a byte offset, and each ruby byte counts 5 pixels. Over two full-width cells of size 24, w
// is 48; six bytes of ruby give o = 24 - 15 = 9 for b = 0, then 19 and 29, which centres 30 pixels
// on 48. Ruby longer than its base starts before it.
TextPoint MessageText::RubyPosition(const MessageRecord& r, int s, int b) const {
  if (s < 0 || s >= kRubySpans) return {};
  const RubySpan& span = r.ruby[s];
  if (span.first < 0 || span.first >= kMessageCells) return {};
  TextPoint base = CellPosition(r, span.first);
  int w = 0;
  for (int k = span.first; k <= span.last && k < kMessageCells; ++k) w += Advance(r.cells[k]);
  int length = static_cast<int>(strnlen(span.text, sizeof span.text));
  int o = w / 2 + 5 * b - 5 * length / 2;
  const MessageCell& first = r.cells[span.first];
  int d = first.size - r.line_height[LineOf(first)];
  if (vertical) return {first.size + base.x - d, base.y + o};
  return {base.x + o, base.y - ruby_size + d + 2};
}

// ---- drawing ----

void MessageText::PreRender(MessageRecord* r, CDirectDrawSurface* surface, bool use_read_colour, bool clear,
                            TextRenderer* renderer) {
  if (surface == nullptr || !surface->HasSurface() || renderer == nullptr) return;
  if (clear) {
    // Only what the last page drew needs clearing (its boxes are kept as the surface's dirty rectangle);
    // a surface without one is cleared whole.
    platform::Rect r =
        surface->HasDirty() ? surface->GetDirty() : platform::Rect{0, 0, surface->Width(), surface->Height()};
    // The alpha rows are cleared through raw pointers below, so the rectangle has to lie inside
    // the surface.
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, surface->Width());
    r.bottom = std::min(r.bottom, surface->Height());
    if (r.right > r.left && r.bottom > r.top) {
      surface->Fill(r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, 0);
      for (int y = r.top; y < r.bottom; ++y) std::memset(surface->AlphaRow(y) + r.left, 0, r.right - r.left);
    }
    surface->ClearDirty();
  }
  renderer->SetWeight(10);
  renderer->SetStyle(style);
  renderer->SetFace(face);
  int count = std::clamp(r->count, 0, kMessageCells);
  for (int k = 0; k < count; ++k) {
    const MessageCell& cell = r->cells[k];
    if (cell.kind == kCellLineBreak || cell.kind == kCellSwallowedLineEnd) continue;
    TextPoint at = CellPosition(*r, k);
    if (use_read_colour)
      renderer->SetColour(read_colour[0], read_colour[1], read_colour[2]);
    else
      renderer->SetColour(cell.red, cell.green, cell.blue);
    int w = cell.kind == kCellSingleByte ? cell.size / 2 : cell.size;
    // Everything a cell draws lies in its 2w x size box (an icon: w wide, at most its picture's height).
    surface->MarkDirty(at.x, at.y, at.x + 2 * std::max(w, 1), at.y + std::max(cell.size, 1));
    if (cell.kind == kCellIcon) {
      CDirectDrawSurface* icon = IconPicture(cell.icon);
      if (icon != nullptr && icon->Width() > 0)
        graphics::effects::ZoomBlt(surface, at.x, at.y, icon, w * 1024 / icon->Width());
      // A tall picture reaches below the cell's box, so its scaled height is marked as well: 48 x
      // 96 at w = 24 gives 48 rows plus a margin of 2.
      if (icon != nullptr && icon->Width() > 0)
        surface->MarkDirty(at.x, at.y, at.x + w + 1, at.y + icon->Height() * w / icon->Width() + 2);
    } else {
      renderer->SetSize(w, cell.size);
      renderer->SetPosition(at.x, at.y);
      renderer->DrawText(surface, std::string_view(cell.bytes, strnlen(cell.bytes, sizeof cell.bytes)));
    }
    // Ruby is drawn along with its first base cell, in the colour just set for that cell.
    for (int s = 0; s < kRubySpans; ++s) {
      const RubySpan& span = r->ruby[s];
      if (!span.active || span.first != k) continue;
      renderer->SetSize(ruby_size, ruby_size);
      std::string_view text(span.text, strnlen(span.text, sizeof span.text));
      for (size_t b = 0; b < text.size();) {
        size_t n = SjisCharLength(text.data() + b, text.data() + text.size());
        if (n == 0) break;
        TextPoint rp = RubyPosition(*r, s, static_cast<int>(b));
        surface->MarkDirty(rp.x, rp.y, rp.x + 2 * ruby_size, rp.y + ruby_size);
        renderer->SetPosition(rp.x, rp.y);
        renderer->DrawText(surface, text.substr(b, n));
        b += n;
      }
    }
  }
}

void MessageText::FadeInComposite(MessageRecord* r, CDirectDrawSurface* target, int X, int Y,
                                  CDirectDrawSurface* text_surface, int q) const {
  if (target == nullptr || text_surface == nullptr) return;
  int count = std::clamp(r->count, 0, kMessageCells);
  for (int k = 0; k < count; ++k) {
    MessageCell& cell = r->cells[k];
    int f = cell.fade;
    if (f < 1) continue;
    TextPoint at = CellPosition(*r, k);
    int size = cell.size;
    if (f < kCellShown) {
      cell.fade = ++f;
      at.x = std::max(at.x, 0);
      at.y = std::max(at.y, 0);
      // The fade grows by one per call and ten steps make full opacity: a cell started at 1 is
      // first drawn with f = 2, alpha 51, then with 3, alpha 76. A lower q scales f first, in
      // whole numbers: q = 128 and f = 5 give 2, alpha 51.
      int alpha = std::min(255, (q == 255 ? f : q * f / 255) * 255 / 10);
      target->BitBltAlpha(X + at.x, Y + at.y, size, size, text_surface, at.x, at.y, alpha);
    } else if (q == 255) {
      target->Blt(X + at.x, Y + at.y, size, size, text_surface, at.x, at.y, 2);
    } else {
      int alpha = std::min(255, q * f / 255 * 255 / 10);
      target->BitBltAlpha(X + at.x, Y + at.y, size, size, text_surface, at.x, at.y, alpha);
    }
  }
  for (int s = 0; s < kRubySpans; ++s) {
    const RubySpan& span = r->ruby[s];
    if (!span.active || span.fade <= 0 || span.first < 0 || span.first >= count) continue;
    // Here span.fade only tells that the ruby has been started. Its alpha follows the first base
    // cell, which the loop above has already advanced in this call.
    int base_fade = r->cells[span.first].fade;
    int alpha = std::min(255, base_fade * 255 / 10);
    if (q < 255) alpha = alpha * q / 255;
    bool solid = base_fade >= kCellShown && q == 255;
    std::string_view text(span.text, strnlen(span.text, sizeof span.text));
    for (size_t b = 0; b < text.size();) {
      size_t n = SjisCharLength(text.data() + b, text.data() + text.size());
      if (n == 0) break;
      TextPoint rp = RubyPosition(*r, s, static_cast<int>(b));
      int w = static_cast<int>(n) * ruby_size / 2;
      if (solid)
        target->Blt(X + rp.x, Y + rp.y, w, ruby_size, text_surface, rp.x, rp.y, 2);
      else
        target->BitBltAlpha(X + rp.x, Y + rp.y, w, ruby_size, text_surface, rp.x, rp.y, alpha);
      b += n;
    }
  }
}

void MessageText::StartCell(MessageRecord* r, int index, int value) const {
  if (index < 0 || index >= kMessageCells) return;
  r->cells[index].fade = value;
  for (RubySpan& span : r->ruby)
    if (span.active && span.first == index) span.fade = value;
}

bool MessageText::ShowAll(MessageRecord* r) const {
  int count = std::clamp(r->count, 0, kMessageCells);
  // Runs even when typing had reached the end, so cells still fading in jump to full although the
  // result is false.
  for (int k = 0; k < count; ++k) StartCell(r, k, kCellShown);
  if (r->typing == count) return false;
  r->typing = count;
  return true;
}

// An empty page counts as shown. A page typed to its end does not until its last cells have faded
// in.
bool MessageText::AllShown(const MessageRecord& r) const {
  int count = std::clamp(r.count, 0, kMessageCells);
  for (int k = 0; k < count; ++k)
    if (r.cells[k].fade <= 9) return false;
  return true;
}

// Places characters directly, without cells or automatic breaks. In vertical mode columns go left
// from the right edge: on a surface 200 wide with size 20 and y = 0, the first is at 180 and the
// next at 160.
void MessageText::DrawLabel(TextRenderer* renderer, std::string_view text, int size, CDirectDrawSurface* surface, int x,
                            int y, uint8_t red, uint8_t green, uint8_t blue) const {
  if (renderer == nullptr || surface == nullptr) return;
  renderer->SetStyle(style);
  renderer->SetFace(face);
  renderer->SetColour(red, green, blue);
  renderer->SetSize(size, size);
  int run = 0, line = 0;
  for (size_t p = 0; p < text.size();) {
    if (text[p] == '\r') {
      run = 0;
      line += size;
      p += (p + 1 < text.size() && text[p + 1] == '\n') ? 2 : 1;
      continue;
    }
    size_t n = SjisCharLength(text.data() + p, text.data() + text.size());
    if (n == 0) break;
    if (vertical)
      renderer->SetPosition(surface->Width() - line - y - size, x + run);
    else
      renderer->SetPosition(x + run, y + line);
    renderer->DrawText(surface, text.substr(p, n));
    run += n == 2 ? size : size / 2;
    p += n;
  }
}
