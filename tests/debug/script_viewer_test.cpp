// The script viewer: its line index and the search for the line of an offset, the clipboard text, the
// selection that follows the story, the requests it hands to the story, and the scrambling tool.

#include "debug/script_viewer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "resources/game_profile.h"

namespace {

using debug::CViewerScript;

TEST(ScriptViewerLines, LineStartsAndTheLineOfEveryOffset) {
  // "ab\r\n" "\r\n" "\n" "cd\r\n" "ef": five lines, the last without a line end.
  const std::string text = "ab\r\n\r\n\ncd\r\nef";
  std::vector<uint32_t> starts = debug::LineStarts(text);
  ASSERT_EQ(starts, (std::vector<uint32_t>{0, 4, 6, 7, 11}));
  struct Case {
    uint32_t offset;
    size_t line;
  };
  for (Case c : std::vector<Case>{
           {0, 0}, {1, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {7, 3}, {10, 3}, {11, 4}, {12, 4}, {13, 4}, {1000, 4}})
    EXPECT_EQ(debug::LineOfOffset(starts, c.offset), c.line) << "offset " << c.offset;
  // The line texts: a CR is taken off only where there is one.
  EXPECT_EQ(debug::LineText(text, starts, 0), "ab");
  EXPECT_EQ(debug::LineText(text, starts, 1), "");
  EXPECT_EQ(debug::LineText(text, starts, 2), "");
  EXPECT_EQ(debug::LineText(text, starts, 3), "cd");
  EXPECT_EQ(debug::LineText(text, starts, 4), "ef");
  EXPECT_EQ(debug::LineText(text, starts, 5), "");
  // No lines at all, and a text that ends with its line end has no empty line after it.
  EXPECT_TRUE(debug::LineStarts("").empty());
  EXPECT_EQ(debug::LineOfOffset({}, 7), 0u);
  EXPECT_EQ(debug::LineStarts("x\r\n").size(), 1u);
}

TEST(ScriptViewerLines, ManyLinesAreIndexedWithoutALimit) {
  std::string text;
  for (int i = 0; i < 150000; ++i) text += "<KW>\r\n";
  std::vector<uint32_t> starts = debug::LineStarts(text);
  ASSERT_EQ(starts.size(), 150000u);
  EXPECT_EQ(debug::LineOfOffset(starts, static_cast<uint32_t>(text.size() - 1)), 149999u);
  EXPECT_EQ(debug::LineOfOffset(starts, 6 * 123456 + 3), 123456u);
}

std::tm Time(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return t;
}

TEST(ScriptViewerClipboard, TheHeadLineAndTheSelectedLines) {
  std::string text = debug::ClipboardText("main.txt", 3, 4, {"<KW>", "こんにちは"}, Time(2027, 1, 2, 9, 5));
  EXPECT_EQ(text, "[ファイル名] main.txt : 3～4 行目 [2027/01/02 09:05]\r\n<KW>\r\nこんにちは\r\n");
}

TEST(ScriptViewerClipboard, LongSelectionsEndAtTheLimitOnACharacterBoundary) {
  // Head plus lines of double-byte characters: the cut never leaves half a character.
  std::vector<std::string> store(200, "あいうえお");
  std::vector<std::string_view> lines(store.begin(), store.end());
  for (int odd = 0; odd < 2; ++odd) {
    std::string file = odd ? "a.txt" : "ab.txt";
    std::string text = debug::ClipboardText(file, 1, 200, lines, Time(2027, 1, 2, 9, 5));
    EXPECT_LE(text.size(), debug::kClipboardLimit);
    EXPECT_GE(text.size(), debug::kClipboardLimit - 1);
    size_t i = 0;
    while (i < text.size()) i += (static_cast<unsigned char>(text[i]) >= 0x81 ? 2 : 1);
    EXPECT_EQ(i, text.size()) << "the text ends inside a character";
  }
}

struct Fixture {
  std::string clipboard;
  std::vector<std::pair<std::string, uint32_t>> runs;
  bool confirm_answer = true;
  std::vector<std::string> questions;
  std::map<std::string, std::vector<uint8_t>> files;
  uint32_t position = 0;
  bool story = false;

  CViewerScript::Host Host() {
    CViewerScript::Host h;
    h.read_position = [this](uint32_t* p) {
      *p = position;
      return story;
    };
    h.run = [this](std::string_view file, uint32_t p) {
      runs.emplace_back(std::string(file), p);
      return true;
    };
    h.read_source = [this](std::string_view name, std::vector<uint8_t>* bytes) {
      auto it = files.find(std::string(name));
      if (it == files.end()) return false;
      *bytes = it->second;
      return true;
    };
    h.write_target = [this](std::string_view name, const std::vector<uint8_t>& bytes) {
      files[std::string(name)] = bytes;
      return true;
    };
    h.lib_key = 0x51;
    h.confirm = [this](std::string_view text, std::string_view caption) {
      questions.push_back(std::string(caption) + ":" + std::string(text));
      return confirm_answer;
    };
    h.clipboard = [this](std::string_view utf8) { clipboard = std::string(utf8); };
    h.now = [] { return Time(2027, 1, 2, 0, 30); };
    return h;
  }
};

const std::string kScript = "// first\r\n<KW>\r\nline three\r\n\r\n[label]\r\nlast";

TEST(ScriptViewer, ShowScriptListsTheLinesAndShowLineMarksTheLineOfAnOffset) {
  Fixture f;
  CViewerScript viewer(f.Host());
  viewer.ShowScript(kScript.data(), kScript.size(), "main.txt");
  EXPECT_EQ(viewer.LineCount(), 6u);
  EXPECT_EQ(viewer.FileName(), "main.txt");
  EXPECT_EQ(std::string(viewer.Title()), u8"現在読み込み中のファイル[main.txt]###CViewerScript");
  EXPECT_EQ(viewer.CurrentLine(), 0u);
  EXPECT_EQ(viewer.LineLabel(), u8"行番号[00001]");
  // "line three" starts at 16; an offset inside it selects it, and only it.
  viewer.ShowLine(20);
  EXPECT_EQ(viewer.CurrentLine(), 2u);
  EXPECT_TRUE(viewer.IsSelected(2));
  EXPECT_FALSE(viewer.IsSelected(0));
  EXPECT_EQ(viewer.LineLabel(), u8"行番号[00003]");
  // With following off nothing moves.
  viewer.SetFollowOff(true);
  viewer.ShowLine(0);
  EXPECT_EQ(viewer.CurrentLine(), 2u);
  // The history has the three lines of every load.
  ASSERT_EQ(viewer.History().size(), 3u);
  EXPECT_EQ(viewer.History()[0], std::string(36, '='));
  EXPECT_EQ(viewer.History()[1], u8"【Read】 main.txt 読込");
  // A new script starts at its first line even with following off.
  viewer.ShowScript(kScript.data(), kScript.size(), "sub.txt");
  EXPECT_EQ(viewer.CurrentLine(), 0u);
  EXPECT_EQ(viewer.History().size(), 6u);
}

TEST(ScriptViewer, CopyPutsTheSelectedLinesOnTheClipboardInUtf8) {
  Fixture f;
  CViewerScript viewer(f.Host());
  EXPECT_FALSE(viewer.CopySelection()) << "nothing loaded, nothing selected";
  viewer.ShowScript(kScript.data(), kScript.size(), "main.txt");
  viewer.Select(1, 2);
  ASSERT_TRUE(viewer.CopySelection());
  EXPECT_EQ(f.clipboard, u8"[ファイル名] main.txt : 2～3 行目 [2027/01/02 00:30]\r\n<KW>\r\nline three\r\n");
}

TEST(ScriptViewer, RequestsGoToTheStoryAndAForcedJumpAsksFirst) {
  Fixture f;
  CViewerScript viewer(f.Host());
  viewer.ShowScript(kScript.data(), kScript.size(), "main.txt");
  EXPECT_TRUE(viewer.RunMain());
  EXPECT_TRUE(viewer.RunFile("sub/next.txt"));
  EXPECT_FALSE(viewer.RunFile("../outside.txt"));
  f.confirm_answer = false;
  EXPECT_FALSE(viewer.JumpToLine(4));
  f.confirm_answer = true;
  EXPECT_TRUE(viewer.JumpToLine(4));
  EXPECT_FALSE(viewer.JumpToLine(99));
  std::vector<std::pair<std::string, uint32_t>> want = {{"main.txt", 0}, {"sub/next.txt", 0}, {"main.txt", 30}};
  EXPECT_EQ(f.runs, want);
  ASSERT_EQ(f.questions.size(), 2u);
  EXPECT_EQ(f.questions[0], "TEST:指定個所へ移動しますか？\r\n（※強制ジャンプなので処理に注意）");
  EXPECT_TRUE(viewer.Status().empty());
  // A story that cannot take the request (the title is on screen): the status line says so.
  CViewerScript::Host refusing = f.Host();
  refusing.run = [](std::string_view, uint32_t) { return false; };
  CViewerScript idle(refusing);
  EXPECT_FALSE(idle.RunMain());
  EXPECT_NE(idle.Status().find(u8"main.txt を実行できませんでした"), std::string::npos) << idle.Status();
}

TEST(ScriptViewerConvert, ScramblesWithTheLibKeyAndUnscramblingGivesTheSourceBack) {
  Fixture f;
  std::string source = "入力,コマンド\r\n左クリック,決定\r\n";
  std::vector<uint8_t> bytes(source.begin(), source.end());
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b));  // every byte value wraps
  f.files["system2.txt"] = bytes;
  CViewerScript viewer(f.Host());
  viewer.Convert("system2.txt", "system2.lib");
  ASSERT_TRUE(f.files.count("system2.lib"));
  std::vector<uint8_t> stored = f.files["system2.lib"];
  ASSERT_EQ(stored.size(), bytes.size());
  EXPECT_EQ(stored[0], static_cast<uint8_t>(bytes[0] + 0x51));
  EXPECT_EQ(stored.back(), static_cast<uint8_t>(0xFF + 0x51));
  UnscrambleData(stored.data(), stored.size(), 0x51);
  EXPECT_EQ(stored, bytes);
}

TEST(ScriptViewerConvert, RefusesNamesOutsideTheDataFolderTheSameNameAndAMissingSource) {
  Fixture f;
  f.files["a.txt"] = {1, 2, 3};
  CViewerScript viewer(f.Host());
  for (const char* bad : {"../a.lib", "/tmp/a.lib", "x/../../a.lib", "sub\\..\\..\\a.lib", "C:a.lib", ""}) {
    viewer.Convert("a.txt", bad);
    viewer.Convert(bad, "b.lib");
  }
  viewer.Convert("a.txt", "a.txt");
  viewer.Convert("missing.txt", "m.lib");
  EXPECT_EQ(f.files.size(), 1u) << "nothing was written";
  viewer.Convert("a.txt", "sub/a.lib");
  EXPECT_EQ(f.files.size(), 2u);
  // Names that stay inside: "..x" is a name, not a step up; a double-byte character whose second byte is
  // '\\' is not a separator.
  EXPECT_TRUE(debug::IsDataFolderName("..x/a.lib"));
  EXPECT_TRUE(debug::IsDataFolderName("表/a.lib"));
  EXPECT_FALSE(debug::IsDataFolderName(".."));
}

}  // namespace
