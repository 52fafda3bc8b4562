/*
 * Shows the route chart as five pages of numbered parts, with tabs to switch between them. Story
 * variables decide what appears: the tables tie parts to variables, PartVisible evaluates them,
 * and LookOf adds the hovered part, the current tab and the node the story stands on. DrawScreen
 * asks LookOf about each part and skips those with a negative look. Frame handles the mouse and
 * changes pages through SwitchPage. The story's `flow_page` counts from 1, while `page_` and the
 * page tables count from 0.
 */
#include "screens/flow_chart.h"

#include <array>
#include <initializer_list>

#include "core/constants.h"

namespace {

constexpr const char* kBackgrounds[CFlow::kPages] = {"Flow_BGa.bmp", "Flow_BGb.bmp", "Flow_BGc.bmp", "Flow_BGd.bmp",
                                                     "Flow_BGe.bmp"};
constexpr const char* kRouteLines[CFlow::kPages] = {"Flow_prologue_line.bmp", "Flow_camp_line.bmp",
                                                    "Flow_Escape_line.bmp", "Flow_Survival01_line.bmp",
                                                    "Flow_Survival02_line.bmp"};
// Both ends are inclusive, and the numbers between two ranges (50, 74, 94 and 176) belong to no
// page.
constexpr int kFirstNode[CFlow::kPages] = {7, 51, 75, 95, 177};
constexpr int kLastNode[CFlow::kPages] = {49, 73, 93, 175, 227};

// The route variable of each part that has one; a part shows when it is 1.
struct RouteParts {
  const char* variable;
  std::initializer_list<int> parts;
};
// List a part in one row at most: VariablesOfParts keeps a single entry per part, so a later row
// would replace an earlier one. A row may name several parts, which then appear together.
const RouteParts kRouteParts[] = {
    {"g_flow_menu_1", {1}},
    {"g_flow_menu_2", {2}},
    {"g_flow_menu_3", {3}},
    {"g_flow_menu_4", {4}},
    {"g_flow_menu_5", {5}},
    // page 0
    {"g_root001", {8, 29}},
    {"g_root002", {9, 30}},
    {"g_root003", {10, 31}},
    {"g_root004", {11, 32}},
    {"g_root005", {12, 33}},
    {"g_root006", {13, 34}},
    {"g_root007", {14, 35}},
    {"g_root008", {15, 39}},
    {"g_root009", {16, 36}},
    {"g_root010", {17, 37}},
    {"g_root011", {28, 38}},
    {"g_zap001", {18, 40}},
    {"g_zap002", {19, 41}},
    {"g_zap003", {20, 42}},
    {"g_zap004", {21, 43}},
    {"g_zap005", {22, 44}},
    {"g_zap006", {23, 45}},
    {"g_zap007", {24, 46}},
    {"g_zap008", {25, 47}},
    {"g_zap009", {26, 48}},
    {"g_zap010", {27, 49}},
    // page 1
    {"g_root101", {52, 63}},
    {"g_root102", {53, 64}},
    {"g_root103", {54, 65}},
    {"g_root104", {55, 66}},
    {"g_root105", {62, 68}},
    {"g_zap101", {56, 69}},
    {"g_zap102", {58, 71}},
    {"g_zap103", {59, 72}},
    {"g_zap104", {60, 73}},
    {"g_bad101", {57, 70}},
    {"g_bad102", {61, 67}},
    // page 2
    {"g_root201", {76, 85}},
    {"g_root202", {84, 86}},
    {"g_zap201", {78, 91}},
    {"g_zap202", {79, 92}},
    {"g_zap203", {80, 93}},
    {"g_bad201", {77, 87}},
    {"g_bad202", {81, 88}},
    {"g_bad203", {82, 89}},
    {"g_bad204", {83, 90}},
    // page 3
    {"g_root301", {168, 172}},
    {"g_root302", {96, 175}},
    {"g_root303", {101, 171}},
    {"g_root304", {106}},
    {"g_root305", {117}},
    {"g_root306", {127}},
    {"g_zap301", {169, 173}},
    {"g_zap302", {170, 174}},
    {"g_zap303", {102, 136}},
    {"g_zap304", {113, 137}},
    {"g_zap305", {123, 138}},
    {"g_zap306", {103, 139}},
    {"g_zap307", {104, 142}},
    {"g_zap308", {105, 143}},
    {"g_zap309", {109, 148}},
    {"g_zap310", {114, 140}},
    {"g_zap311", {115, 152}},
    {"g_zap312", {116, 153}},
    {"g_zap313", {120, 158}},
    {"g_zap314", {124, 141}},
    {"g_zap315", {125, 162}},
    {"g_zap316", {126, 163}},
    {"g_bad301", {107, 146}},
    {"g_bad302", {108, 147}},
    {"g_bad303", {110, 150}},
    {"g_bad304", {111, 149}},
    {"g_bad305", {118, 156}},
    {"g_bad306", {119, 157}},
    {"g_bad307", {121, 159}},
    {"g_bad308", {128, 166}},
    {"g_bad309", {112, 151}},
    {"g_bad310", {122, 161}},
    {"g_bad311", {129, 167}},
    // page 4
    {"g_root401", {178, 202}},
    {"g_root402", {179, 203}},
    {"g_root403", {180, 204}},
    {"g_root404", {181, 205}},
    {"g_root405", {190}},
    {"g_root406", {191, 217}},
    {"g_root407", {197, 218}},
    {"g_root408", {200, 219}},
    {"g_root409", {192, 220}},
    {"g_root410", {198, 224}},
    {"g_root411", {193, 221}},
    {"g_root412", {199, 225}},
    {"g_zap401", {182, 206}},
    {"g_zap402", {187, 211}},
    {"g_zap403", {188, 212}},
    {"g_zap404", {189, 213}},
    {"g_te401", {183, 207}},
    {"g_te402", {184, 208}},
    {"g_te403", {185, 209}},
    {"g_te404", {186, 210}},
    {"g_te405", {194, 222}},
    {"g_te406", {195, 223}},
    {"g_te407", {196, 226}},
    {"g_bad401", {201, 227}},
};

// Lines where two routes meet: shown when the first variable is 1 and the second is not 0.
struct JoinedPart {
  int part;
  const char* first;
  const char* second;
};
// Part 144, for example, needs `g_root304` to be 1 and `g_zap307` to be anything but 0.
constexpr JoinedPart kJoinedParts[] = {
    {144, "g_root304", "g_zap307"}, {145, "g_root304", "g_zap308"}, {154, "g_root305", "g_zap311"},
    {155, "g_root305", "g_zap312"}, {164, "g_root306", "g_zap315"}, {165, "g_root306", "g_zap316"},
    {214, "g_zap402", "g_root405"}, {215, "g_zap403", "g_root405"}, {216, "g_zap404", "g_root405"},
};

// The numbered nodes of pages 3, 4 and 5 (pages 1 and 2 number their parts in order), in number order
// from 1.
constexpr int kNodesOfPage3[] = {76, 77, 81, 82, 83, 78, 79, 80};
constexpr int kNodesOfPage4[] = {96,  103, 106, 114, 117, 124, 127, 102, 104, 105, 109, 113, 115, 116, 120, 123,
                                 125, 126, 107, 108, 110, 111, 112, 118, 119, 121, 122, 128, 129, 172, 173, 174};
constexpr int kNodesOfPage5[] = {178, 179, 180, 181, 190, 191, 192, 193, 197, 198, 199, 200,
                                 182, 187, 188, 189, 183, 184, 185, 186, 201, 194, 195, 196};

// A null `first` means the part has no condition, and a null `second` means `first` decides alone.
struct PartVariables {
  const char* first = nullptr;
  const char* second = nullptr;
};

// Turns both tables into one array indexed by part number, built on the first call and kept. Part
// numbers in the tables must not exceed `kParts`, since they index the array unchecked. The joined
// parts are written last and replace the whole entry.
const std::array<PartVariables, CFlow::kParts + 1>& VariablesOfParts() {
  static const std::array<PartVariables, CFlow::kParts + 1> table = [] {
    std::array<PartVariables, CFlow::kParts + 1> t{};
    for (const RouteParts& r : kRouteParts)
      for (int part : r.parts) t[static_cast<size_t>(part)].first = r.variable;
    for (const JoinedPart& j : kJoinedParts) t[static_cast<size_t>(j.part)] = {j.first, j.second};
    return t;
  }();
  return table;
}

}  // namespace

// The base class is constructed before the members, so it reads `host.screen` while `host` is
// still whole; only then is `host` moved into `host_`.
CFlow::CFlow(Host host) : COverlayScreen(host.screen, kTaskName, "CFlow", kFlowPriority), host_(std::move(host)) {
  SetHandler(0, &CFlow::Frame);
}

const char* CFlow::Background(int page) { return page >= 0 && page < kPages ? kBackgrounds[page] : nullptr; }

const char* CFlow::RouteLines(int page) { return page >= 0 && page < kPages ? kRouteLines[page] : nullptr; }

// On false the two outputs stay untouched; DrawScreen relies on this to keep its empty range.
bool CFlow::PageRange(int page, int* first, int* last) {
  if (page < 0 || page >= kPages) return false;
  *first = kFirstNode[page];
  *last = kLastNode[page];
  return true;
}

// Translates the story's page and node number, both counted from 1, into a part. Page 1 node 1 is
// part 8, and page 3 node 3 is the third table entry, 81. A number out of range gives 0, which
// matches no part because parts start at 1.
int CFlow::NodePart(int flow_page, int number) {
  if (number < 1) return 0;
  auto from = [number](const int* nodes, size_t count) {
    return static_cast<size_t>(number) <= count ? nodes[number - 1] : 0;
  };
  switch (flow_page) {
    case 1: return number <= 20 ? 7 + number : 0;
    case 2: return number <= 10 ? 51 + number : 0;
    case 3: return from(kNodesOfPage3, std::size(kNodesOfPage3));
    case 4: return from(kNodesOfPage4, std::size(kNodesOfPage4));
    case 5: return from(kNodesOfPage5, std::size(kNodesOfPage5));
    default: return 0;
  }
}

// Parts missing from both tables, such as 7 and 51, show unconditionally. Without a `variable`
// service the parts that do have a condition stay hidden.
bool CFlow::PartVisible(int part) const {
  if (part < 1 || part > kParts) return false;
  const PartVariables& v = VariablesOfParts()[static_cast<size_t>(part)];
  if (!v.first) return true;
  if (!host_.variable) return false;
  if (host_.variable(v.first) != 1) return false;
  return !v.second || host_.variable(v.second) != 0;
}

// Returns -1 for a part that must not be drawn. Visibility is tested before the mouse, so a hidden
// tab stays hidden even under the pointer, and the hover look takes precedence over the mark of
// the current tab.
int CFlow::LookOf(int part) const {
  if (part >= 1 && part <= kClosePart) {
    if (!PartVisible(part)) return -1;
    if (part == selected_) return COverlayScreen::LookOf(part, selected_);
    return part == page_ + 1 ? 1 : 0;
  }
  int first, last;
  if (!PageRange(page_, &first, &last) || part < first || part > last || !PartVisible(part)) return -1;
  // The story's node is marked only while its own page is shown: with `flow_page` 4 the part found
  // is 96 or higher, which no part of page 0 (7 to 49) can equal.
  if (host_.variable && part == NodePart(host_.variable("flow_page"), host_.variable("flow_no"))) return 2;
  return 0;
}

void CFlow::LoadPictures() {
  // A `flow_page` of 0 becomes page -1, which is outside the tables; the chart then shows just its
  // tabs and close part on black.
  page_ = open_on_first_page_ || !host_.variable ? 0 : host_.variable("flow_page") - 1;
  selected_ = 0;
  LoadPartList(host_.load_layout, kLayout, parts_, kParts, "CFlow");
  if (host_.screen.load_picture) {
    host_.screen.load_picture(kIcons, &icons_);
    host_.screen.load_picture(kButtons, &buttons_);
  }
  LoadPagePictures();
}

void CFlow::LoadPagePictures() {
  // The old pictures go first, so a page without pictures does not keep showing those of the page
  // before.
  background_.Release();
  route_lines_.Release();
  // A page outside the five has no pictures (and no nodes).
  if (!PageValid() || !host_.screen.load_picture) return;
  host_.screen.load_picture(kBackgrounds[page_], &background_);
  host_.screen.load_picture(kRouteLines[page_], &route_lines_);
}

void CFlow::FreePictures() {
  background_.Release();
  route_lines_.Release();
  icons_.Release();
  buttons_.Release();
}

void CFlow::Closed() {
  // The flow variables are global: they are kept in the option file.
  if (host_.write_option_file) host_.write_option_file();
}

// Choosing the current page again neither reloads nor fades. `page_` must change before
// LoadPagePictures, which reads it, and the pictures must be loaded before the fade to the new
// look begins.
void CFlow::SwitchPage(int page) {
  if (page == page_) return;
  page_ = page;
  LoadPagePictures();
  FadeToNewLook();
}

void CFlow::Frame() {
  if (host_.title_return_check) host_.title_return_check();
  // Only the tabs and the close part answer the mouse (a hidden tab too).
  selected_ = PartUnderMouse(parts_, kClosePart);
  // Clicks count only while the screen is fully shown. The flag is cleared below in either case,
  // so a click made during a fade is dropped rather than carried out afterwards.
  if (clicked_ && state_ == kShown && !Fading()) {
    // A tab switches pages even while it is not drawn.
    if (selected_ >= 1 && selected_ <= kPages) SwitchPage(selected_ - 1);
    if (selected_ == kClosePart) state_ = kClosing;
  }
  clicked_ = false;
}

// The layout's `value` field names the sheet a part is cut from; values other than the two listed
// fall back to the icons.
CDirectDrawSurface* CFlow::PictureOf(int part) {
  switch (parts_[part].value) {
    case kValueRouteLines: return &route_lines_;
    case kValueButtons: return &buttons_;
    default: return &icons_;
  }
}

void CFlow::DrawScreen(CDirectDrawSurface* target) {
  if (background_.HasSurface()) {
    target->Blt(0, 0, kScreenWidth, kScreenHeight, &background_, 0, 0, 0);
  } else {
    target->Clear(0, 0, 0);
  }
  // This empty range makes the second loop draw nothing when PageRange refuses the page.
  int first = 0, last = -1;
  PageRange(page_, &first, &last);
  auto draw = [&](int part) {
    int look = LookOf(part);
    if (look < 0) return;
    CDirectDrawSurface* picture = PictureOf(part);
    DrawPart(parts_[part], look, picture, target, picture->HasAlpha() ? 2 : 0);
  };
  // Drawing follows the part numbers, so where two parts overlap the higher number ends up on top.
  for (int part = 1; part <= kClosePart; ++part) draw(part);
  for (int part = first; part <= last; ++part) draw(part);
}
