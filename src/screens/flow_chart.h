#pragma once
// CFlow, the flow chart: five pages of story nodes laid over route-line pictures. A node is drawn once the
// route variable that belongs to it is set, and the node where the story stands (the script variables
// flow_page and flow_no) is marked. Opened from the story ("フロー"), on the page of the current position;
// tabs 1 .. 5 switch pages with a cross-fade, part 6 or a right click closes it, and the option file is
// written when it has closed (the flow variables are global).
//
// Layout "system7-1.lib", parts 1 .. 227: 1 .. 5 the page tabs, 6 close, then the nodes and route lines of
// each page (7 .. 49, 51 .. 73, 75 .. 93, 95 .. 175, 177 .. 227). The part value picks the picture a part's
// looks come from: 2 the page's route-line picture, 3 "Flow_button.bmp", anything else "Flow_icon.bmp".
// A look is drawn through its picture's alpha plane when the picture has one, else copied plainly.

#include <cstdint>
#include <functional>
#include <string_view>

#include "screens/layout_parts.h"
#include "screens/overlay_screen.h"

class CFlow final : public COverlayScreen {
 public:
  static constexpr uint32_t kFlowPriority = 0x90000000u;
  static constexpr const char* kTaskName = "CFlow::【フローチャート】";
  static constexpr const char* kLayout = "system7-1.lib";
  static constexpr const char* kIcons = "Flow_icon.bmp";
  static constexpr const char* kButtons = "Flow_button.bmp";
  static constexpr int kParts = 227;
  static constexpr int kPages = 5;
  static constexpr int kClosePart = 6;
  // Part values that choose the picture of a part's looks.
  static constexpr int32_t kValueRouteLines = 2, kValueButtons = 3;

  struct Host {
    OverlayScreenHost screen;
    // The unscrambled text of a layout file; false when it is missing.
    LayoutLoader load_layout;
    // An integer variable by name (0 for one that is not declared).
    std::function<int32_t(std::string_view name)> variable;
    // The game main task's title-return check (its question answered while the chart is up).
    std::function<void()> title_return_check;
    std::function<void()> write_option_file;
  };

  explicit CFlow(Host host);

  // Opens the chart over `owner`: 0 when it is already open. `first_page`: page 0; otherwise the page of
  // flow_page (a value outside 1 .. 5 shows no page until a tab is clicked).
  template <class T>
  int Open(T* owner, void (T::*callback)(), bool first_page) {
    if (Listed()) return 0;
    open_on_first_page_ = first_page;
    return OpenWith(owner, callback);
  }

  // The pictures of page 0 .. 4 (nullptr outside).
  static const char* Background(int page);
  static const char* RouteLines(int page);
  // The node parts of page 0 .. 4; false outside.
  static bool PageRange(int page, int* first, int* last);
  // The node part at (flow_page 1 .. 5, flow_no), 0 for none.
  static int NodePart(int flow_page, int number);

  // The page shown (may lie outside 0 .. 4 when flow_page did).
  int Page() const { return page_; }
  bool PageValid() const { return page_ >= 0 && page_ < kPages; }
  int SelectedPart() const { return selected_; }
  // Whether a part passes its variables (a part without an entry always does).
  bool PartVisible(int part) const;
  // The look a part is drawn in on the page shown, -1 when it is not drawn.
  int LookOf(int part) const;
  const LayoutPart& PartRecord(int part) const { return parts_[part]; }

  void Frame();

 private:
  void DrawScreen(CDirectDrawSurface* target) override;
  void LoadPictures() override;
  void FreePictures() override;
  void Closed() override;
  void LoadPagePictures();
  void SwitchPage(int page);
  CDirectDrawSurface* PictureOf(int part);

  Host host_;
  bool open_on_first_page_ = false;
  int page_ = 0;
  int selected_ = 0;
  LayoutPart parts_[kParts + 1] = {};
  CDirectDrawSurface background_, route_lines_, icons_, buttons_;
};
