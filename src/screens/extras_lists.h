#pragma once
// The lists behind the extras screens, read from the data archive:
//  - the gallery lists "CGリストグループ%d.csv" (pages of 12 entries, at most 6 pages) and the scene list
//    "回想リストグループ1.csv" (pages of 10, at most 3): three header lines, a line starting with "【" starts
//    the next page, every other line is the next entry of the page. Entry fields: 0 free; 1 "×" for an
//    empty slot, else the script to replay (script entry) or "全部" / anything (picture entry: every listed
//    picture must be seen / one is enough); 2 "フラグ" (unlocked by variables) or "ＣＳＶ参照" (by the
//    event-CG seen bits); 3 .. 66 the variables or pictures, ending at the first empty field.
//  - the music list "サウンドリスト.csv": two header lines, then field 1 of each line is an item.
//
// Damaged lines (too few fields, an unknown unlock source, pictures not in the event-CG list) are reported
// and leave their slot empty or locked, so the other entries keep their places and the screen still opens.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ExtrasEntry {
  enum class Kind { kEmpty, kScript, kPictures, kLocked };
  Kind kind = Kind::kEmpty;
  bool all_pictures = false;  // "全部": every picture must have been seen
  std::string script;         // field 1 of a script entry
  std::vector<std::string> items;
};

struct ExtrasPage {
  std::vector<ExtrasEntry> entries;  // always `per_page` slots
};

struct ExtrasListShape {
  int per_page;
  int max_pages;
  bool pictures_allowed;  // the scene list knows only "フラグ"
};
inline constexpr ExtrasListShape kGalleryShape{12, 6, true};
inline constexpr ExtrasListShape kSceneListShape{10, 3, false};

// Problems are written as "N行目: text" (Shift-JIS) when `problems` is given.
std::vector<ExtrasPage> ParseExtrasList(std::string_view text, const ExtrasListShape& shape,
                                        std::vector<std::string>* problems = nullptr);

// Whether an entry is open: a script entry when any listed variable is 1; a picture entry when one (or,
// with "全部", every) listed picture is seen. `seen` gets a picture name; `variable` a variable name.
bool ExtrasEntryUnlocked(const ExtrasEntry& entry, const std::function<int(std::string_view)>& variable,
                         const std::function<bool(std::string_view)>& seen);

// The music list: at most 30 items (the lines after the 30th are ignored).
inline constexpr int kMusicListMax = 30;
std::vector<std::string> ParseMusicList(std::string_view text);
enum class MusicItemKind { kNone, kMusic, kMovie, kScript };
MusicItemKind MusicItemKindOf(std::string_view file);
