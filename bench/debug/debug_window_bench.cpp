// What the debug window costs one pass of the task list (the update and draw phases of a frame).
//
//   BM_FramePassDebugHidden:        the debug window exists with its panels registered, all hidden.
//   BM_FramePassScriptViewerShown:  the script viewer of a 3000-line script is shown (one ImGui frame per
//                                   pass on the headless window; its picture is not rasterised).
// Both references (_Ref) run the same pass without any debug window: the first ratio is the cost of a
// hidden window (1 = nothing), the second what an open viewer adds to the frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/task.h"
#include "debug/debug_window.h"
#include "debug/script_viewer.h"
#include "platform/debug_window.h"

namespace {

// A task that does a little work in both phases, as the game's tasks do.
class Busy : public CTask {
 public:
  Busy() : CTask("Busy") {
    SetHandler(0, &Busy::Update);
    SetHandler(1, &Busy::Draw);
  }
  void Update() {
    for (int i = 0; i < 200; ++i) state_ = state_ * 1664525u + 1013904223u;
    benchmark::DoNotOptimize(state_);
  }
  void Draw() { Update(); }

 private:
  uint32_t state_ = 1;
};

struct Frame {
  CTaskList tasks;
  std::vector<std::unique_ptr<Busy>> busy;
  Frame() {
    for (int i = 0; i < 10; ++i) {
      busy.push_back(std::make_unique<Busy>());
      tasks.Insert(busy.back().get(), 0x80000000u + static_cast<uint32_t>(i));
    }
  }
  void Pass() {
    tasks.BeginFrame();
    tasks.RunAll(0);
    tasks.RunAll(1);
    tasks.EndFrame();
  }
};

std::string Script() {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "<Mov count," + std::to_string(i) + ">今日は晴れ。<KW>\r\n";
  return text;
}

struct WithWindow {
  Frame frame;
  debug::CViewerScript viewer{debug::CViewerScript::Host{}};
  std::unique_ptr<debug::DebugWindow> window;
  explicit WithWindow(bool shown) {
    debug::DebugWindow::Host host;
    host.tasks = &frame.tasks;
    host.make_window = [] { return platform::NewHeadlessDebugWindow(); };
    window = std::make_unique<debug::DebugWindow>(host);
    window->AddPanel(&viewer, 40162);
    std::string text = Script();
    viewer.ShowScript(text.data(), text.size(), "main.txt");
    if (shown) window->ShowPanel(&viewer, true);
  }
};

void BM_FramePassDebugHidden(benchmark::State& state) {
  WithWindow w(false);
  for (auto _ : state) w.frame.Pass();
}
BENCHMARK(BM_FramePassDebugHidden);

void BM_FramePassDebugHidden_Ref(benchmark::State& state) {
  Frame frame;
  for (auto _ : state) frame.Pass();
}
BENCHMARK(BM_FramePassDebugHidden_Ref);

void BM_FramePassScriptViewerShown(benchmark::State& state) {
  WithWindow w(true);
  uint32_t position = 0;
  for (auto _ : state) {
    w.viewer.ShowLine(position += 37);  // the story moves on
    w.frame.Pass();
  }
}
BENCHMARK(BM_FramePassScriptViewerShown)->Unit(benchmark::kMicrosecond);

void BM_FramePassScriptViewerShown_Ref(benchmark::State& state) {
  Frame frame;
  for (auto _ : state) frame.Pass();
}
BENCHMARK(BM_FramePassScriptViewerShown_Ref)->Unit(benchmark::kMicrosecond);

}  // namespace
