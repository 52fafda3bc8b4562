// The whole frame of the game main task on one core: its update phase (the interpreter, waits, input) and
// its draw phase (the scene, the overlays, the message windows typing).
//
//   BM_StoryFrameTypical: a story page: a background and two characters, one window typing a long page;
//                         a click turns the page whenever it is complete, so typing never stops.
// The aim is a frame within 2 ms; its reference, BM_StoryFrameTypical_Ref, spins for exactly that budget,
// so the ratio is the share of the budget the frame takes (below 1 meets the aim).
//
//   BM_SkipThroughput: the sample story played headless in the skip mode's fastest form (no frame pacing,
//                      every wait cut short) through the whole application; the counter pages_per_second is
//                      the project's skip-throughput figure.

#include <benchmark/benchmark.h>

#include <time.h>

#include <random>
#include <string>

#include "app/game_app.h"
#include "core/receiver.h"
#include "core/task.h"
#include "graphics/draw.h"
#include "graphics/pixel_format.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "platform/window.h"
#include "script/script_files.h"
#include "script/variables.h"
#include "story/command_codes.h"
#include "story/game_main.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

double Seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class NoScreens final : public CStoryScreens {
 public:
  bool OpenScreen(StoryScreen, CGameTask*) override { return false; }
  void CloseStoryScreens() override {}
  bool IsYesNoOpen() const override { return false; }
  bool AskYesNo(int) override { return false; }
  int YesNoAnswer() const override { return 0; }
  int HitTestAtMouse() const override { return -1; }
  bool IsButtonGroupVisible(int) const override { return true; }
  void ShowButtonGroup(int, bool) override {}
  void ShowSystemButtons(bool) override {}
  void ShowSceneTitle(std::string_view, std::string_view) override {}
  void ShowModes(bool, bool) override {}
};

void Paint(CDirectDrawSurface* s, int width, int height, uint32_t seed, bool soft_edge) {
  std::mt19937 rng(seed);
  s->Create(width, height);
  for (int y = 0; y < height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(s->PixelRow(y));
    uint8_t* alpha = s->AlphaRow(y);
    for (int x = 0; x < width; ++x) {
      row[x] = rng() & 0xFFFFFF;
      int edge = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
      alpha[x] = soft_edge ? static_cast<uint8_t>(std::min(255, edge * 32)) : 255;
    }
  }
  if (soft_edge) s->SetHasAlpha(1);
}

// A game main task with a scene and one window, playing a page that it turns as soon as it is typed.
struct StoryPage {
  StoryPage() {
    graphics::SetDisplayFormat(graphics::kFormat8888);
    platform::SetClock(&clock);
    CGameTask::Bind(&tasks, &receivers);
    display.Secondary().Create(kWidth, kHeight);
    std::string page = "[p]\r\n<WinClear>\r\n【あかね】\r\n";
    for (int i = 0; i < 3; ++i)
      page += "坂の上から見える海は、冬の光をうけて静かに揺れていた。白い息が風にほどけていく。\r\n";
    page += "<KW>\r\n<Jump p>\r\n";
    files.Add(script::kScriptSlot, "main.txt", platform::Utf8ToSjis(page));
    game = std::make_unique<CGameMain>(CGameMain::Services{tasks, display, variables, files, screens});
    game->PrepareAtStartup();
    game->StartGame("");
    presentation::CScene& scene = game->Scene();
    Paint(&scene.MutableSlot(0)->surface->main, kWidth, kHeight, 1, false);
    scene.MutableSlot(0)->visible = 1;
    for (int i = 1; i <= 2; ++i) {
      presentation::ImageSlot* s = scene.MutableSlot(i);
      Paint(&s->surface->main, 400, 600, static_cast<uint32_t>(i + 1), true);
      s->visible = 1;
      s->x = 100 + (i - 1) * 420;
      s->y = 168;
    }
    scene.BeginUpdate();
    scene.SetAnimating(false);
  }
  ~StoryPage() {
    game.reset();
    CGameTask::Bind(nullptr, nullptr);
    platform::SetClock(nullptr);
  }
  void Frame() {
    game->Frame();
    game->Draw();
    clock.Advance(33);
    if (game->Interpreter().KeyWaiting() && game->Messages().AllShown()) game->PerformCommand(kCmdDecide);
  }

  platform::ManualClock clock{0, false};
  CTaskList tasks;
  CReceiverList receivers;
  CDraw display;
  script::VariableTable variables;
  script::MemoryFiles files;
  NoScreens screens;
  std::unique_ptr<CGameMain> game;
};

void BM_StoryFrameTypical(benchmark::State& state) {
  StoryPage page;
  for (int i = 0; i < 5; ++i) page.Frame();
  for (auto _ : state) {
    page.Frame();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_StoryFrameTypical)->Unit(benchmark::kMillisecond);

// The frame budget itself: a spin of `budget` microseconds.
void SpinBudget(benchmark::State& state, int budget_us) {
  for (auto _ : state) {
    double end = Seconds() + budget_us * 1e-6;
    while (Seconds() < end) {}
  }
}
void BM_StoryFrameTypical_Ref(benchmark::State& state) { SpinBudget(state, 2000); }
BENCHMARK(BM_StoryFrameTypical_Ref)->Unit(benchmark::kMillisecond);

#ifdef FERRO_SAMPLE_GAME
void BM_SkipThroughput(benchmark::State& state) {
  platform::InitBackend(platform::Backend::Headless);
  platform::ManualClock clock(0, true);
  platform::SetClock(&clock);
  int64_t pages = 0, frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    CGameApp app;
    app.SetDataFolder(FERRO_SAMPLE_GAME "/");
    app.Files().SetupPaths(CGameFiles::kFolderLayout);
    SetStartupParameters("Ferrowind", "FERRO_BENCH_CLASS");
    constexpr int64_t kPages = 200;
    int64_t run_pages = 0;
    double start = Seconds();
    app.SetFrameHook([&](uint64_t frame) {
      CGameMain& game = app.GameMain();
      if (frame == 1) {
        game.Settings().SetInt(CSettingsBlock::kSkipRequest, 1);
        game.Settings().SetInt(CSettingsBlock::kEffectSkip, 1);
      }
      if (game.Interpreter().KeyWaiting()) ++run_pages;
      return run_pages < kPages && frame < 200000;
    });
    app.Run(kWidth, kHeight, CZEKApp::DDSCAPS_SYSTEMMEMORY, 0, 1, 1280, 768);
    seconds += Seconds() - start;
    pages += run_pages;
    frames += static_cast<int64_t>(app.FrameCount());
  }
  state.counters["pages_per_second"] = seconds > 0 ? pages / seconds : 0;
  state.counters["frames_per_page"] = pages > 0 ? static_cast<double>(frames) / pages : 0;
  platform::SetClock(nullptr);
  platform::ShutdownBackend();
}
BENCHMARK(BM_SkipThroughput)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace
