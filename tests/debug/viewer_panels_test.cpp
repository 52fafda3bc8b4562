// The three viewer panels drawn in ImGui frames without a window: each draws, refreshes when it is shown
// and carries its task name.

#include <gtest/gtest.h>
#include <imgui.h>

#include "core/task.h"
#include "debug/sound_viewer.h"
#include "debug/surface_viewer.h"
#include "debug/task_viewer.h"
#include "presentation/scene.h"
#include "support/fresh_process.h"

namespace {

class ViewerPanels : public testing_support::FreshProcess {
 protected:
  void SetUp() override {
    FreshProcess::SetUp();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800, 600);
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  }
  void TearDown() override {
    ImGui::DestroyContext();
    FreshProcess::TearDown();
  }
  // One frame with the visible panels drawn in their windows.
  static void Frame(std::initializer_list<debug::DebugPanel*> panels) {
    ImGui::NewFrame();
    for (debug::DebugPanel* panel : panels) {
      if (!panel->Visible()) continue;
      ImGui::Begin(panel->Title());
      panel->Draw();
      ImGui::End();
    }
    ImGui::Render();
  }
};

TEST_F(ViewerPanels, DrawAndRefreshWhenShown) {
  CTaskList tasks;
  presentation::CScene scene;
  scene.Create(4);
  debug::SurfaceSources sources;
  sources.scene = &scene;
  debug::SurfaceViewer surfaces(sources);
  debug::SoundViewer sounds(nullptr, nullptr, &tasks);
  debug::TaskViewer task_viewer(&tasks, nullptr);
  EXPECT_EQ(surfaces.Name(), "CViewerSurf::【サーフェイスビュア】");
  EXPECT_EQ(sounds.Name(), "CViewerSound::【サウンドビュア】");
  EXPECT_EQ(task_viewer.Name(), "CViewerTask::【タスクビュア】");
  EXPECT_FALSE(surfaces.Visible() || sounds.Visible() || task_viewer.Visible());

  task_viewer.Show(true);
  surfaces.Show(true);
  sounds.Show(true);
  Frame({&surfaces, &sounds, &task_viewer});
  ASSERT_EQ(task_viewer.Model().Lines().size(), 3u);  // heading, head and tail: refreshed on showing

  // A task started while the viewer is open shows only after the next showing (real-time is off).
  CTask late("Late");
  tasks.Insert(&late, 5);
  surfaces.Model().SetPart(debug::SurfaceViewerModel::Part::kEffect);
  Frame({&surfaces, &sounds, &task_viewer});
  EXPECT_EQ(task_viewer.Model().Lines().size(), 3u);
  task_viewer.Show(false);
  surfaces.Show(false);
  Frame({&surfaces, &sounds, &task_viewer});
  task_viewer.Show(true);
  surfaces.Show(true);
  Frame({&surfaces, &sounds, &task_viewer});
  EXPECT_EQ(task_viewer.Model().Lines().size(), 4u);
  EXPECT_EQ(surfaces.Model().GetPart(), debug::SurfaceViewerModel::Part::kMain);
  tasks.Unlink(&late);
}

}  // namespace
