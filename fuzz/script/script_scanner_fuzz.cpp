// Script text from outside: segments, tags, arguments, conditions and labels, then a short run of the
// interpreter over the same text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "script/interpreter.h"

namespace {

// Drives the script code in two passes over one input. The first walks it with NextSegment and
// hands each tag to the parsing helpers, whose results go unasserted because only a crash or a
// lack of progress counts; the second loads the text into a CInterpreter and steps it twice.
// QuietHost serves the second pass: it drops reports and remembers only whether non-empty text was
// appended.
class QuietHost : public script::NeutralStoryHost {
 public:
  bool WindowHasText() override { return has_text; }
  void AppendText(std::string_view text) override { has_text = has_text || !text.empty(); }
  void ReportOverflow(std::string_view) override {}
  void ReportScriptError(std::string_view) override {}
  bool OpenAddress(std::string_view) override { return true; }
  bool has_text = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  uint32_t length = static_cast<uint32_t>(size);
  char segment[script::kRunSize];
  uint32_t position = 0;
  bool window_has_text = false;
  while (position < length) {
    script::SegmentInfo info;
    uint32_t next = script::NextSegment(text.data(), length, position, segment, sizeof segment, window_has_text, &info);
    if (next <= position && next < length) __builtin_trap();  // no progress would hang the interpreter
    if (info.is_tag) {
      script::TagArguments args;
      script::ParseTag(segment, &args);
      char name[script::kArgumentSize];
      size_t offset = script::CommandName(segment, name, sizeof name);
      int count = script::ArgumentCount(segment, offset);
      char argument[script::kArgumentSize];
      // The bound is i <= count, so one index past the count is asked for too: a count of 2 reads
      // indexes 0, 1 and 2. The cap stops at four calls a tag.
      for (int i = 0; i <= count && i < 4; ++i) script::GetArgument(segment, i, argument, sizeof argument);
      script::MeasureTag(segment);
      for (int i = 0; i < args.count; ++i) {
        script::Condition condition;
        script::ParseCondition(args[i], &condition);
      }
    } else {
      // Stays set once a text segment was non-empty, and the next NextSegment call receives it.
      window_has_text = window_has_text || segment[0] != '\0';
    }
    position = next;
  }

  script::MemoryFiles files;
  files.Add(script::kScriptSlot, "main.txt", text);
  files.Add(script::kScriptSlot, "b.txt", text);
  script::VariableTable variables;
  variables.LoadDeclarations("h\r\nINT,a,0,-100,100\r\nINT,b,0,0,1\r\nSTR,DATE,x,,\r\nINT,g_scene_mode,0,0,9\r\n");
  QuietHost host;
  script::CInterpreter interp(variables, files, host);
  interp.SetRandom([] { return 7; });
  interp.SetSegmentsPerStep(256);
  interp.LoadScript("main.txt");
  for (const script::LabelEntry& label : interp.Script().Labels()) {
    interp.Script().FindLabel(std::string_view(label.name, sizeof label.name));
  }
  // Waits left by the first step are released before the second, so a script that stops for a key
  // still gets further.
  for (int frame = 0; frame < 2; ++frame) {
    interp.ReleaseKeyWait();
    interp.CancelWait();
    interp.StepScript();
    interp.EndDemoByCommand();
  }
  return 0;
}
