#pragma once
// MessageText: the layout settings of story text and every operation on a MessageRecord: appending text,
// ruby and icons, the line-breaking rules, positions, rasterising a page into a text surface once, and the
// per-frame composite that reveals it cell by cell.
//
// Line breaking: a line holds 30 full-width columns (a single-byte character counts half). At the limit an
// automatic break is inserted unless the next character may not start a line; a line end that follows the
// automatic break directly is swallowed (the next line then starts at column -2). Characters that may not
// start a line hang at the end of the previous one; a character that may not end a line moves to the next.
// A page holds at most 400 cells and 20 lines; text beyond either is dropped and AddText reports failure.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/message_record.h"

class CDirectDrawSurface;
class CGameFiles;
class CPictureLoader;
class TextRenderer;

struct TextPoint {
  int x = 0;
  int y = 0;
};

// Whether a two-byte Shift-JIS character (lead << 8 | trail) may not start / may not end a line.
bool MayNotStartLine(uint16_t code);
bool MayNotEndLine(uint16_t code);

class MessageText {
 public:
  static constexpr int kLineLength = 30;
  static constexpr int kMaxIcons = 100;
  static constexpr const char* kIconListName = "iconlist.csv";

  struct Icon {
    std::string name;
    std::string file;
    std::unique_ptr<CDirectDrawSurface> picture;  // loaded on first use
    bool tried = false;
  };

  MessageText();
  ~MessageText();

  // "iconlist.csv" of the data archive: a header line, then rows of (ignored, icon name, image file) up to
  // the first empty line or 100 rows. Returns the number of icons.
  int LoadIconList(CGameFiles* files);
  // The same from the file's bytes.
  int ParseIconList(std::string_view text);
  int IconIndex(std::string_view name) const;
  int IconCount() const { return static_cast<int>(icons_.size()); }
  // Where icon pictures come from (none: icons draw nothing).
  void SetPictureLoader(CPictureLoader* loader) { pictures_ = loader; }

  // ---- building a page ----
  void Clear(MessageRecord* record) const { record->Clear(); }
  // Appends up to n characters of `text` as cells of the given size and colour and lays the page out.
  // False when text was dropped (the page is full).
  bool AddText(MessageRecord* record, std::string_view text, int n, int size, uint8_t red, uint8_t green,
               uint8_t blue) const;
  // AddText with the current size and colour, every character.
  bool AddText(MessageRecord* record, std::string_view text) const;
  // The base text with ruby over it (at most 20 spans; ruby text up to 31 bytes).
  bool AddRuby(MessageRecord* record, std::string_view base, std::string_view ruby) const;
  // One icon cell (index -1 for a name that is not in the list).
  bool AddIcon(MessageRecord* record, std::string_view name) const;
  // Choice spans (i < 20): first / end cell = `cell`, or the current count for -1.
  void SetChoiceStart(MessageRecord* record, int i, int cell) const;
  void SetChoiceEnd(MessageRecord* record, int i, int cell) const;
  void SetChoiceText(MessageRecord* record, int i, std::string_view text) const;

  void Layout(MessageRecord* record) const;
  int LineOffset(const MessageRecord& record, int line) const;
  TextPoint CellPosition(const MessageRecord& record, int cell) const;
  TextPoint RubyPosition(const MessageRecord& record, int span, int byte) const;
  int RubyReserve() const { return (gap_flag ? gap : 0) + (ruby_flag ? ruby_size : 0); }

  // ---- drawing ----
  // Rasterises the page into the text surface (cleared first when `clear`); `read_colour`: draw in the
  // read colour (the page was read before and read text is coloured).
  void PreRender(MessageRecord* record, CDirectDrawSurface* surface, bool read_colour, bool clear,
                 TextRenderer* renderer);
  // Draws the started cells of the page from the text surface onto the target at the window position with
  // opacity 0..255, advancing the fade of the cells that are fading in.
  void FadeInComposite(MessageRecord* record, CDirectDrawSurface* target, int window_x, int window_y,
                       CDirectDrawSurface* text_surface, int opacity) const;
  void StartCell(MessageRecord* record, int index, int value) const;
  // Shows every cell; false when the typing position was already at the end.
  bool ShowAll(MessageRecord* record) const;
  bool AllShown(const MessageRecord& record) const;
  // A short text with line ends drawn straight into a surface (speaker names, choice lines).
  void DrawLabel(TextRenderer* renderer, std::string_view text, int size, CDirectDrawSurface* surface, int x, int y,
                 uint8_t red, uint8_t green, uint8_t blue) const;

  // ---- settings ----
  int style = 2;
  int home_x = 0;
  int home_y = 0;
  int font_size = 24;
  uint8_t colour[3] = {255, 255, 255};
  uint8_t read_colour[3] = {0, 255, 255};
  int align = 0;
  int area_width = 1024;
  int area_height = 768;
  std::string face = "ＭＳ ゴシック";
  int vertical = 0;
  int gap_flag = 1;
  int ruby_flag = 1;
  int gap = 4;
  int ruby_size = 10;

 private:
  CDirectDrawSurface* IconPicture(int index);

  std::vector<Icon> icons_;
  CPictureLoader* pictures_ = nullptr;
};
