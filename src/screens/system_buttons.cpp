/*
 * Parses the text of a button set and runs the resulting buttons as a game task. ParseButtonSet
 * goes over the text twice, first to prove its structure and then to fill the set, and
 * LoadButtonSet gives each image name a surface. Once attached, OnMessage records button edges in
 * left_ and right_, Frame turns a press and release on one button into a dispatched command, and
 * Draw moves, paints and then ages the edges. Frame therefore has to run before Draw in a cycle,
 * or a release would be gone before it is seen.
 */
#include "screens/system_buttons.h"

#include "core/mouse.h"
#include "graphics/surface.h"
#include "platform/messages.h"
#include "resources/text_lines.h"
#include "screens/key_map.h"

using namespace platform;

namespace {

constexpr std::string_view kImagesEnd = "□画像定義終了";
constexpr std::string_view kButtonsEnd = "□定義終了";
constexpr std::string_view kYes = "○";
constexpr std::string_view kAbsolute = "絶対";
constexpr std::string_view kHidden = "非表示";
constexpr size_t kMaxName = 259;
constexpr int kHeadingLines = 2;
constexpr int kColumnTitleLines = 9;
constexpr int kLookLines = 5;
constexpr int kLookFields = 8;
constexpr int kHeaderFields = 6;

bool StartsWith(const std::string& line, std::string_view prefix) {
  return line.compare(0, prefix.size(), prefix) == 0;
}

// Lines of the file with their numbers (from 1).
class LineReader {
 public:
  // Keeps the pointer without copying, so the data must outlive the reader.
  LineReader(const char* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return pos_ >= size_; }
  // The next line; false at the end of the data.
  bool Next(std::string* line) {
    if (AtEnd()) return false;
    pos_ += ReadLine(data_ + pos_, size_ - pos_, line);
    ++number_;
    return true;
  }
  bool Skip(int count) {
    std::string line;
    for (int i = 0; i < count; ++i)
      if (!Next(&line)) return false;
    return true;
  }
  int Number() const { return number_; }

 private:
  const char* data_;
  size_t size_;
  size_t pos_ = 0;
  int number_ = 0;
};

const char* const kLookNames[kLookLines] = {"通常", "マウスオーバー", "押下", "無効", "重ね描き"};

}  // namespace

bool ParseButtonSet(const char* data, size_t size, ButtonSet* set, std::vector<LayoutProblem>* problems) {
  *set = ButtonSet();
  // A null `problems` silences the reports; parsing itself goes the same way.
  auto report = [&](int line, std::string text) {
    if (problems) problems->push_back({line, std::move(text)});
  };
  if (!data || size == 0) {
    report(0, "ファイルが空です");
    return false;
  }
  // First pass: the counts, and whether both end markers are there.
  {
    LineReader in(data, size);
    std::string line;
    bool found = false;
    // The result can be ignored: if the data ends here, the loop below reads nothing and the
    // marker counts as missing.
    in.Skip(kHeadingLines);
    while (in.Next(&line))
      if (StartsWith(line, kImagesEnd)) {
        found = true;
        break;
      }
    if (!found) {
      report(in.Number(), "「□画像定義終了」の行がありません");
      return false;
    }
    found = false;
    // The end marker is recognised only where a button's header would stand. With one look line
    // missing, the skip of five takes four looks and the marker itself, the loop runs to the end,
    // and the set is refused.
    if (in.Skip(kColumnTitleLines)) {
      while (in.Next(&line)) {
        if (StartsWith(line, kButtonsEnd)) {
          found = true;
          break;
        }
        if (!in.Skip(kLookLines)) break;
      }
    }
    if (!found) {
      report(in.Number(), "「□定義終了」の行がありません (ボタンの行数が6の倍数でない可能性があります)");
      return false;
    }
  }
  // Second pass: the images and the buttons.
  LineReader in(data, size);
  std::string line;
  // The first pass has proved both markers and the line counts, so this pass does not test the
  // results of its skips.
  in.Skip(kHeadingLines);
  while (in.Next(&line) && !StartsWith(line, kImagesEnd)) {
    std::vector<std::string> fields = SplitLayoutFields(line);
    std::string name = fields.size() > 1 ? fields[1] : std::string();
    if (fields.size() < 2) report(in.Number(), "画像名の項目がありません");
    // An empty slot still takes its place in the list, because looks refer to images by position.
    set->images.push_back(name == "×" ? std::string() : name);
  }
  in.Skip(kColumnTitleLines);
  // Reads field `f`, counted from 0, while the message counts from 1. A missing field gives 0
  // without a report of its own, as the caller has already reported the short line.
  auto number = [&](const std::vector<std::string>& fields, size_t f) {
    if (f >= fields.size()) return 0;
    bool ok = true;
    int32_t v = LayoutNumber(fields[f], &ok);
    if (!ok) report(in.Number(), std::to_string(f + 1) + "番目の項目が数ではありません [" + fields[f] + "]");
    return static_cast<int>(v);
  };
  while (in.Next(&line) && !StartsWith(line, kButtonsEnd)) {
    int button = static_cast<int>(set->buttons.size());
    SystemButton b;
    std::vector<std::string> header = SplitLayoutFields(line);
    if (header.size() < kHeaderFields)
      report(in.Number(), "ボタン" + std::to_string(button) + "の見出し行の項目が足りません (6個のところ " +
                              std::to_string(header.size()) + "個)");
    // Padding makes the fixed indexes 1 to 5 below valid. A missing flag then reads as empty: not
    // clickable, not draggable, but visible.
    header.resize(std::max<size_t>(header.size(), kHeaderFields));
    b.clickable = header[1] == kYes;
    b.name = header[2].substr(0, SjisPrefixLength(header[2], kMaxName));
    b.draggable = header[3] == kYes;
    if (header[4] == kAbsolute) {
      b.parent = -1;
    } else {
      b.parent = number(header, 4);
    }
    b.visible = header[5] != kHidden;
    for (int look = 0; look < kLookLines; ++look) {
      in.Next(&line);
      std::vector<std::string> f = SplitLayoutFields(line);
      if (f.size() < kLookFields)
        report(in.Number(), "ボタン" + std::to_string(button) + "の" + kLookNames[look] +
                                "の行の項目が足りません (8個のところ " + std::to_string(f.size()) + "個)");
      SystemButtonLook& l = b.looks[static_cast<size_t>(look)];
      // The order is that of SystemButtonLook's members, where the image comes last although it is
      // field 1 in the text.
      l = {number(f, 2), number(f, 3), number(f, 4), number(f, 5), number(f, 6), number(f, 7), number(f, 1)};
      // A wrong image number is reported but kept; DrawLook tests the range again and draws
      // nothing for it.
      if (l.image < 0 || l.image >= static_cast<int>(set->images.size()))
        report(in.Number(), "画像番号 " + std::to_string(l.image) + " の画像がありません");
    }
    set->buttons.push_back(std::move(b));
  }
  // Parents must name another button (one that exists); then the top-level list.
  for (size_t i = 0; i < set->buttons.size(); ++i) {
    // This waits until all buttons are read, since a parent may stand later in the text than its
    // child. With three buttons, parent 3, parent -2 or a button's own number refuses the whole
    // set.
    int parent = set->buttons[i].parent;
    if (parent != -1 &&
        (parent < 0 || parent >= static_cast<int>(set->buttons.size()) || parent == static_cast<int>(i))) {
      report(0, "ボタン" + std::to_string(i) + "の親 " + std::to_string(parent) + " はありません");
      *set = ButtonSet();
      return false;
    }
    if (parent == -1) {
      // A button past the limit stays in `buttons` and is drawn and hit as usual, but it has no
      // group number for SetGroupVisible to reach.
      if (set->top_level.size() < ButtonSet::kMaxTopLevel) {
        set->top_level.push_back(static_cast<int>(i));
      } else {
        report(0, "ボタン" + std::to_string(i) + ": 「絶対」のボタンは10個までです");
      }
    }
  }
  return true;
}

// ---- The manager ----

CSystemButtonManager::CSystemButtonManager(Host host) : host_(std::move(host)) {
  SetName(kTaskName);
  SetReceiverName("CSystemButtonManager");
  SetHandler(0, &CSystemButtonManager::Frame);
  SetHandler(1, &CSystemButtonManager::Draw);
}

CSystemButtonManager::~CSystemButtonManager() = default;

// pressed_ has to go with the set, because it is an index that Button() uses without a range
// check. The target, the latches and the mouse edges are kept.
void CSystemButtonManager::Clear() {
  set_ = ButtonSet();
  pictures_.clear();
  pressed_ = -1;
  pending_.clear();
}

int CSystemButtonManager::LoadButtonSet(const char* data, size_t size, std::vector<LayoutProblem>* problems) {
  Clear();
  if (!ParseButtonSet(data, size, &set_, problems)) return 0;
  for (const std::string& name : set_.images) {
    // One surface is added per image, named or not, so that an image number indexes pictures_ and
    // set_.images alike.
    pictures_.push_back(std::make_unique<CDirectDrawSurface>());
    // A picture that does not load leaves its slot empty: its buttons draw nothing.
    if (!name.empty() && host_.load_picture) host_.load_picture(name, pictures_.back().get());
  }
  return 1;
}

// `target` is kept as a plain pointer and must stay alive until Detach. Old edges are dropped, and
// the mouse position is taken now so that the first drag step is measured from here.
void CSystemButtonManager::Attach(CDirectDrawSurface* target) {
  target_ = target;
  left_ = right_ = 0;
  Mouse().GetPosition(&last_x_, &last_y_);
  Start(kPriority);
}

void CSystemButtonManager::Detach() {
  if (target_) Finish();
  target_ = nullptr;
  Clear();
}

// For a child the parent's flag alone decides, so hiding a top-level button hides its children
// too.
bool CSystemButtonManager::Visible(int button) const {
  const SystemButton& b = Button(button);
  return b.parent == -1 ? b.visible : Button(b.parent).visible;
}

// These numbers are positions in the button set, so reordering the set changes which buttons are
// left out.
bool CSystemButtonManager::Hidden(int button) const {
  return button == kUndrawnGroup || button == kUndrawnButton || Button(button).parent == kUndrawnGroup;
}

// Positions add up over one level of parent: a parent at (100, 500) and a child at (20, 10) in the
// same look give (120, 510). A button or look out of range gives (0, 0).
void CSystemButtonManager::GetButtonPosition(int button, int look, int* x, int* y) const {
  *x = *y = 0;
  if (button < 0 || button >= ButtonCount() || look < 0 || look >= kLookLines) return;
  const SystemButton& b = Button(button);
  *x = b.looks[static_cast<size_t>(look)].x;
  *y = b.looks[static_cast<size_t>(look)].y;
  if (b.parent != -1) {
    *x += Button(b.parent).looks[static_cast<size_t>(look)].x;
    *y += Button(b.parent).looks[static_cast<size_t>(look)].y;
  }
}

int CSystemButtonManager::HitTestAtMouse() const {
  if (host_.yes_no_open && host_.yes_no_open()) return -1;
  int mx, my;
  Mouse().GetPosition(&mx, &my);
  // Draw paints in ascending order, so searching from the end finds the button painted on top. The
  // box of look 0 serves for every look, and its edges are inclusive: x 100 with width 40 is hit
  // from 100 to 140.
  for (int i = ButtonCount() - 1; i >= 0; --i) {
    const SystemButton& b = Button(i);
    if (i == kUndrawnGroup || b.parent == kUndrawnGroup || !b.clickable || !Visible(i)) continue;
    int x, y;
    GetButtonPosition(i, 0, &x, &y);
    if (x <= mx && mx <= x + b.looks[0].width && y <= my && my <= y + b.looks[0].height) return i;
  }
  return -1;
}

// `group` is a position in top_level, not a button number.
void CSystemButtonManager::SetGroupVisible(int group, bool visible) {
  if (group < 0 || group >= static_cast<int>(set_.top_level.size())) return;
  set_.buttons[static_cast<size_t>(set_.top_level[static_cast<size_t>(group)])].visible = visible;
}

bool CSystemButtonManager::IsGroupVisible(int group) const {
  if (group < 0 || group >= static_cast<int>(set_.top_level.size())) return false;
  return Button(set_.top_level[static_cast<size_t>(group)]).visible;
}

int CSystemButtonManager::LookOf(int button) const {
  if (button < 0 || button >= ButtonCount() || Hidden(button) || !Visible(button)) return -1;
  const SystemButton& b = Button(button);
  if (!b.clickable) return 3;
  int look = 0;
  if (button == HitTestAtMouse()) {
    look = 1;
    if (button == pressed_ && (left_ == 3 || left_ == 1)) look = 2;
  }
  // These tests come after the mouse looks and override them, the later over the earlier: a
  // latched skip button has look 2, but a shown choice turns it into 3.
  bool choice = host_.choice_shown && host_.choice_shown();
  if (b.name == "オート") {
    if (auto_latched_) look = 2;
    if (choice) look = 3;
  } else if (b.name == "スキップ") {
    if (skip_latched_) look = 2;
    if (host_.skip_refused && host_.skip_refused()) look = 3;
    if (choice) look = 3;
  } else if (b.name == "バックログ") {
    if (host_.backlog_empty && host_.backlog_empty()) look = 3;
  }
  return look;
}

// The caller must have made sure of target_. An empty picture slot or an empty size draws nothing.
void CSystemButtonManager::DrawLook(int button, int look) {
  const SystemButtonLook& l = Button(button).looks[static_cast<size_t>(look)];
  if (l.image < 0 || l.image >= static_cast<int>(pictures_.size())) return;
  CDirectDrawSurface* picture = pictures_[static_cast<size_t>(l.image)].get();
  if (!picture->HasSurface() || l.width <= 0 || l.height <= 0) return;
  int x, y;
  GetButtonPosition(button, look, &x, &y);
  target_->Blt(x, y, l.width, l.height, picture, l.source_x, l.source_y, 2);
}

void CSystemButtonManager::Frame() {
  bool dialog = host_.yes_no_open && host_.yes_no_open();
  // The hit test is needed here because a confirm key sets left_ without setting pressed_.
  if (left_ == 3) {
    pressed_ = dialog ? -1 : HitTestAtMouse();
    Mouse().GetPosition(&last_x_, &last_y_);
  } else if (left_ == 2) {
    // Releasing over another button, or over none, cancels the click.
    if (pressed_ != -1 && HitTestAtMouse() == pressed_) {
      if (!pending_.empty()) {
        pending_.clear();
      } else if (!dialog) {
        pending_ = Button(pressed_).name;
      }
    }
    pressed_ = -1;
  }
  // The click is cleared before the dispatch and the name held in a local, so a command that calls
  // back into the manager finds nothing pending.
  if (!pending_.empty()) {
    std::string name = std::move(pending_);
    pending_.clear();
    pressed_ = -1;
    int code = LookupCommand(name);
    if (host_.dispatch) host_.dispatch(code);
  }
}

void CSystemButtonManager::Draw() {
  int mx, my;
  Mouse().GetPosition(&mx, &my);
  // Dragging starts in the Draw after the press, once left_ has gone from 3 to 1. Each step adds
  // the movement since the last Draw: a mouse going from 200 to 207 adds 7 to x.
  if (left_ == 1 && pressed_ >= 0 && pressed_ < ButtonCount() && Button(pressed_).draggable) {
    for (int look = 0; look < 4; ++look) {
      set_.buttons[static_cast<size_t>(pressed_)].looks[static_cast<size_t>(look)].x += mx - last_x_;
      set_.buttons[static_cast<size_t>(pressed_)].looks[static_cast<size_t>(look)].y += my - last_y_;
    }
  }
  last_x_ = mx;
  last_y_ = my;
  if (target_) {
    for (int i = 0; i < ButtonCount(); ++i) {
      int look = LookOf(i);
      if (look >= 0) DrawLook(i, look);
    }
    // The overlay comes after the loop so that no other button covers it.
    int over = HitTestAtMouse();
    if (over >= 0 && !Hidden(over) && Visible(over)) DrawLook(over, 4);
  }
  // An edge lasts until the end of one Draw: released becomes up, and pressed becomes held.
  if (left_ == 2) left_ = 0;
  if (left_ == 3) left_ = 1;
  if (right_ == 2) right_ = 0;
  if (right_ == 3) right_ = 1;
}

int CSystemButtonManager::OnMessage(WindowHandle, uint32_t message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_LBUTTONDOWN:
      // Setting pressed_ at once lets a press and release that both arrive before the next Frame
      // still count as a click.
      pressed_ = HitTestAtMouse();
      left_ = 3;
      return pressed_ != -1 ? 1 : 0;
    case WM_LBUTTONUP: {
      bool had = pressed_ != -1;
      // pressed_ is left alone, since Frame compares it with the button under the mouse and then
      // resets it.
      left_ = 2;
      return had ? 1 : 0;
    }
    case WM_RBUTTONDOWN: right_ = 3; return 0;
    case WM_RBUTTONUP: right_ = 2; return 0;
    case WM_KEYDOWN:
      if (IsConfirmKey(wparam)) left_ = 3;
      return 0;
    case WM_KEYUP:
      if (IsConfirmKey(wparam)) left_ = 2;
      return 0;
    default: return 0;
  }
}
