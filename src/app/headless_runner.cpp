/*
 * Plays a script of input steps against the running game, one pass of the frame loop at a time,
 * and saves or checks the pictures the game shows. LoadHeadlessOptions reads the whole script
 * first through ParseInputScript, so a malformed line makes loading fail before a step is played.
 * OnFrame then paces the steps and returns false to end the run, while Execute carries out each
 * one. Input goes into the window's message queue and is handled later, whereas picture steps read
 * the visible frame at once. A failure clears ok_, and a failed expectation also sets failed_,
 * which stops the run. FinishAudio saves the sound captured during the passes, so it belongs after
 * the last one.
 */
#include "app/headless_runner.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/game_app.h"
#include "platform/audio_device.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "resources/dib.h"
#include "resources/png_writer.h"

using namespace platform;

namespace {

// One frame period of sound at 30 frames per second.
constexpr uint32_t kAudioFramesPerFrame = platform::kOutputRate / 30;

// Takes a whole decimal word between -1000000 and 1000000 and leaves *out alone otherwise. Numbers
// too long for strtol come back as its extreme values, which the range check refuses wherever long
// is at least 32 bits wide.
bool ParseInt(const std::string& s, int* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || v < -1000000 || v > 1000000) return false;
  *out = static_cast<int>(v);
  return true;
}

// "#RRGGBB".
bool ParseColour(const std::string& s, uint32_t* colour) {
  if (s.size() != 7 || s[0] != '#') return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(s.c_str() + 1, &end, 16);
  // strtoul would also take a sign, so the first character after '#' has to be a hex digit:
  // "#-00001" is refused here although strtoul reads it to the end.
  if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(s[1]))) return false;
  *colour = static_cast<uint32_t>(v);
  return true;
}

// The mask drops the top byte so that the text is exactly '#' and six digits, which with the
// terminator fills the eight bytes of the buffer.
std::string ColourText(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFFu);
  return text;
}

// An empty word means the left button, because the parser passes "" when the step names none.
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

// On failure *exit_code tells the two causes apart: 1 when the script cannot be read, 2 when a
// line of it cannot be parsed. On success *exit_code is left as it was.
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
  // The error codes select the overloads that do not throw and are not looked at. A capture folder
  // that could not be created shows up later, when writing a picture into it fails.
  std::error_code ec;
  if (!input_file.empty())
    options->script_dir = std::filesystem::absolute(std::filesystem::path(input_file), ec).parent_path().string();
  std::string capture = capture_dir.empty() ? "." : capture_dir;
  std::filesystem::create_directories(capture, ec);
  // Made absolute so that pictures still go to the same folder if the working directory changes
  // during the run; script_dir above is made absolute likewise.
  options->capture_dir = std::filesystem::absolute(capture, ec).string();
  return true;
}

// Stops at the first bad line, with the steps of the lines before it still in *steps, so the
// result counts only when this returns true. A text with nothing but blank lines and comments is
// valid and gives no steps.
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
    // The word split below already treats a carriage return as white space; removing it here keeps
    // it out of the error message, which quotes the raw line.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // Only a '#' that begins the first word makes a comment. Later in a line it is an ordinary
    // word, which the colour of expect relies on, so a remark after a step counts as extra words.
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
      // A move has no button, so a fourth word is refused by the word count; the ParseButton call
      // below then sees "" and leaves the button at left.
      size_t max_words = verb == "move" ? 3 : 4;
      if (n < 3 || n > max_words || !ParseInt(w[1], &step.a) || !ParseInt(w[2], &step.b))
        return fail("expected: " + verb + " X Y" + (verb == "move" ? "" : " [left|right|middle]"));
      if (!ParseButton(n == 4 ? w[3] : "", &step.button)) return fail("unknown button");
    } else if (verb == "key") {
      step.kind = InputStep::Kind::Key;
      if (n < 2 || n > 3) return fail("expected: key NAME [down|up]");
      step.key = VirtualKeyFromName(w[1]);
      // Key names are resolved while parsing, with 0 standing for an unknown name, so a misspelt
      // key is reported with its line instead of posting a key message for nothing.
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
      // The length test must come before compare: on a word shorter than four characters, size() -
      // 4 would wrap round and compare would throw. Five characters is the shortest name with
      // something before the extension, as in "a.png". The match is case-sensitive, so "a.PNG" is
      // refused.
      if (n != 2 || w[1].find('/') != std::string::npos || w[1].size() < 5 ||
          w[1].compare(w[1].size() - 4, 4, ".png") != 0)
        return fail("expected: shot FILE.png (a bare file name)");
      step.file = w[1];
    } else if (verb == "shot-debug") {
      step.kind = InputStep::Kind::ShotDebug;
      if (n != 2 || w[1].find('/') != std::string::npos || w[1].size() < 5 ||
          w[1].compare(w[1].size() - 4, 4, ".png") != 0)
        return fail("expected: shot-debug FILE.png (a bare file name)");
      step.file = w[1];
    } else if (verb == "debug-click") {
      step.kind = InputStep::Kind::DebugClick;
      if (n != 3 || !ParseInt(w[1], &step.a) || !ParseInt(w[2], &step.b)) return fail("expected: debug-click X Y");
    } else if (verb == "debug") {
      step.kind = InputStep::Kind::Debug;
      if (n < 2 || n > 3) return fail("expected: debug PANEL [on|off]");
      // The panel name is only stored here; Debug looks it up when the step runs, so an unknown
      // panel is reported then and not as a parse error.
      step.file = w[1];
      if (n == 3) {
        if (w[2] == "on")
          step.key_flags = 1;
        else if (w[2] == "off")
          step.key_flags = 2;
        else
          return fail("expected on or off");
      }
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
    } else if (verb == "expect") {
      step.kind = InputStep::Kind::Expect;
      const char* usage = "expected: expect X Y W H #RRGGBB TOLERANCE";
      if (n != 7 || !ParseInt(w[1], &step.a) || !ParseInt(w[2], &step.b) || !ParseInt(w[3], &step.width) ||
          !ParseInt(w[4], &step.height) || !ParseColour(w[5], &step.colour) || !ParseInt(w[6], &step.tolerance))
        return fail(usage);
      // An empty rectangle would make Expect divide by a pixel count of zero.
      if (step.width <= 0 || step.height <= 0) return fail("the rectangle of expect is empty");
      if (step.tolerance < 0 || step.tolerance > 255) return fail("the tolerance of expect is 0..255");
    } else if (verb == "expect-shot") {
      step.kind = InputStep::Kind::ExpectShot;
      // Unlike shot, a path with slashes is accepted, because the reference picture is read
      // relative to the script's folder and not written to the capture folder.
      if (n != 2 || w[1].size() < 5 || w[1].compare(w[1].size() - 4, 4, ".png") != 0)
        return fail("expected: expect-shot FILE.png");
      step.file = w[1];
    } else if (verb == "copy") {
      step.kind = InputStep::Kind::Copy;
      if (n != 3) return fail("expected: copy FROM TO");
      step.file = w[1];
      step.target = w[2];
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

// Called at the top of a pass with the number of frames already run; false ends the loop. The
// order inside matters: sound first, then the release owed by a click, then a running wait, and
// only then new steps.
bool HeadlessRunner::OnFrame(uint64_t frame) {
  // With a limit of 2, the passes for frames 0 and 1 go on and the one for frame 2 ends the run,
  // so exactly two frames are run. A negative limit means none.
  if (options_.frames >= 0 && static_cast<int64_t>(frame) >= options_.frames) return false;
  // The sound of this frame: the refills that are due, then one frame period of mixing.
  if (auto* audio = dynamic_cast<platform::HeadlessAudioDevice*>(platform::GetAudioDevice())) {
    // Capture has to start before the first Advance, or the sound of the first frame would be
    // lacking from the recording.
    if (!audio_started_ && !options_.audio_out.empty()) audio->StartCapture();
    audio_started_ = true;
    audio->Advance(kAudioFramesPerFrame);
  }
  if (pending_release_.message != 0) {
    // The release of a click comes once its press has been handled, as a player's does: a press drops
    // the releases still queued behind it.
    if (PendingMessageCount() > 0) return true;
    // The release goes to the position of the click, kept in pending_release_, even if the pointer
    // has been moved since. Clearing the record afterwards lets the steps held back behind the
    // click run in this same pass.
    PostMessage(app_->Window().Handle(), pending_release_.message, 0, pending_release_.at);
    pending_release_ = {};
  }
  if (waiting_ > 0) {
    --waiting_;
    return true;
  }
  // Steps run one after another in the same pass until a wait, a step held back by a click or a
  // failed expectation returns. Two moves in a row are therefore both posted before the game
  // handles either.
  while (next_ < options_.steps.size()) {
    const InputStep& step = options_.steps[next_++];
    if (step.kind == InputStep::Kind::Wait) {
      waiting_ = step.a;
      // The current pass counts as the first of the wait. For "wait 3", waiting_ becomes 2 here
      // and the next two passes use it up, so the following step runs three passes after this one.
      // "wait 0" falls through to the next step at once.
      if (waiting_ > 0) {
        --waiting_;
        return true;
      }
      continue;
    }
    if (pending_release_.message != 0 && step.kind != InputStep::Kind::Shot &&
        step.kind != InputStep::Kind::ShotDebug) {
      // Input after a click waits for the frame in which its release arrives.
      --next_;
      return true;
    }
    Execute(step);
    if (failed_) return false;
  }
  // Out of steps: without a frame count the run ends once the queued input has been handled.
  return options_.frames >= 0 || PendingMessageCount() > 0 || pending_release_.message != 0;
}

// Does nothing unless an output file was asked for. When the audio device is not the headless one
// there is no recording, and a wave file without samples is written instead.
void HeadlessRunner::FinishAudio() {
  if (options_.audio_out.empty()) return;
  auto* audio = dynamic_cast<platform::HeadlessAudioDevice*>(platform::GetAudioDevice());
  std::vector<int16_t> none;
  if (!platform::WriteWaveFile(options_.audio_out, audio ? audio->Captured() : none)) {
    std::fprintf(stderr, "ferrowind: cannot write %s\n", options_.audio_out.c_str());
    ok_ = false;
  }
}

// A failed expectation sets failed_, which makes OnFrame end the run. Other steps that fail, such
// as a shot or a copy, only clear ok_ and the script goes on.
void HeadlessRunner::Execute(const InputStep& step) {
  WindowHandle w = app_->Window().Handle();
  static constexpr uint32_t kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static constexpr uint32_t kButtonFlag[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
  // Remembers the position as well as posting it, since a wheel step carries no coordinates of its
  // own and uses the last one given here.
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
      // The pointer is moved to the spot first, as with a real mouse, so the game learns of the
      // new position before the button message arrives.
      move(step.a, step.b);
      LPARAM at = MakeLParam(step.a, step.b);
      if (step.kind != InputStep::Kind::Up) PostMessage(w, kDown[step.button], kButtonFlag[step.button], at);
      if (step.kind == InputStep::Kind::Click) {
        // The release is only noted here and posted by OnFrame in a later pass. The sum works
        // because each button's "up" message number is one above its "down" number.
        pending_release_ = {kDown[step.button] + 1, at};
      } else if (step.kind == InputStep::Kind::Up) {
        PostMessage(w, kDown[step.button] + 1, 0, at);
      }
      break;
    }
    case InputStep::Kind::Key:
      // Down is posted before up, so a step with both flags set is a full key press within one
      // pass.
      if (step.key_flags & 1) PostMessage(w, WM_KEYDOWN, step.key, 1);
      if (step.key_flags & 2) PostMessage(w, WM_KEYUP, step.key, static_cast<LPARAM>(0xC0000001u));
      break;
    case InputStep::Kind::Wheel: {
      int wx = 0, wy = 0;
      GetWindowPosition(w, &wx, &wy);
      // Wheel messages carry screen coordinates while the other mouse messages carry window ones,
      // hence the added window position: with the window at (100, 50) and the pointer at (10, 20),
      // the message says (110, 70).
      PostMessage(w, WM_MOUSEWHEEL, MakeWParam(0, step.a * WHEEL_DELTA), MakeLParam(wx + pointer_x_, wy + pointer_y_));
      break;
    }
    case InputStep::Kind::Shot: Shot(step.file); break;
    case InputStep::Kind::ShotDebug: ShotDebug(step.file); break;
    case InputStep::Kind::Debug: Debug(step); break;
    case InputStep::Kind::DebugClick: DebugClick(step); break;
    case InputStep::Kind::Answer: QueueMessageBoxAnswer(step.answer); break;
    // Asks the window to close the way its close box does and does not end the run itself; steps
    // after it are still carried out while the loop lasts.
    case InputStep::Kind::Quit: PostMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case InputStep::Kind::Expect:
      if (!Expect(step)) failed_ = true;
      break;
    case InputStep::Kind::ExpectShot:
      if (!ExpectShot(step)) failed_ = true;
      break;
    case InputStep::Kind::Copy: Copy(step); break;
    case InputStep::Kind::Wait: break;
  }
}

void HeadlessRunner::Copy(const InputStep& step) {
  std::string from = step.file;
  // Only the source is taken relative to the script's folder. A relative target is resolved
  // against the working directory.
  if (!from.empty() && from[0] != '/' && !options_.script_dir.empty()) from = options_.script_dir + "/" + from;
  std::error_code ec;
  // Written in place (opened, truncated, written, closed), as most editors save.
  std::filesystem::copy_file(from, step.target, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "ferrowind: line %d: cannot copy %s to %s: %s\n", step.line, from.c_str(), step.target.c_str(),
                 ec.message().c_str());
    ok_ = false;
  }
}

void HeadlessRunner::KeepFailure(const InputStep& step, const std::string& what) {
  std::string name = "expect-line" + std::to_string(step.line) + ".png";
  std::string path = options_.capture_dir.empty() ? name : options_.capture_dir + "/" + name;
  platform::Presenter& p = app_->Display().Presenter();
  std::vector<uint32_t> seen = p.VisibleFrame();
  bool kept = WritePng(path, seen.data(), p.VisibleWidth(), p.Height());
  std::fprintf(stderr, "ferrowind: line %d: %s (the picture %s %s)\n", step.line, what.c_str(),
               kept ? "is kept in" : "could not be kept in", path.c_str());
  ok_ = false;
}

bool HeadlessRunner::Expect(const InputStep& step) {
  platform::Presenter& p = app_->Display().Presenter();
  std::vector<uint32_t> seen = p.VisibleFrame();
  const int width = p.VisibleWidth(), height = p.Height();
  char head[96];
  std::snprintf(head, sizeof head, "expect %d %d %d %d %s %d", step.a, step.b, step.width, step.height,
                ColourText(step.colour).c_str(), step.tolerance);
  // This check is what keeps the index into seen below within the frame. The sums are made in 64
  // bits so that large coordinates cannot wrap round and pass.
  if (step.a < 0 || step.b < 0 || int64_t{step.a} + step.width > width || int64_t{step.b} + step.height > height) {
    KeepFailure(step, std::string(head) + ": the rectangle is not inside the " + std::to_string(width) + "x" +
                          std::to_string(height) + " picture");
    return false;
  }
  uint64_t sum[3] = {0, 0, 0};
  for (int y = step.b; y < step.b + step.height; ++y)
    for (int x = step.a; x < step.a + step.width; ++x) {
      uint32_t v = seen[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      sum[0] += (v >> 16) & 0xFF;
      sum[1] += (v >> 8) & 0xFF;
      sum[2] += v & 0xFF;
    }
  const uint64_t count = static_cast<uint64_t>(step.width) * static_cast<uint64_t>(step.height);
  uint32_t mean = 0;
  bool close = true;
  for (int c = 0; c < 3; ++c) {
    // Adding half the count rounds to the nearest value instead of down: a sum of 7 over 4 pixels
    // gives (7 + 2) / 4 = 2. The tolerance applies to this mean of each channel and not to single
    // pixels, so one black and one white pixel give 128 and match #808080 even with tolerance 0.
    int m = static_cast<int>((sum[c] + count / 2) / count);
    int want = static_cast<int>((step.colour >> (16 - 8 * c)) & 0xFF);
    if (std::abs(m - want) > step.tolerance) close = false;
    mean |= static_cast<uint32_t>(m) << (16 - 8 * c);
  }
  if (close) return true;
  KeepFailure(step, std::string(head) + ": saw " + ColourText(mean));
  return false;
}

// Passes only when every pixel of the visible frame equals the reference; unlike Expect there is
// no tolerance.
bool HeadlessRunner::ExpectShot(const InputStep& step) {
  std::string path = step.file;
  if (!path.empty() && path[0] != '/' && !options_.script_dir.empty()) path = options_.script_dir + "/" + path;
  std::ifstream in(path, std::ios::binary);
  // Reading from a stream that did not open simply gives no bytes, so the check for a missing file
  // can follow further down.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CDIB reference;
  if (!in.is_open()) {
    KeepFailure(step, "expect-shot " + step.file + ": cannot read " + path);
    return false;
  }
  if (reference.ReadMemory("reference.png", bytes.data(), bytes.size()) != CDIB::kOk) {
    KeepFailure(step, "expect-shot " + step.file + ": not a PNG picture");
    return false;
  }
  platform::Presenter& p = app_->Display().Presenter();
  std::vector<uint32_t> seen = p.VisibleFrame();
  const int width = p.VisibleWidth(), height = p.Height();
  // The sizes must agree before the loop, which uses the frame's width and height to index both
  // pictures.
  if (reference.Width() != width || reference.Height() != height) {
    KeepFailure(step, "expect-shot " + step.file + ": the picture is " + std::to_string(width) + "x" +
                          std::to_string(height) + ", the reference " + std::to_string(reference.Width()) + "x" +
                          std::to_string(reference.Height()));
    return false;
  }
  int64_t differing = 0;
  int first_x = -1, first_y = -1;
  uint32_t first_seen = 0, first_wanted = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = reference.Row(y);
    for (int x = 0; x < width; ++x) {
      // A row of the reference holds blue, green and red bytes in that order, while the frame
      // holds red in bits 16 to 23. The frame's top byte is masked off because the reference has
      // nothing to compare it with.
      uint32_t want =
          static_cast<uint32_t>(row[x * 3 + 2]) << 16 | static_cast<uint32_t>(row[x * 3 + 1]) << 8 | row[x * 3];
      uint32_t got = seen[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFFu;
      if (got == want) continue;
      // Only the first difference in reading order is kept for the message, but the loop goes on
      // to count them all, which helps tell a stray pixel from a changed screen.
      if (differing++ == 0) {
        first_x = x;
        first_y = y;
        first_seen = got;
        first_wanted = want;
      }
    }
  }
  if (differing == 0) return true;
  KeepFailure(step, "expect-shot " + step.file + ": " + std::to_string(differing) + " pixels differ, the first at (" +
                        std::to_string(first_x) + ", " + std::to_string(first_y) + "): saw " + ColourText(first_seen) +
                        ", the reference has " + ColourText(first_wanted));
  return false;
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

void HeadlessRunner::ShotDebug(const std::string& file) {
  std::string path = options_.capture_dir.empty() ? file : options_.capture_dir + "/" + file;
  platform::DebugPicture picture;
  // Fails when there is no window to capture; the step then clears ok_ and writes no picture.
  if (!app_->DebugTools().Window().Capture(&picture)) {
    std::fprintf(stderr, "ferrowind: shot-debug %s: the debug window is not open\n", file.c_str());
    ok_ = false;
    return;
  }
  if (!WritePng(path, picture.pixels.data(), picture.width, picture.height)) {
    std::fprintf(stderr, "ferrowind: cannot write %s\n", path.c_str());
    ok_ = false;
  }
}

void HeadlessRunner::DebugClick(const InputStep& step) {
  platform::DebugWindow* window = app_->DebugTools().Window().Platform();
  if (!window) {
    std::fprintf(stderr, "ferrowind: line %d: debug-click: the debug window is not open\n", step.line);
    ok_ = false;
    return;
  }
  const float x = static_cast<float>(step.a), y = static_cast<float>(step.b);
  // The pointer first arrives with the button up, then presses, then releases, all posted at once.
  // Unlike a click on the game window, the release does not wait for a later pass.
  window->PostPointer(x, y, false);
  window->PostPointer(x, y, true);
  window->PostPointer(x, y, false);
}

void HeadlessRunner::Debug(const InputStep& step) {
  debug::DebugWindow& window = app_->DebugTools().Window();
  debug::DebugPanel* panel = window.FindPanel(step.file);
  if (!panel) {
    std::string names;
    // Lists the short names of the panels there are, so that the message shows what the script
    // could have asked for.
    for (debug::DebugPanel* p : window.Panels()) names += " " + window.ShortName(p);
    std::fprintf(stderr, "ferrowind: line %d: no debug panel %s (there are:%s)\n", step.line, step.file.c_str(),
                 names.c_str());
    ok_ = false;
    return;
  }
  // The parser sets 1 for "on" and 2 for "off"; a value of 3 flips the panel, showing it only if
  // it is hidden now.
  bool shown = step.key_flags == 1 || (step.key_flags == 3 && !panel->Visible());
  if (!window.ShowPanel(panel, shown)) {
    std::fprintf(stderr, "ferrowind: line %d: the debug window cannot open: %s\n", step.line,
                 window.LastError().c_str());
    ok_ = false;
  }
}

// Writes pixels held as red, green and blue from bit 16 downwards, dropping the top byte:
// 0xFF102030 becomes the bytes 10 20 30. An existing file is replaced, but only once the encoding
// has succeeded.
bool WritePng(const std::string& utf8_path, const uint32_t* pixels, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (size_t i = 0; i < rgb.size() / 3; ++i) {
    rgb[i * 3 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
  }
  std::vector<uint8_t> file;
  if (!resources::EncodePng(rgb.data(), width, height, 3, static_cast<size_t>(width) * 3, &file)) return false;
  std::FILE* f = std::fopen(utf8_path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // Buffered data may reach the disk only on closing, so a full disk can first show up here.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}
