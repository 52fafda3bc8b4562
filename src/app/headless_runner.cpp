#include "app/headless_runner.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/game_app.h"
#include "platform/audio_device.h"
#include "platform/shell.h"
#include "platform/window.h"

using namespace platform;

namespace {

// One frame period of sound at 30 frames per second.
constexpr uint32_t kAudioFramesPerFrame = platform::kOutputRate / 30;

bool ParseInt(const std::string& s, int* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || v < -1000000 || v > 1000000) return false;
  *out = static_cast<int>(v);
  return true;
}

bool ParseButton(const std::string& s, int* button) {
  if (s.empty() || s == "left")
    *button = 0;
  else if (s == "right")
    *button = 1;
  else if (s == "middle")
    *button = 2;
  else
    return false;
  return true;
}

}  // namespace

bool LoadHeadlessOptions(int64_t frames, const std::string& input_file, const std::string& capture_dir,
                         HeadlessOptions* options, int* exit_code) {
  options->frames = frames;
  if (!input_file.empty()) {
    std::ifstream in(input_file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "ferrowind: cannot read %s\n", input_file.c_str());
      *exit_code = 1;
      return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    if (!ParseInputScript(text.str(), &options->steps, &error)) {
      std::fprintf(stderr, "ferrowind: %s: %s\n", input_file.c_str(), error.c_str());
      *exit_code = 2;
      return false;
    }
  }
  std::error_code ec;
  std::string capture = capture_dir.empty() ? "." : capture_dir;
  std::filesystem::create_directories(capture, ec);
  options->capture_dir = std::filesystem::absolute(capture, ec).string();
  return true;
}

bool ParseInputScript(const std::string& text, std::vector<InputStep>* steps, std::string* error) {
  steps->clear();
  std::istringstream in(text);
  std::string raw;
  int line_number = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(line_number) + ": " + why + ": " + raw;
    return false;
  };
  while (std::getline(in, raw)) {
    ++line_number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty() || w[0][0] == '#') continue;
    InputStep step;
    step.line = line_number;
    const std::string& verb = w[0];
    size_t n = w.size();
    if (verb == "wait") {
      step.kind = InputStep::Kind::Wait;
      if (n != 2 || !ParseInt(w[1], &step.a) || step.a < 0) return fail("expected: wait FRAMES");
    } else if (verb == "move" || verb == "click" || verb == "down" || verb == "up") {
      step.kind = verb == "move"    ? InputStep::Kind::Move
                  : verb == "click" ? InputStep::Kind::Click
                  : verb == "down"  ? InputStep::Kind::Down
                                    : InputStep::Kind::Up;
      size_t max_words = verb == "move" ? 3 : 4;
      if (n < 3 || n > max_words || !ParseInt(w[1], &step.a) || !ParseInt(w[2], &step.b))
        return fail("expected: " + verb + " X Y" + (verb == "move" ? "" : " [left|right|middle]"));
      if (!ParseButton(n == 4 ? w[3] : "", &step.button)) return fail("unknown button");
    } else if (verb == "key") {
      step.kind = InputStep::Kind::Key;
      if (n < 2 || n > 3) return fail("expected: key NAME [down|up]");
      step.key = VirtualKeyFromName(w[1]);
      if (step.key == 0) return fail("unknown key name");
      if (n == 3) {
        if (w[2] == "down")
          step.key_flags = 1;
        else if (w[2] == "up")
          step.key_flags = 2;
        else
          return fail("expected down or up");
      }
    } else if (verb == "wheel") {
      step.kind = InputStep::Kind::Wheel;
      if (n != 2 || (w[1] != "+1" && w[1] != "-1" && w[1] != "1")) return fail("expected: wheel +1|-1");
      step.a = w[1] == "-1" ? -1 : 1;
    } else if (verb == "shot") {
      step.kind = InputStep::Kind::Shot;
      if (n != 2 || w[1].find('/') != std::string::npos || w[1].size() < 5 ||
          w[1].compare(w[1].size() - 4, 4, ".png") != 0)
        return fail("expected: shot FILE.png (a bare file name)");
      step.file = w[1];
    } else if (verb == "answer") {
      step.kind = InputStep::Kind::Answer;
      if (n != 2) return fail("expected: answer yes|no|ok|cancel");
      if (w[1] == "yes")
        step.answer = IDYES;
      else if (w[1] == "no")
        step.answer = IDNO;
      else if (w[1] == "ok")
        step.answer = IDOK;
      else if (w[1] == "cancel")
        step.answer = IDCANCEL;
      else
        return fail("unknown answer");
    } else if (verb == "quit") {
      step.kind = InputStep::Kind::Quit;
      if (n != 1) return fail("expected: quit");
    } else {
      return fail("unknown step");
    }
    steps->push_back(step);
  }
  return true;
}

HeadlessRunner::HeadlessRunner(CGameApp* app, HeadlessOptions options) : app_(app), options_(std::move(options)) {}

bool HeadlessRunner::OnFrame(uint64_t frame) {
  if (options_.frames >= 0 && static_cast<int64_t>(frame) >= options_.frames) return false;
  // The sound of this frame: the refills that are due, then one frame period of mixing.
  if (auto* audio = dynamic_cast<platform::HeadlessAudioDevice*>(platform::GetAudioDevice())) {
    if (!audio_started_ && !options_.audio_out.empty()) audio->StartCapture();
    audio_started_ = true;
    audio->Advance(kAudioFramesPerFrame);
  }
  if (pending_release_.message != 0) {
    // The release of a click comes once its press has been handled, as a player's does: a press drops
    // the releases still queued behind it.
    if (PendingMessageCount() > 0) return true;
    PostMessage(app_->Window().Handle(), pending_release_.message, 0, pending_release_.at);
    pending_release_ = {};
  }
  if (waiting_ > 0) {
    --waiting_;
    return true;
  }
  while (next_ < options_.steps.size()) {
    const InputStep& step = options_.steps[next_++];
    if (step.kind == InputStep::Kind::Wait) {
      waiting_ = step.a;
      if (waiting_ > 0) {
        --waiting_;
        return true;
      }
      continue;
    }
    if (pending_release_.message != 0 && step.kind != InputStep::Kind::Shot) {
      // Input after a click waits for the frame in which its release arrives.
      --next_;
      return true;
    }
    Execute(step);
  }
  // Out of steps: without a frame count the run ends once the queued input has been handled.
  return options_.frames >= 0 || PendingMessageCount() > 0 || pending_release_.message != 0;
}

void HeadlessRunner::FinishAudio() {
  if (options_.audio_out.empty()) return;
  auto* audio = dynamic_cast<platform::HeadlessAudioDevice*>(platform::GetAudioDevice());
  std::vector<int16_t> none;
  if (!platform::WriteWaveFile(options_.audio_out, audio ? audio->Captured() : none)) {
    std::fprintf(stderr, "ferrowind: cannot write %s\n", options_.audio_out.c_str());
    ok_ = false;
  }
}

void HeadlessRunner::Execute(const InputStep& step) {
  WindowHandle w = app_->Window().Handle();
  static constexpr uint32_t kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static constexpr uint32_t kButtonFlag[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
  auto move = [&](int x, int y) {
    pointer_x_ = x;
    pointer_y_ = y;
    PostMessage(w, WM_MOUSEMOVE, 0, MakeLParam(x, y));
  };
  switch (step.kind) {
    case InputStep::Kind::Move: move(step.a, step.b); break;
    case InputStep::Kind::Click:
    case InputStep::Kind::Down:
    case InputStep::Kind::Up: {
      move(step.a, step.b);
      LPARAM at = MakeLParam(step.a, step.b);
      if (step.kind != InputStep::Kind::Up) PostMessage(w, kDown[step.button], kButtonFlag[step.button], at);
      if (step.kind == InputStep::Kind::Click) {
        pending_release_ = {kDown[step.button] + 1, at};
      } else if (step.kind == InputStep::Kind::Up) {
        PostMessage(w, kDown[step.button] + 1, 0, at);
      }
      break;
    }
    case InputStep::Kind::Key:
      if (step.key_flags & 1) PostMessage(w, WM_KEYDOWN, step.key, 1);
      if (step.key_flags & 2) PostMessage(w, WM_KEYUP, step.key, static_cast<LPARAM>(0xC0000001u));
      break;
    case InputStep::Kind::Wheel: {
      int wx = 0, wy = 0;
      GetWindowPosition(w, &wx, &wy);
      PostMessage(w, WM_MOUSEWHEEL, MakeWParam(0, step.a * WHEEL_DELTA), MakeLParam(wx + pointer_x_, wy + pointer_y_));
      break;
    }
    case InputStep::Kind::Shot: Shot(step.file); break;
    case InputStep::Kind::Answer: QueueMessageBoxAnswer(step.answer); break;
    case InputStep::Kind::Quit: PostMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case InputStep::Kind::Wait: break;
  }
}

void HeadlessRunner::Shot(const std::string& file) {
  platform::Presenter& p = app_->Display().Presenter();
  std::string path = options_.capture_dir.empty() ? file : options_.capture_dir + "/" + file;
  std::vector<uint32_t> seen = p.VisibleFrame();
  if (!WritePng(path, seen.data(), p.VisibleWidth(), p.Height())) {
    std::fprintf(stderr, "ferrowind: cannot write %s\n", path.c_str());
    ok_ = false;
  }
}

bool WritePng(const std::string& utf8_path, const uint32_t* pixels, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  std::FILE* f = std::fopen(utf8_path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      const uint32_t* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
      for (int x = 0; x < width; ++x) {
        row[static_cast<size_t>(x) * 3 + 0] = static_cast<uint8_t>(src[x] >> 16);
        row[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(src[x] >> 8);
        row[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(src[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) ok = false;
  return ok;
}
