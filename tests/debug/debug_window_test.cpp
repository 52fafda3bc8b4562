// The debug window on the headless backend: the software rasteriser draws ImGui's triangles with their
// colours, textures and clip rectangles; the window exists only while a panel is shown, and a hidden one is
// not in the task list and draws nothing.

#include "debug/debug_window.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "core/task.h"
#include "platform/debug_window.h"

namespace {

uint32_t At(const platform::DebugPicture& p, int x, int y) {
  return p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)] & 0xFFFFFF;
}

TEST(DebugRaster, SolidTexturedAndClippedTrianglesOfATinyDrawList) {
  std::unique_ptr<platform::DebugWindow> window = platform::NewHeadlessDebugWindow();
  std::string error;
  ASSERT_TRUE(window->Open("t", 0, 0, 64, 48, &error)) << error;
  // A 2 x 2 texture: red, green / blue, white, opaque.
  const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  platform::DebugTexture* texture = window->UploadTexture(nullptr, texels, 2, 2);
  ASSERT_NE(texture, nullptr);
  window->BeginFrame();
  ImDrawList* list = ImGui::GetBackgroundDrawList();
  // An opaque rectangle, one half transparent over it (two triangles sharing a diagonal: blended once),
  // a rectangle cut by its clip rectangle, and the texture stretched over 8 x 8 pixels.
  list->AddRectFilled(ImVec2(2, 2), ImVec2(12, 12), IM_COL32(200, 100, 50, 255));
  list->AddRectFilled(ImVec2(2, 2), ImVec2(12, 12), IM_COL32(0, 0, 0, 128));
  list->PushClipRect(ImVec2(20, 0), ImVec2(25, 48));
  list->AddRectFilled(ImVec2(16, 2), ImVec2(30, 12), IM_COL32(255, 255, 255, 255));
  list->PopClipRect();
  list->AddImage(window->ImageId(texture), ImVec2(40, 20), ImVec2(48, 28));
  window->EndFrame();
  platform::DebugPicture picture;
  ASSERT_TRUE(window->Capture(&picture));
  ASSERT_EQ(picture.width, 64);
  ASSERT_EQ(picture.height, 48);
  const uint32_t background = At(picture, 0, 0);
  // 200 * 127/255 + 0.5 ... each channel blended with alpha 128/255 over the opaque colour.
  auto half = [](int c) { return static_cast<uint32_t>(c * (1.0f - 128.0f / 255.0f) + 0.5f); };
  const uint32_t blended = half(200) << 16 | half(100) << 8 | half(50);
  for (int y = 2; y < 12; ++y)
    for (int x = 2; x < 12; ++x) ASSERT_EQ(At(picture, x, y), blended) << x << "," << y;
  EXPECT_EQ(At(picture, 1, 5), background);
  EXPECT_EQ(At(picture, 12, 5), background);
  // The clip rectangle keeps x 20..24 only.
  EXPECT_EQ(At(picture, 19, 5), background);
  EXPECT_EQ(At(picture, 20, 5), 0xFFFFFFu);
  EXPECT_EQ(At(picture, 24, 5), 0xFFFFFFu);
  EXPECT_EQ(At(picture, 25, 5), background);
  // Each texel covers a 4 x 4 quarter of the image.
  EXPECT_EQ(At(picture, 41, 21), 0xFF0000u);
  EXPECT_EQ(At(picture, 46, 21), 0x00FF00u);
  EXPECT_EQ(At(picture, 41, 26), 0x0000FFu);
  EXPECT_EQ(At(picture, 46, 26), 0xFFFFFFu);
  EXPECT_EQ(At(picture, 48, 26), background);
  window->Close();
  EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

class Panel : public debug::DebugPanel {
 public:
  const char* Title() const override { return "Panel###p"; }
  void Draw() override {
    ++draws;
    ImGui::TextUnformatted(u8"パネル");
  }
  int draws = 0;
};

TEST(DebugWindow, ExistsOnlyWhileAPanelIsShown) {
  CTaskList tasks;
  debug::DebugWindow::Host host;
  host.tasks = &tasks;
  host.make_window = [] { return platform::NewHeadlessDebugWindow(); };
  debug::DebugWindow window(host);
  Panel a, b;
  window.AddPanel(&a, 40162);
  window.AddPanel(&b);
  window.SetShortName(&b, "second");
  EXPECT_EQ(window.PanelOfCommand(40162), &a);
  EXPECT_EQ(window.FindPanel("SECOND"), &b);
  EXPECT_EQ(window.FindPanel("Panel"), &a) << "the title up to ###";

  // Hidden: no window, no task, no frame.
  EXPECT_FALSE(window.IsOpen());
  EXPECT_FALSE(tasks.Contains(&window));
  for (int i = 0; i < 3; ++i) {
    tasks.RunAll(0);
    tasks.RunAll(1);
  }
  EXPECT_EQ(window.DrawnFrames(), 0u);
  EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);

  ASSERT_TRUE(window.ToggleCommand(40162));
  EXPECT_TRUE(window.IsOpen());
  EXPECT_TRUE(tasks.Contains(&window));
  tasks.RunAll(0);
  tasks.RunAll(1);
  EXPECT_EQ(window.DrawnFrames(), 1u);
  EXPECT_EQ(a.draws, 1);
  EXPECT_EQ(b.draws, 0);
  platform::DebugPicture picture;
  ASSERT_TRUE(window.Capture(&picture));
  EXPECT_EQ(picture.width, debug::DebugWindow::kWidth);

  window.ShowPanel(&b, true);
  window.ToggleCommand(40162);
  EXPECT_TRUE(window.IsOpen()) << "one panel is still shown";
  tasks.RunAll(1);
  EXPECT_EQ(a.draws, 1);
  EXPECT_EQ(b.draws, 1);
  window.ShowPanel(&b, false);
  EXPECT_FALSE(window.IsOpen());
  EXPECT_FALSE(tasks.Contains(&window));
  tasks.Sweep();
  tasks.RunAll(1);
  EXPECT_EQ(window.DrawnFrames(), 2u);
  EXPECT_FALSE(window.Capture(&picture));
  EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

}  // namespace
