#include "screens/flow_chart.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/mouse.h"
#include "core/receiver.h"
#include "core/task.h"
#include "platform/messages.h"
#include "support/bitmap_files.h"
#include "support/fresh_process.h"

namespace {

using namespace platform;

class Owner : public CGameTask {
 public:
  void Back() { ++resumed; }
  int resumed = 0;
};

// A picture in one colour (0xRRGGBB): 32-bit with `alpha` in every pixel, or 24-bit without an alpha plane.
std::string Bmp(int width, int height, uint32_t rgb, bool with_alpha, uint8_t alpha = 255) {
  const uint32_t c = static_cast<uint32_t>(alpha) << 24 | rgb;
  auto colour = [c](int, int) { return c; };
  return with_alpha ? testing_support::Bmp32(width, height, colour) : testing_support::Bmp24(width, height, colour);
}

// Part p is a 20 x 20 square at (24 (p mod 40), 24 (p div 40)); tabs and close from "Flow_button.bmp"
// (value 3), parts 29 .. 49 route lines (value 2), the rest nodes from "Flow_icon.bmp". Look l of every
// part is read from x = 20 l of its picture.
std::string PartLine(int p) {
  int value = p <= 6 ? 3 : (p >= 29 && p <= 49 ? 2 : 0);
  std::string line = "p," + std::to_string(value) + "," + std::to_string(24 * (p % 40)) + "," +
                     std::to_string(24 * (p / 40)) + ",20,20";
  for (int l = 0; l < 4; ++l) line += "," + std::to_string(20 * l) + ",0";
  return line + "\r\n";
}

std::string Layout() {
  std::string text = "flow,227\r\nheading\r\n";
  for (int p = 1; p <= CFlow::kParts; ++p) text += PartLine(p);
  return text;
}

class Flow : public testing_support::FreshProcess {
 protected:
  void SetUp() override {
    FreshProcess::SetUp();
    CGameTask::Bind(&tasks, &receivers);
    ASSERT_EQ(screen.Create(1024, 768), 0);
    layout = Layout();
    // Looks 0, 1, 2, 3 of the icon sheet in four colours.
    pictures["Flow_icon.bmp"] = Bmp(80, 20, 0x102030, true);
    pictures["Flow_button.bmp"] = Bmp(80, 20, 0x405060, true);
    CFlow::Host host;
    host.screen.screen = [this] { return &screen; };
    host.screen.load_picture = [this](std::string_view name, CDirectDrawSurface* surface) {
      loaded.emplace_back(name);
      auto it = pictures.find(std::string(name));
      if (it == pictures.end()) return false;
      surface->Release();
      return surface->LoadImageMemory(name, reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size()) ==
             0;
    };
    host.load_layout = [this](std::string_view, std::string* text) {
      if (!has_layout) return false;
      *text = layout;
      return true;
    };
    host.variable = [this](std::string_view name) {
      auto it = variables.find(std::string(name));
      return it == variables.end() ? 0 : it->second;
    };
    host.write_option_file = [this] { ++option_writes; };
    flow = std::make_unique<CFlow>(std::move(host));
  }
  void TearDown() override {
    flow.reset();
    CGameTask::Bind(nullptr, nullptr);
    FreshProcess::TearDown();
  }
  void Step() {
    tasks.BeginFrame();
    tasks.RunAll(0);
    tasks.Sweep();
    tasks.RunAll(1);
    tasks.Sweep();
    tasks.EndFrame();
    clock.Advance(33);
  }
  // Opens the chart and lets the opening fade run out.
  void Open(bool first_page = false) {
    ASSERT_EQ(flow->Open(&owner, &Owner::Back, first_page), 1);
    SettleFade();
  }
  void SettleFade() {
    for (int i = 0; i < 40 && (flow->Fading() || flow->State() == COverlayScreen::kOpening); ++i) Step();
    ASSERT_FALSE(flow->Fading());
  }
  void MoveTo(int x, int y) {
    Mouse().x_ = x;
    Mouse().y_ = y;
  }
  void ClickPart(int p) {
    MoveTo(24 * (p % 40) + 10, 24 * (p / 40) + 10);
    flow->OnMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
    Step();
    flow->OnMessage(nullptr, WM_LBUTTONUP, 0, 0);
    Step();
  }
  uint32_t PixelAt(int x, int y) {
    const uint8_t* p = screen.PixelRow(y) + 4 * x;
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
  }
  uint32_t PixelOfPart(int p) { return PixelAt(24 * (p % 40) + 10, 24 * (p / 40) + 10); }
  bool Loaded(const std::string& name) const {
    for (const std::string& n : loaded)
      if (n == name) return true;
    return false;
  }

  CTaskList tasks;
  CReceiverList receivers;
  CDirectDrawSurface screen;
  Owner owner;
  std::map<std::string, std::string> pictures;
  std::map<std::string, int32_t> variables;
  std::vector<std::string> loaded;
  std::string layout;
  bool has_layout = true;
  int option_writes = 0;
  std::unique_ptr<CFlow> flow;
};

TEST_F(Flow, APartShowsWhenItsVariableIsOneAndAJoinedLineOnlyWhileItsSecondVariableIsNotZero) {
  struct Case {
    int part;
    std::map<std::string, int32_t> set;
    bool shown;
  };
  const Case cases[] = {
      {7, {}, true},  // no entry: always shown
      {8, {}, false},
      {8, {{"g_root001", 1}}, true},
      {29, {{"g_root001", 1}}, true},
      {8, {{"g_root001", 2}}, false},  // exactly 1
      {144, {{"g_root304", 1}}, false},
      {144, {{"g_root304", 1}, {"g_zap307", 1}}, true},
      {144, {{"g_root304", 1}, {"g_zap307", -4}}, true},  // any value but 0
      {144, {{"g_zap307", 1}}, false},
      {214, {{"g_zap402", 1}, {"g_root405", 0}}, false},
      {214, {{"g_zap402", 1}, {"g_root405", 1}}, true},
      {106, {{"g_root304", 1}}, true},  // a variable with one part
      {3, {{"g_flow_menu_3", 1}}, true},
      {3, {{"g_flow_menu_2", 1}}, false},
  };
  for (const Case& c : cases) {
    variables = c.set;
    EXPECT_EQ(flow->PartVisible(c.part), c.shown) << c.part;
  }
}

TEST_F(Flow, TheCurrentNodeComesFromFlowPageAndFlowNo) {
  struct Case {
    int page, number, part;
  };
  const Case cases[] = {{1, 1, 8},    {1, 11, 18},  {1, 20, 27}, {1, 21, 0},   {2, 1, 52},   {2, 10, 61},
                        {2, 11, 0},   {3, 2, 77},   {3, 6, 78},  {3, 9, 0},    {4, 1, 96},   {4, 29, 129},
                        {4, 30, 172}, {4, 32, 174}, {4, 33, 0},  {5, 21, 201}, {5, 24, 196}, {5, 25, 0},
                        {0, 1, 0},    {6, 1, 0},    {4, 0, 0},   {4, -1, 0}};
  for (const Case& c : cases) EXPECT_EQ(CFlow::NodePart(c.page, c.number), c.part) << c.page << "," << c.number;

  // On the chart: page 4, number 30 marks part 172 in look 2; its neighbour of the same variable is not.
  variables = {{"flow_page", 4}, {"flow_no", 30}, {"g_root301", 1}, {"g_zap301", 1}};
  Open();
  EXPECT_EQ(flow->Page(), 3);
  EXPECT_EQ(flow->LookOf(172), 2);
  EXPECT_EQ(flow->LookOf(168), 0);
  EXPECT_EQ(flow->LookOf(173), 0);
  EXPECT_EQ(flow->LookOf(8), -1) << "a part of another page";
}

TEST_F(Flow, TheTabOfTheShownPageIsLitAndAHiddenTabStillSwitchesPagesWithAFade) {
  variables = {{"flow_page", 1}, {"flow_no", 2}, {"g_flow_menu_1", 1}, {"g_root002", 1}, {"g_root101", 1}};
  Open();
  EXPECT_TRUE(Loaded("Flow_BGa.bmp"));
  EXPECT_TRUE(Loaded("Flow_prologue_line.bmp"));
  EXPECT_EQ(flow->LookOf(1), 1);
  EXPECT_EQ(flow->LookOf(2), -1) << "tab 2 is not drawn while g_flow_menu_2 is 0";
  EXPECT_EQ(flow->LookOf(9), 2);
  MoveTo(24 * 6 + 10, 10);
  Step();
  EXPECT_EQ(flow->SelectedPart(), 6);
  EXPECT_EQ(flow->LookOf(6), 1);
  flow->OnMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(flow->LookOf(6), 2) << "pressed";
  // Released away from it: nothing happens.
  MoveTo(500, 500);
  flow->OnMessage(nullptr, WM_LBUTTONUP, 0, 0);
  Step();
  ASSERT_EQ(flow->State(), COverlayScreen::kShown);

  ClickPart(2);
  EXPECT_TRUE(flow->Fading()) << "the page transition runs";
  SettleFade();
  EXPECT_EQ(flow->Page(), 1);
  EXPECT_TRUE(Loaded("Flow_BGb.bmp"));
  EXPECT_TRUE(Loaded("Flow_camp_line.bmp"));
  EXPECT_EQ(flow->LookOf(1), 0);
  EXPECT_EQ(flow->LookOf(52), 0);
  EXPECT_EQ(flow->LookOf(9), -1);
  // Clicking the shown page's tab changes nothing.
  ClickPart(2);
  EXPECT_FALSE(flow->Fading());
  EXPECT_EQ(flow->Page(), 1);
}

TEST_F(Flow, AFlowPageOutsideTheFivePagesLoadsNoPagePicturesAndDrawsNoNodes) {
  for (int32_t page : {0, 6, -3, 1000}) {
    SCOPED_TRACE(page);
    variables = {{"flow_page", page}, {"flow_no", 1}, {"g_root001", 1}, {"g_flow_menu_1", 1}};
    loaded.clear();
    MoveTo(500, 500);
    Open();
    EXPECT_FALSE(flow->PageValid());
    for (const char* name : {"Flow_BGa.bmp", "Flow_BGe.bmp", "Flow_prologue_line.bmp", "Flow_Survival02_line.bmp"})
      EXPECT_FALSE(Loaded(name)) << name;
    for (int part = 7; part <= CFlow::kParts; ++part) EXPECT_EQ(flow->LookOf(part), -1) << part;
    EXPECT_EQ(flow->LookOf(1), 0);
    Step();
    // A tab leads back to a real page.
    ClickPart(1);
    SettleFade();
    EXPECT_EQ(flow->Page(), 0);
    EXPECT_EQ(flow->LookOf(8), 0);
    flow->RequestClose();
    for (int i = 0; i < 40 && flow->State() != COverlayScreen::kClosed; ++i) Step();
    Step();
  }
  EXPECT_EQ(owner.resumed, 4);
}

TEST_F(Flow, EachLookIsDrawnThroughItsPicturesAlphaPlaneOnlyWhenThePictureHasOne) {
  // The background is a plain copy; the icon sheet lets the background through (alpha 0) and the button
  // sheet has no alpha plane at all, so its looks are copied as they are.
  pictures["Flow_BGa.bmp"] = Bmp(1024, 768, 0x00AA00, false);
  pictures["Flow_icon.bmp"] = Bmp(80, 20, 0xFF0000, true, 0);
  pictures["Flow_button.bmp"] = Bmp(80, 20, 0x0000FF, false);
  pictures["Flow_prologue_line.bmp"] = Bmp(1024, 768, 0xFFFFFF, true, 255);
  variables = {{"flow_page", 1}, {"flow_no", 1}, {"g_root001", 1}, {"g_flow_menu_1", 1}};
  Open();
  Step();
  EXPECT_EQ(PixelOfPart(8), 0x00AA00u) << "alpha 0 draws nothing";
  EXPECT_EQ(PixelOfPart(29), 0xFFFFFFu) << "the route line through its alpha";
  EXPECT_EQ(PixelOfPart(1), 0x0000FFu) << "a picture without alpha is copied";
  EXPECT_EQ(PixelOfPart(6), 0x0000FFu);
  EXPECT_EQ(PixelOfPart(2), 0x00AA00u) << "hidden tab";
  EXPECT_EQ(PixelOfPart(30), 0x00AA00u) << "line of a route not reached";
}

TEST_F(Flow, ClosingByItsPartResumesTheOwnerAndWritesTheOptionFileOnce) {
  variables = {{"flow_page", 1}};
  Open();
  EXPECT_EQ(flow->Open(&owner, &Owner::Back, true), 0) << "already open";
  ClickPart(CFlow::kClosePart);
  for (int i = 0; i < 40 && owner.resumed == 0; ++i) Step();
  EXPECT_EQ(owner.resumed, 1);
  EXPECT_EQ(option_writes, 1);
  EXPECT_EQ(flow->State(), COverlayScreen::kClosed);
  // The first-page flag opens on page 0 whatever flow_page says.
  variables = {{"flow_page", 3}};
  Open(true);
  EXPECT_EQ(flow->Page(), 0);
  // Leaving the game closes it without resuming anyone or writing the file here.
  flow->Close();
  EXPECT_EQ(owner.resumed, 1);
  EXPECT_EQ(option_writes, 1);
}

TEST_F(Flow, AMissingOrDamagedLayoutIsLoggedAndTheChartStillOpensAndCloses) {
  has_layout = false;
  variables = {{"flow_page", 1}, {"g_root001", 1}};
  Open();
  EXPECT_NE(EngineLog().GetLatest().find("system7-1.lib"), std::string::npos) << EngineLog().GetLatest();
  EXPECT_EQ(flow->State(), COverlayScreen::kShown);
  ClickPart(1);  // no part has a place: nothing is hit
  EXPECT_EQ(flow->SelectedPart(), 0);
  flow->OnMessage(nullptr, WM_RBUTTONUP, 0, 0);  // the right button still closes it
  for (int i = 0; i < 40 && owner.resumed == 0; ++i) Step();
  EXPECT_EQ(owner.resumed, 1);

  // A short line and a line of words among good ones: the damaged parts have no place, the others work.
  has_layout = true;
  layout = "flow,227\r\nheading\r\n" + PartLine(1) + "p,3,48,0\r\n" + "p,x,y,0,20,20,0,0,0,0,0,0,0,0\r\n";
  for (int p = 4; p <= 40; ++p) layout += PartLine(p);
  Open();
  EXPECT_NE(EngineLog().GetLatest().find("system7-1.lib"), std::string::npos) << EngineLog().GetLatest();
  EXPECT_EQ(flow->PartRecord(2).looks[0].width, 0);
  EXPECT_EQ(flow->PartRecord(41).looks[0].width, 0) << "past the end of the file";
  ClickPart(6);
  for (int i = 0; i < 40 && owner.resumed == 1; ++i) Step();
  EXPECT_EQ(owner.resumed, 2);
}

}  // namespace
