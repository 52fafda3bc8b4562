/*
 * Runs the loaded script from read_position_, segment by segment: text runs go to the host, and
 * tags go through ExecuteCommand into the command table, whose handlers answer with a step code.
 * StepScript reads that code to decide whether the frame's run goes on, stops, or first renders
 * the page. Control flow works by moving read_position_, and where needed the current script,
 * while a handler runs; the loop then simply continues from the new place. Scripts left by a jump
 * rest in kept_, so a jump or Return to them needs no file read. The wait flags are only set and
 * tested here: StepScript itself does not look at them, so the caller must ask before stepping.
 */
#include "script/interpreter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/open_url.h"
#include "resources/game_files.h"
#include "script/text_util.h"
#include "script/variable_commands.h"

namespace script {
namespace {

// RunText compares and skips both brackets as two bytes, so these literals must be compiled as
// Shift-JIS.
constexpr char kNameOpen[] = "【";
constexpr char kNameClose[] = "】";

}  // namespace

// The registered handlers capture `this`, so the object must stay where it was built; copying is
// deleted for that reason.
CInterpreter::CInterpreter(VariableTable& variables, ScriptFiles& files, StoryHost& host)
    : variables_(variables), files_(files), host_(host), random_([] { return std::rand() & 0x7FFF; }) {
  segment_[0] = '\0';
  RegisterCommands();
}

void CInterpreter::RegisterCommands() {
  RegisterVariableCommands(
      commands_, variables_, [this] { RefreshSceneTitle(); }, [this] { return random_(); });
  // Wraps a handler that has no say in the stepping. The result of a jump is dropped here, so a
  // Jump to a missing label goes on with the segment behind the tag.
  auto plain = [this](std::string_view name, std::function<void(const TagArguments&)> run) {
    commands_.Register(name, [run = std::move(run)](const TagArguments& a) {
      run(a);
      return kStepContinue;
    });
  };
  commands_.Register("If", [this](const TagArguments& a) { return CommandIf(a); });
  plain("Jump", [this](const TagArguments& a) { JumpToFile(a[0], a[1]); });
  commands_.Register("JumpR", [this](const TagArguments& a) { return CommandJumpR(a); });
  plain("JumpClear", [this](const TagArguments&) { state_.call_stack.Clear(); });
  plain("Return", [this](const TagArguments&) { CommandReturn(); });
  // The voice state is taken before the host hears of the wait, so VoiceAtWait gives the state
  // from before anything OnKeyWait does.
  commands_.Register("KW", [this](const TagArguments&) {
    key_wait_ = true;
    voice_at_wait_ = host_.VoicePlaying();
    host_.OnKeyWait();
    return kStepWait;
  });
  // A negative time counts as 0. That leaves the timer off, yet the tag still gives the wait code,
  // so the page is rendered and the step ends.
  commands_.Register("TW", [this](const TagArguments& a) {
    StartWait(static_cast<uint32_t>(std::max(0, ArgValue(a[0], variables_))));
    return kStepWait;
  });
  plain("SceneSet", [this](const TagArguments& a) {
    SetSceneTitle(a[0]);
    RefreshSceneTitle();
  });
  plain("DemoRun", [this](const TagArguments& a) { CommandDemoRun(a); });
  plain("DemoEnd", [this](const TagArguments&) { DemoEnd(); });
  plain("WebJump", [this](const TagArguments& a) { CommandWebJump(a[0]); });
}

// ---- Script and position ----

void CInterpreter::Install(LoadedScript&& script) {
  // An empty name means that no script was loaded yet, so there is nothing to keep. read_position_
  // is not touched and the host is told position 0; the caller must set the real position
  // afterwards, as JumpToLabel and CommandReturn do.
  if (state_.script.Name()[0] != '\0') KeepScript(std::move(state_.script));
  state_.script = std::move(script);
  host_.ScriptLoaded(state_.script);
  host_.EnterScript(state_.script.Name(), 0);
}

// A kept script is moved out and its emptied entry erased, so it is no longer in kept_ until
// something keeps it again. The length test stops an overlong name from matching a kept one on its
// first bytes.
bool CInterpreter::FetchScript(std::string_view name, LoadedScript* out) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (NamesEqual(it->Name(), name, kNameSize) && name.size() < kNameSize) {
      *out = std::move(*it);
      kept_.erase(it);
      return true;
    }
  }
  return ReadScriptFile(files_, name, out);
}

// The front is the script left last, so the one dropped is the one left longest ago: with A, B, C,
// D kept, leaving E gives E, A, B, C.
void CInterpreter::KeepScript(LoadedScript&& script) {
  kept_.insert(kept_.begin(), std::move(script));
  if (kept_.size() > kKeptScripts) kept_.pop_back();
}

void CInterpreter::ForgetKeptScript(std::string_view name) {
  std::erase_if(kept_, [name](const LoadedScript& s) { return NamesEqual(s.Name(), name, kNameSize); });
}

int CInterpreter::LoadScript(std::string_view name) {
  // An empty name counts as success and changes nothing.
  if (name.empty() || NamesEqual(name, state_.script.Name(), kNameSize)) return 1;
  LoadedScript next;
  if (!FetchScript(name, &next)) return 0;
  Install(std::move(next));
  return 1;
}

// The play mode, the demo record and the scene title are not reset here; a caller that wants them
// fresh sets them itself.
void CInterpreter::ResetScript() {
  state_.Clear();
  kept_.clear();  // a new story reads its scripts afresh
  read_position_ = 0;
  key_wait_ = false;
  voice_at_wait_ = false;
  wait_active_ = false;
  movie_running_ = false;
}

// The size itself is allowed: StepScript returns at once from there.
void CInterpreter::SetReadPosition(uint32_t position) { read_position_ = std::min(position, state_.script.Size()); }

// ---- Running ----

void CInterpreter::StepScript() {
  if (read_position_ >= state_.script.Size()) return;
  const uint32_t start = platform::GetTickCount();
  for (int budget = segments_per_step_; budget > 0; --budget) {
    // With the default budget of 65536 the first look comes at 65504, after 32 segments. The
    // unsigned difference stays right when the tick counter wraps.
    if (budget % kSegmentsPerClockLook == 0 && budget != segments_per_step_ &&
        platform::GetTickCount() - start >= kStepMilliseconds)
      return;  // the rest in the next frame
    const LoadedScript& script = state_.script;
    SegmentInfo info;
    uint32_t next = NextSegment(script.Text(), script.Size(), read_position_, segment_, sizeof segment_,
                                host_.WindowHasText(), &info);
    if (info.overflow) host_.ReportOverflow(script.Name());
    // The position moves behind the segment before the segment runs. A jump can therefore
    // overwrite it, and JumpR can store it as the place to return to; moving it afterwards would
    // undo every jump.
    read_position_ = next;
    if (read_position_ >= script.Size()) return;  // the segment that reaches the end is dropped
    if (!info.is_tag) {
      RunText(segment_);
      continue;
    }
    // ExecuteCommand parses into its own buffer, so the tag stays in segment_ for the wait-tag test.
    switch (ExecuteCommand(segment_)) {
      // This break leaves the switch only; the loop goes on with the next segment.
      case kStepWindowSetting: host_.ApplyWindowSettings(); break;
      case kStepWait: {
        host_.ApplyWindowSettings();
        bool wait_tag = IsWaitTag(segment_);
        bool tracked = wait_tag && host_.ReadFlagsTracked();
        bool read_before = false;
        if (tracked) {
          // PageWasRead must be asked before MarkPageRead below, or each page would count as read
          // on its first visit. Skip ends on an unread page unless the setting lets it run over
          // unread text.
          read_before = host_.PageWasRead();
          if (!read_before && !host_.SkipUnreadSetting() && host_.SkipMode()) host_.SetSkip(0);
        }
        host_.RenderPage(read_before);
        // The skip mode is asked again because the lines above may just have ended it.
        if (host_.SkipMode()) host_.ShowAllText();
        if (tracked) host_.MarkPageRead();
        return;
      }
      case kStepStop: return;
      case kStepScreen:
        host_.SetSkip(0);
        host_.SetAuto(0);
        host_.ShowChoiceText();
        return;
      case kStepMaskChoice:
        host_.SetSkip(0);
        host_.SetAuto(0);
        return;
      case kStepMovie: movie_running_ = true; return;
      default:  // kStepContinue, kStepNoSlot and anything unknown
        break;
    }
  }
}

void CInterpreter::RunText(std::string_view run) {
  // Splits off a speaker name. For "【AB】", CR, LF, "Hi" the scan starts at byte 2 and stops at 4,
  // the name is "AB", i moves to 6 and then over CR and LF to 8, and "Hi" is appended. Lead bytes
  // advance the scan by two, so a trail byte is not taken for the start of a bracket.
  if (run.substr(0, 2) != kNameOpen) {
    host_.AppendText(run);
    return;
  }
  // A name run: the speaker name up to "】"; then "】", one CR and one LF are skipped.
  size_t i = 2;
  while (i < run.size() && run.substr(i, 2) != kNameClose) i += IsLead(run[i]) ? 2 : 1;
  // Without a closing bracket the whole rest is the name and the appended text is empty. A lone
  // lead byte at the end can carry i one past the run, which both min calls cut back; substr
  // throws beyond the end.
  std::string_view name = run.substr(2, std::min(i, run.size()) - 2);
  i = std::min(i + 2, run.size());
  if (i < run.size() && run[i] == '\r') ++i;
  if (i < run.size() && run[i] == '\n') ++i;
  host_.AppendText(run.substr(i));
  host_.SetSpeakerName(name);
}

int CInterpreter::ExecuteCommand(std::string_view tag) {
  // args_ is shared by all calls and handlers get a reference to it, so a handler that runs
  // another tag through here loses its own arguments.
  ParseTag(tag, &args_);
  if (!commands_.IsCommand(args_.Name())) {
    // An unknown command is passed over; the author hears of each name once.
    std::string name(args_.Name());
    // insert reports true only for a name not yet in the set, and ResetScript does not empty the
    // set.
    if (unknown_reported_.insert(name).second)
      host_.ReportScriptError("unknown command <" + name + "> in " + std::string(state_.script.Name()) + " is skipped");
    return kStepContinue;
  }
  return commands_.Execute(args_);
}

// ---- Waits ----

void CInterpreter::ReleaseKeyWait() {
  // The flag falls before the host is told, so OnAdvance already sees the wait ended.
  key_wait_ = false;
  host_.OnAdvance();
}

void CInterpreter::StartWait(uint32_t milliseconds) {
  wait_active_ = milliseconds != 0;
  wait_start_ = platform::GetTickCount();
  wait_duration_ = milliseconds;
}

int CInterpreter::WaitFrames(int32_t frames) {
  // The product is taken in 64 bits because frames x 1000 can exceed 32. 45 frames give 1500 ms, 1
  // frame gives 33, and a negative count gives 0.
  StartWait(static_cast<uint32_t>(std::max<int64_t>(0, int64_t{frames} * 1000 / 30)));
  return kStepWait;
}

int CInterpreter::WaitPending() {
  if (!wait_active_) return 0;
  // Unsigned subtraction survives the wrap of the tick counter: a start at 0xFFFFFFF0 and a
  // present tick of 0x10 give 32 ms.
  if (platform::GetTickCount() - wait_start_ < wait_duration_) return 1;
  wait_active_ = false;
  return 0;
}

// ---- Jumps ----

int CInterpreter::JumpToLabel(std::string_view label) {
  int32_t position = state_.script.FindLabel(label);
  if (position < 0) return 0;
  read_position_ = static_cast<uint32_t>(position);
  host_.EnterScript(state_.script.Name(), read_position_);
  return 1;
}

int CInterpreter::JumpToFile(std::string_view file, std::string_view label) {
  if (label.empty()) return JumpToLabel(file);
  // A file argument that names the current script is handled in place, without a fetch and without
  // Install reporting a new script to the host.
  if (file.empty() || NamesEqual(file, state_.script.Name(), kNameSize)) return JumpToLabel(label);
  // Read the other script beside the current one and switch only when the label is there, so that a
  // missing file or label leaves the story where it was.
  LoadedScript next;
  if (!FetchScript(file, &next)) return 0;
  if (next.FindLabel(label) < 0) {
    // FetchScript may have taken this script out of kept_, so it is put back; trying the jump
    // again then needs no file read.
    KeepScript(std::move(next));
    return 0;
  }
  Install(std::move(next));
  return JumpToLabel(label);
}

int CInterpreter::CommandJumpR(const TagArguments& args) {
  // The name is copied because a jump to another file moves state_.script away. The pair is pushed
  // only after the jump succeeded, otherwise a later Return would answer a call that never
  // happened.
  std::string name(state_.script.Name());
  uint32_t position = read_position_;  // already behind this tag
  // A full call stack refuses the push; the jump still happens.
  if (JumpToFile(args[0], args[1]) == 1) state_.call_stack.Push(position, name);
  return kStepContinue;
}

void CInterpreter::CommandReturn() {
  // The entry is taken off the stack first. When its file cannot be fetched, the story goes on
  // behind the Return tag.
  uint32_t position = 0;
  char name[kNameSize];
  if (!state_.call_stack.Pop(&position, name)) return;
  std::string_view file = FieldText(name, kNameSize);
  if (!file.empty() && !NamesEqual(file, state_.script.Name(), kNameSize)) {
    LoadedScript previous;
    if (!FetchScript(file, &previous)) return;  // the position belongs to that file only
    Install(std::move(previous));
  }
  // SetReadPosition limits the position in case the file read now is shorter than the one the call
  // left.
  SetReadPosition(position);
  host_.EnterScript(state_.script.Name(), read_position_);
}

int CInterpreter::CommandIf(const TagArguments& args) {
  // A first argument ending in .txt makes the second one the label and starts the conditions at
  // index 2; otherwise the first is a label of this script and they start at 1.
  bool file_form = HasExtension(args[0], "txt");
  int first = file_form ? 2 : 1;
  auto jump = [&] {
    if (file_form) {
      JumpToFile(args[0], args[1]);
    } else {
      JumpToLabel(args[0]);
    }
  };
  // True while no condition of the current group has failed. Conditions and connectors alternate;
  // "|" closes a group and any other non-empty connector joins as "and". In x=1,&,y=2 a failed x=1
  // clears chain, so y=2 cannot jump even when it holds; in x=1,|,y=2 the "|" sets it again and
  // y=2 decides alone.
  bool chain = true;
  Condition condition;
  for (int k = first; k < args.count; k += 2) {
    ParseCondition(args[k], &condition);
    bool holds = Compare(condition.op, ArgValue(condition.left, variables_), ArgValue(condition.right, variables_));
    std::string_view connector = args[k + 1];
    if (holds && chain) {
      if (connector == "|" || connector.empty()) jump();
    } else {
      chain = false;
    }
    if (connector == "|") chain = true;
  }
  return kStepContinue;
}

// ---- Play modes and the demo section ----

void CInterpreter::SetPlayMode(int mode) {
  auto set_scene = [this](int32_t mode_flag, int32_t page, int32_t number) {
    variables_.SetInt("g_scene_mode", mode_flag);
    variables_.SetInt("g_scene_page", page);
    variables_.SetInt("g_scene_no", number);
  };
  switch (mode) {
    case kPlayNormal:
    case kPlayGallery: set_scene(0, 0, 0); break;
    case kPlaySceneList: {
      int page = 0;
      int number = 0;
      host_.SceneListSelection(&page, &number);
      // The host counts from 0 and the variables from 1: page 0, number 2 become 1 and 3. The
      // other modes handled here store 0 in both.
      set_scene(1, page + 1, number + 1);
      break;
    }
    case kPlayMusicRoom:
    case kPlayTreasure:
    case kPlayDemo: set_scene(1, 0, 0); break;
    // Any other mode leaves the scene variables alone, but it is still stored below.
    default: break;
  }
  play_mode_ = mode;
}

void CInterpreter::CommandDemoRun(const TagArguments& args) {
  // The tag itself does not jump. It records where DemoEnd will go, and the script runs on behind
  // it as the demo section.
  demo_ = DemoRecord();
  demo_.active = 1;
  demo_.previous_mode = play_mode_;
  if (!args[1].empty()) {
    CopyField(demo_.file, kArgumentSize, args[0]);
    CopyField(demo_.label, kArgumentSize, args[1]);
  } else {
    CopyField(demo_.label, kArgumentSize, args[0]);
  }
  variables_.SetInt("g_scene_page", 0);
  variables_.SetInt("g_scene_no", 0);
  variables_.SetInt("g_scene_mode", 1);
  play_mode_ = kPlayDemo;
}

void CInterpreter::DemoEnd() {
  if (!demo_.active) return;
  // Works on a copy because file and label are views into the record; they stay valid whatever the
  // jump's host calls do to demo_. The play mode is restored even when the jump finds no label.
  DemoRecord demo = demo_;
  std::string_view file = FieldText(demo.file, kArgumentSize);
  std::string_view label = FieldText(demo.label, kArgumentSize);
  if (!file.empty()) {
    JumpToFile(file, label);
  } else {
    JumpToLabel(label);
  }
  SetPlayMode(demo.previous_mode);
  demo_ = DemoRecord();
}

void CInterpreter::EndDemoByCommand() {
  if (demo_.active) {
    DemoEnd();
    return;
  }
  host_.LeaveGame();
  SetPlayMode(kPlayNormal);
}

// ---- Scene title, web jump ----

std::string_view CInterpreter::SceneTitle() const { return FieldText(scene_title_, kSceneTitleSize); }

void CInterpreter::SetSceneTitle(std::string_view title) { CopyField(scene_title_, kSceneTitleSize, title); }

void CInterpreter::RefreshSceneTitle() {
  // Zeroed first, so the host gets an empty date if GetStr writes nothing.
  char date[kStrValueSize] = {};
  variables_.GetStr("DATE", date, sizeof date);
  host_.ShowSceneTitle(SceneTitle(), date);
}

void CInterpreter::CommandWebJump(std::string_view address) {
  // The fixed "http://" stays in front; the address itself must be one the opener cannot misread.
  if (!platform::IsOpenableUrl(address)) {
    std::string shown;
    // Control characters become '?' so the report stays on one line. The cast matters: where char
    // is signed, Shift-JIS bytes would be negative and be replaced too.
    for (char c : address.substr(0, 200)) shown.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
    host_.ReportScriptError("WebJump: 開けないアドレスです [" + shown + "]");
    return;
  }
  host_.OpenAddress("http://" + std::string(address));
}

}  // namespace script
