// The script checker, and the sample game's story run on the interpreter.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/sjis.h"
#include "script/command_reference.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/script_lint.h"
#include "support/temp_dir.h"

namespace script {
namespace {

// The messages of a check, one formatted line each.
std::vector<std::string> Messages(const ScriptLinter& linter) {
  std::vector<std::string> lines;
  // The tests compare the whole vector, so the order and the number of the messages count as much
  // as their wording.
  for (const LintMessage& m : linter.Check()) lines.push_back(FormatLintMessage(m));
  return lines;
}

// Builds a fresh linter for each call and gives it scripts only. With no archive names and no
// variable list set, pictures, sounds and variables are not looked up, so tests of jumps and
// arguments can use names that exist nowhere.
std::vector<std::string> Lint(const std::vector<std::pair<std::string, std::string>>& scripts) {
  ScriptLinter linter;
  for (const auto& [name, text] : scripts) linter.AddScript(name, text);
  return Messages(linter);
}

TEST(Lint, CleanScriptsGiveNoMessages) {
  // SltAdd appears in both of its forms: "0,s,text" names a label of sub.txt itself,
  // "1,main.txt,b,text" names a file first and then a label in it. The If joins its conditions
  // with & and |, each as an argument of its own.
  EXPECT_EQ(Lint({{"main.txt", "[a]<Jump b><JumpR sub.txt,s><If a,(x>=1),&,y==2,|,z<3>\r\n[b]<KW>\r\n"},
                  {"sub.txt", "[s]<SltAdd 0,s,text><SltAdd 1,main.txt,b,text><Return>\r\n"}}),
            std::vector<std::string>{});
}

TEST(Lint, ManyLabelsAreIndexedOnce) {
  // 100,000 labels, each jumped to, and one jump that misses: the check stays linear.
  std::string text;
  // Label l<i> stands on line i + 1 and jumps to its mirror image: l0 goes to l99999, l50000 goes
  // back to l49999. The backward jumps draw no loop warning, because another Jump, which leaves,
  // always lies between the label and the jump.
  for (int i = 0; i < 100000; ++i) text += "[l" + std::to_string(i) + "]<Jump l" + std::to_string(99999 - i) + ">\r\n";
  text += "<Jump l100000><KW>\r\n";
  EXPECT_EQ(Lint({{"main.txt", text}}),
            std::vector<std::string>{"main.txt:100001: error: Jump: label 'l100000' does not exist in 'main.txt'"});
}

TEST(Lint, PicturesAndListsMissingFromTheArchivesAreWarnedWithTheirLines) {
  ScriptLinter linter;
  linter.AddScript("ch.txt",
                   "<ImageLoad 0,BG_Day.bmp>\r\n"                  // 1: found without regard to case
                   "<ImageLoad 1,lost.bmp,中>\r\n"                 // 2
                   "<ImageLoadInit 1,walk.csv>\r\n"                // 3: a frame list, in dat.arc
                   "<ImageLoad 1,gone.csv>\r\n"                    // 4
                   "<ImageParts 1,nope.png,0,0>\r\n"               // 5
                   "<ImageLoadEye 1,eye.anm,-,->\r\n"              // 6
                   "<ImageLoadEye 1,OFF>\r\n"                      // 7
                   "<ImageLoadEye 1,blink.anm,0,0>\r\n<KW>\r\n");  // 8
  // The number selects the archive the messages name: 1 is gra.arc, 2 is snd.arc and 3 is dat.arc.
  // Which one is searched depends on the file's extension and not on the command alone: ImageLoad
  // looks for lost.bmp in gra.arc but for gone.csv in dat.arc.
  linter.SetArchiveNames(1, {"bg_day.bmp"});
  linter.SetArchiveNames(3, {"walk.csv", "eye.anm"});
  EXPECT_EQ(Messages(linter), (std::vector<std::string>{
                                  "ch.txt:2: warning: ImageLoad: picture 'lost.bmp' is not in gra.arc",
                                  "ch.txt:4: warning: ImageLoad: file 'gone.csv' is not in dat.arc",
                                  "ch.txt:5: warning: ImageParts: picture 'nope.png' is not in gra.arc",
                                  "ch.txt:8: warning: ImageLoadEye: file 'blink.anm' is not in dat.arc",
                              }));
  // Without archive names nothing is looked up.
  EXPECT_EQ(Lint({{"ch.txt", "<ImageLoad 1,lost.bmp>\r\n<KW>\r\n"}}), std::vector<std::string>{});
}

TEST(Lint, SoundsMissingFromTheirArchiveAreWarnedWithTheirLines) {
  ScriptLinter linter;
  linter.AddScript("ch.txt",
                   "<SoundLoad 0,BGM01.ogg>\r\n"           // 1: found without regard to case
                   "<SoundLoad 1,lost.ogg>\r\n"            // 2
                   "<SoundPlay 5,gone.ogg,ON>\r\n"         // 3
                   "<SysSoundPlay click.wav>\r\n"          // 4
                   "<SysSoundPlay bgm01.ogg>\r\n"          // 5
                   "<SoundLoad 2,door.ogg>\r\n<KW>\r\n");  // 6: the same name with another extension
  // Only door.wav may be offered as the hint for door.ogg. The other two are near misses: without
  // the last extension, door.wav.bak is "door.wav" and doors.ogg is "doors", and neither equals
  // "door". lost.ogg has no namesake at all, so its message carries no hint.
  linter.SetArchiveNames(2, {"bgm01.ogg", "door.wav", "door.wav.bak", "doors.ogg"});
  EXPECT_EQ(Messages(linter),
            (std::vector<std::string>{
                "ch.txt:2: warning: SoundLoad: sound 'lost.ogg' is not in snd.arc",
                "ch.txt:3: warning: SoundPlay: sound 'gone.ogg' is not in snd.arc",
                "ch.txt:4: warning: SysSoundPlay: sound 'click.wav' is not in snd.arc",
                "ch.txt:6: warning: SoundLoad: sound 'door.ogg' is not in snd.arc (it has 'door.wav')",
            }));
}

// Checks one script, named a.txt in the messages, against the text of a variable.csv. Setting the
// declarations is what turns the variable lookups on; archive names stay unset, so file names are
// still not looked up.
std::vector<std::string> LintWithVariables(const std::string& script, const std::string& declarations) {
  ScriptLinter linter;
  linter.AddScript("a.txt", script);
  linter.SetVariableDeclarations(declarations);
  return Messages(linter);
}

// The wording depends on the role of the name. A missing or unfit target makes the command do
// nothing, while an unknown name used as a value reads as 0. Mov and Add accept a string variable
// as target, Sub does not, and both sides of a condition are checked, so "(5<count)" passes with
// the number on the left.
TEST(Lint, VariablesThatCommandsAndConditionsNameMustBeDeclared) {
  const std::string declarations = "kind,name,initial,min,max\r\nINT,Count,0,0,10\r\nSTR,title,x\r\n";
  struct Case {
    const char* tag;
    const char* message;  // "" when the tag is fine
  } cases[] = {
      {"<Inc count>", ""},  // case is ignored
      {"<Mov title,abc>", ""},
      {"<Add title,count>", ""},
      {"<Mov nobody,3>", "warning: Mov: 'nobody' is not declared in variable.csv: the command does nothing"},
      {"<Inc nobody>", "warning: Inc: 'nobody' is not declared in variable.csv: the command does nothing"},
      {"<Sub title,1>", "warning: Sub: 'title' is a string variable: the command does nothing"},
      {"<Rnd count,1,6>", ""},
      {"<Rnd count,1,top>",
       "warning: Rnd: argument 3 'top' is neither a number nor an integer variable of variable.csv: it reads as 0"},
      {"<TW waiting>",
       "warning: TW: argument 1 'waiting' is neither a number nor an integer variable of variable.csv: it reads "
       "as 0"},
      {"<TW count>", ""},
      {"<ImagePry 1,->", ""},
      {"<WinNumber title>", "warning: WinNumber: 'title' is a string variable: nothing is shown"},
      {"<WinString count>", "warning: WinString: 'count' is no string variable of variable.csv: nothing is shown"},
      {"<If a,(count>=3),|,(5<count)>", ""},
      {"<If a,(cnt>=3)>",
       "warning: If: 'cnt' in the condition '(cnt>=3)' is neither a number nor an integer variable of "
       "variable.csv: it reads as 0"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected;
    if (*c.message) expected.push_back(std::string("a.txt:2: ") + c.message);
    EXPECT_EQ(LintWithVariables(std::string("[a]\r\n") + c.tag + "\r\n<KW>\r\n", declarations), expected) << c.tag;
  }
  // Without the list nothing is looked up.
  EXPECT_EQ(Lint({{"a.txt", "<Inc nobody>\r\n<KW>\r\n"}}), std::vector<std::string>{});
}

// A scene line holds a number, a script, the word フラグ and the variable that unlocks it. The script
// must exist, the third field must be exactly フラグ and the variable must be a declared integer; a
// failure of one of these gives its own message.
TEST(Lint, TheSceneAndMusicListsNameScriptsSoundsAndVariablesThatExist) {
  ScriptLinter linter;
  linter.AddScript("ch1.txt", "<KW>\r\n");
  linter.SetArchiveNames(2, {"bgm01.ogg"});
  linter.SetVariableDeclarations("kind\r\nINT,g_root001,0,0,1\r\n");
  linter.AddList("回想リストグループ1.csv",
                 "title\r\nheading\r\n(page one)\r\n"
                 "1,ch1.txt,フラグ,g_root001\r\n"      // 4: fine
                 "2,CH9.txt,フラグ,g_root001\r\n"      // 5: no such script
                 "3,ch1.txt,フラグ,g_root999\r\n"      // 6: undeclared
                 "4,ch1.txt,flag,g_root001\r\n"        // 7: locked for ever
                 "5,×\r\n"                             // 8: an empty slot
                 "【page two】\r\n"                    // 9
                 "6,bgm01.ogg,フラグ,g_root001\r\n");  // 10
  // This list is added second but its messages are expected first, so the output does not follow
  // the order of the AddList calls. It agrees with an order by list name.
  linter.AddList("サウンドリスト.csv",
                 "title,3\r\nheading\r\n"
                 "1,BGM01.ogg,morning\r\n"  // 3: fine
                 "2,lost.ogg,gone\r\n"      // 4
                 "3,ed1.mpg,movie\r\n"      // 5: a movie, not looked for
                 "4,nope.txt,script\r\n"    // 6
                 "5,song.wav,wave\r\n");    // 7
  // nothing.txt does not exist either, but no message is expected: a list is checked by the rules
  // that go with its name, and other.csv has none.
  linter.AddList("other.csv", "1,nothing.txt\r\n");
  EXPECT_EQ(
      Messages(linter),
      (std::vector<std::string>{
          "サウンドリスト.csv:4: warning: sound 'lost.ogg' is not in snd.arc",
          "サウンドリスト.csv:6: warning: script 'nope.txt' does not exist",
          "サウンドリスト.csv:7: warning: 'song.wav' is neither music (.ogg), a movie (.mpg) nor a script (.txt): "
          "it does nothing",
          "回想リストグループ1.csv:5: warning: script 'CH9.txt' does not exist",
          "回想リストグループ1.csv:6: warning: the variable 'g_root999' is no integer variable of variable.csv: "
          "it never unlocks the scene",
          "回想リストグループ1.csv:7: warning: the third field 'flag' is not フラグ: the scene stays locked",
          "回想リストグループ1.csv:10: warning: 'bgm01.ogg' is no script (.txt): the scene cannot be replayed",
      }));
}

TEST(Lint, TheVariableListIsCheckedLineByLine) {
  const std::string list =
      "INT,first,0,0,1\r\n"    // 1: the header, never read
      "INT,count,0,0,100\r\n"  // 2
      "数値,score,0,0,9\r\n"   // 3: an unknown kind is an integer
      "INT,short,0\r\n"        // 4: two fields missing
      "INT,range,5,10,1\r\n"   // 5: empty range
      "INT,word,zero,0,1\r\n"  // 6
      "STR,Count,abc\r\n"      // 7: declared again (case ignored)
      ",,\r\n"                 // 8: no name
      "\r\n"                   // 9: ends the list
      "INT,lost,0,0,1\r\n";    // 10
  // The script uses three names to show what the list really declares. first stands on the header
  // line and lost behind the empty line, so both count as undeclared; score has an unknown kind
  // but still becomes an integer variable, so its Inc passes.
  EXPECT_EQ(LintWithVariables("<Inc first><Inc lost><Inc score>\r\n<KW>\r\n", list),
            (std::vector<std::string>{
                "a.txt:1: warning: Inc: 'first' is not declared in variable.csv: the command does nothing",
                "a.txt:1: warning: Inc: 'lost' is not declared in variable.csv: the command does nothing",
                "variable.csv:1: warning: the first line is the header and is never read: the declarations start "
                "on line 2",
                "variable.csv:3: warning: the kind '数値' is neither INT nor STR: it declares an integer variable",
                "variable.csv:4: warning: an INT line has 5 fields (kind,name,initial,minimum,maximum), this one 3",
                "variable.csv:5: warning: the minimum 10 is above the maximum 1: every value becomes the maximum",
                "variable.csv:6: warning: field 3 'zero' is not a number: it reads as 0",
                "variable.csv:7: warning: the variable 'Count' is declared again (line 2 is the one used)",
                "variable.csv:8: warning: the variable has no name",
                "variable.csv:10: warning: an empty line above ends the declarations: this line and the ones after "
                "it are not read",
            }));
}

// A loop is reported when a Jump goes back to a label in the same script and nothing in between
// can wait or leave. KW, TW, SltRun and an If that may jump out each prevent the warning; Inc,
// ImageMove and plain text do not.
TEST(Lint, AJumpBackWithNothingBetweenThatWaitsIsALoopForEver) {
  struct Case {
    const char* script;
    bool loops;
  } cases[] = {
      {"[loop]\r\n<Inc n>\r\n<Jump loop>\r\n<KW>\r\n", true},
      {"[loop]<Jump loop>\r\n<KW>\r\n", true},
      {"[loop]\r\n<Inc n>\r\n<Jump a.txt,loop>\r\n<KW>\r\n", true},  // this file by name
      {"[loop]\r\n<ImageMove 0,30,1,1>text\r\n<Jump loop>\r\n<KW>\r\n", true},
      {"[loop]\r\n<Inc n>\r\n<KW>\r\n<Jump loop>\r\n<KW>\r\n", false},  // a page each time round
      {"[loop]\r\n<TW 100>\r\n<Jump loop>\r\n<KW>\r\n", false},
      {"[loop]\r\n<Inc n>\r\n<If out,(n>=3)>\r\n<Jump loop>\r\n[out]\r\n<KW>\r\n", false},
      {"[loop]\r\n<SltAdd 0,loop,again>\r\n<SltRun>\r\n<Jump loop>\r\n<KW>\r\n", false},
      {"<Jump ahead>\r\n<Inc n>\r\n[ahead]\r\n<KW>\r\n", false},      // forward
      {"[loop]\r\n<Inc n>\r\n<Jump b.txt,loop>\r\n<KW>\r\n", false},  // another file
  };
  for (const Case& c : cases) {
    // b.txt has its own label named loop, so the jump to another file has a valid target and tests
    // only that such a jump is not taken for a loop.
    std::vector<std::string> lines = Lint({{"a.txt", c.script}, {"b.txt", "[loop]<KW>\r\n"}});
    bool warned = false;
    // Only a part of the message is searched for, so other messages about these short scripts
    // would not disturb the result. The exact text is checked once, below.
    for (const std::string& line : lines) warned |= line.find("the story loops here for ever") != std::string::npos;
    EXPECT_EQ(warned, c.loops) << c.script;
  }
  EXPECT_EQ(
      Lint({{"a.txt", "<KW>\r\n[loop]\r\n<Inc n>\r\n<Jump loop>\r\n<KW>\r\n"}}),
      std::vector<std::string>{"a.txt:4: warning: Jump back to 'loop' (line 2) with nothing between that waits or "
                               "leaves: the story loops here for ever"});
}

TEST(Lint, BrokenTargetsWithTheirLines) {
  std::string main =
      "[top]\r\n"
      "<Jump nowhere>\r\n"                          // 2
      "<JumpR sub.txt,missing>\r\n"                 // 3
      "<Jump gone.txt,top>\r\n"                     // 4
      "<If main.txt,top,a==1>\r\n"                  // 5: fine
      "<If lost,a==1>\r\n"                          // 6
      "<SltAdd 0,sub.txt,nolabel,text>\r\n"         // 7
      "<SltMaskAdd 0,other.txt,x,1,2,3>\r\n"        // 8
      "<DemoRun sub.txt,s><TarotAdd 0,c,1,no>\r\n"  // 9
      "<KW>\r\n";
  EXPECT_EQ(Lint({{"main.txt", main}, {"sub.txt", "[s]<KW>\r\n"}}),
            (std::vector<std::string>{
                "main.txt:2: error: Jump: label 'nowhere' does not exist in 'main.txt'",
                "main.txt:3: error: JumpR: label 'missing' does not exist in 'sub.txt'",
                "main.txt:4: error: Jump: script file 'gone.txt' does not exist",
                "main.txt:6: error: If: label 'lost' does not exist in 'main.txt'",
                "main.txt:7: error: SltAdd: label 'nolabel' does not exist in 'sub.txt'",
                "main.txt:8: error: SltMaskAdd: script file 'other.txt' does not exist",
                "main.txt:9: error: TarotAdd: label 'no' does not exist in 'main.txt'",
            }));
}

// The text in brackets at the end of a message is the command's argument list, with optional
// arguments in square brackets. Too few arguments is an error, too many is a warning. Index limits
// belong to the command: SltAdd stops at entry 4, while SltMaskAdd still takes 9.
TEST(Lint, ArgumentCountsAndKindsFollowTheCommandReference) {
  struct Case {
    const char* tag;
    const char* message;  // "" when the tag is fine
  } cases[] = {
      {"<ImageLoad 0,bg.bmp>", ""},
      {"<ImageLoad 0,bg.bmp,左,3>", ""},
      {"<ImageLoad 0>", "error: ImageLoad: too few arguments (slot, file, [place1], [place2], [place3])"},
      {"<ImageMove 0,30,100,200,ON,+,-,extra>",
       "warning: ImageMove: too many arguments (slot, frames, x, y, [wait], [dir x], [dir y])"},
      {"<ImageMove 0,30px,100,200>",
       "warning: ImageMove: argument 2 '30px' is not a number (slot, frames, x, y, [wait], [dir x], [dir y])"},
      {"<ImageMove slot_var,30,-100,+5>", ""},
      {"<ImagePry 1,->", ""},
      {"<ImagePry 1,3x>", "warning: ImagePry: argument 2 '3x' is neither a number nor \"-\" (slot, priority | -)"},
      {"<KW 1>", "warning: KW: too many arguments (no arguments)"},
      {"<TW>", "error: TW: too few arguments (ms)"},
      {"<Update>", ""},
      {"<Update cross,500>", ""},
      {"<Update Crosss,500>",
       "warning: Update: argument 1 'Crosss' is not one of "
       "Cross,MaskCross,MaskCrossR,Waip,Circle,Blind,Water,NoiseC,ImageCross,ImageBlind,Pattern "
       "([type], [duration ms], [file], [p3], [p4], [p5])"},
      {"<ImageMove 0,30,100,200,ON,+,*>",
       "warning: ImageMove: argument 7 '*' is not one of +,- (slot, frames, x, y, [wait], [dir x], [dir y])"},
      {"<If a,(x==1),|,(y<2),&,(z>=3)>", ""},
      {"<If a,(x>)>", "warning: condition '(x>)' has nothing on one side of '>': that side reads as 0"},
      {"<SoundLoad 19,a.ogg>", ""},
      {"<SoundLoad 20,a.ogg>", "warning: SoundLoad: channel 20 is outside 0..19: the command does nothing"},
      {"<SoundRun -1,Play>", "warning: SoundRun: channel -1 is outside 0..19: the command does nothing"},
      {"<SoundInit ALL>", ""},
      {"<SltAdd 5,a,text>", "warning: SltAdd: entry 5 is outside 0..4: the command does nothing"},
      {"<SltMaskAdd 9,a,1,2,3>", ""},
      {"<WinCurrent 3>", "warning: WinCurrent: window 3 is outside 0..2: the command does nothing"},
      {"<TarotAdd 7,c.bmp,1,a>", "warning: TarotAdd: slot 7 is outside 0..6: the command does nothing"},
      {"<ImageLoad 0，bg.bmp>",
       "error: ImageLoad: too few arguments (slot, file, [place1], [place2], [place3]); a full-width '，' does not "
       "separate arguments: use ','"},
      {"＜KW＞", "warning: '＜KW＞' is text shown on the page, not a tag: a tag is written with the ASCII '<' and '>'"},
      {"（＜ここ＞は本文）", ""},
      {"<If a,==3>", "warning: condition '==3' has nothing on one side of '==': that side reads as 0"},
  };
  for (const Case& c : cases) {
    // The label in front gives the cases that name "a" a valid target, and the KW with its line
    // break behind keeps the tag from ending the file, which would add a message of its own.
    std::string text = std::string("[a]\r\n") + c.tag + "\r\n<KW>\r\n";
    std::vector<std::string> lines = Lint({{"a.txt", text}});
    std::vector<std::string> expected;
    if (*c.message) expected.push_back(std::string("a.txt:2: ") + c.message);
    EXPECT_EQ(lines, expected) << c.tag;
  }
  // The loop below uses one index for both lists, so a difference in length must end the test here
  // instead of reading past the shorter one.
  ASSERT_EQ(CommandReference().size(), CommandTable::Names().size());
  // The two tables are matched by position: a command added to one must be added to the other at
  // the same place, or all the entries behind it are off by one.
  for (size_t i = 0; i < CommandReference().size(); ++i)
    EXPECT_EQ(CommandReference()[i].name, CommandTable::Names()[i]) << i;
}

TEST(Lint, CommandsLimitsAndEndings) {
  // Every line breaks a different rule in one script, which also shows that a message does not
  // stop the check. The messages are expected in line order.
  std::string text = "<Foo 1><imageload 0,a.bmp>\r\n";  // 1: unknown command, case ignored
  // Only "a" is reported as a condition. "b" stands in the next argument, which is the place of
  // the joining & or |.
  text += "<If x,a,b>\r\n";                             // 2: conditions without comparison
  text += "[" + std::string(70, 'L') + "]\r\n";         // 3: label over 64 bytes
  text += "[dup]\r\n[DUP]\r\n";                         // 4, 5
  // The 300 bytes exceed both limits at once, that of the whole tag and that of a single argument,
  // so this line gives two errors.
  text += "<Mov a," + std::string(300, 'x') + ">\r\n";  // 6: tag and argument over 259
  text += std::string(1100, 't') + "<KW>\r\n";          // 7: text run over 1023
  text += "<Mov";
  // 55 times " 1," and the closing "1" make 56 arguments. That is above the limit of 50 for any
  // command and above the two that Mov takes, hence an error and a warning for the same line.
  for (int i = 0; i < 55; ++i) text += " 1,";
  text += "1>\r\n";         // 8: more than 50 arguments
  text += "<KW>tail text";  // 9: never shown
  std::vector<std::string> lines = Lint({{"a.txt", text}});
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "a.txt:1: error: unknown command 'Foo'",
                       "a.txt:2: error: condition 'a' has no comparison (=, ==, !=, <, <=, >, >=): it never holds",
                       "a.txt:2: error: If: label 'x' does not exist in 'a.txt'",
                       "a.txt:3: error: label '" + std::string(70, 'L') + "' is longer than 64 bytes",
                       "a.txt:5: warning: label 'DUP' is defined again (line 4 is the one used)",
                       "a.txt:6: error: tag longer than 259 bytes",
                       "a.txt:6: error: Mov has an argument longer than 259 bytes",
                       "a.txt:7: error: text run longer than 1023 bytes between two tags",
                       "a.txt:8: error: Mov has more than 50 arguments",
                       "a.txt:8: warning: Mov: too many arguments (variable, value)",
                       "a.txt:9: warning: text after the last tag is never shown",
                   }));
  EXPECT_EQ(Lint({{"d.txt", "<KW\r\ntext<KW>\r\n<If a,(x<3)>\r\n[a]<KW>\r\n"}}),
            std::vector<std::string>{"d.txt:1: error: '<' inside the tag (line 2): is the '>' of this tag missing? The "
                                     "tag runs on up to the next '>'"});
  // Nothing follows the label, not even a line break.
  EXPECT_EQ(Lint({{"b.txt", "<KW>\r\n[end]"}}),
            std::vector<std::string>{"b.txt:2: warning: label 'end' ends the file: it cannot be jumped to"});
  // The interpreter drops the segment that reaches the end of the script, so a final tag needs at
  // least a line break behind it to run.
  EXPECT_EQ(Lint({{"c.txt", "<KW>\r\n<TitleReturn>"}}),
            std::vector<std::string>{"c.txt:2: warning: the file ends right behind this tag, so it never runs: end "
                                     "the file with a line break"});
}

// ---- The sample game ----

std::string ReadSource(const std::string& relative) {
  std::string utf8 = testing_support::ReadFileText(std::string(FERRO_GAME_SOURCE_DIR) + "/" + relative);
  // As the game builder writes it: CP932 with CR LF.
  std::string sjis;
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
  // void. After a failed conversion the test is marked as failed but goes on with whatever sjis
  // holds.
  EXPECT_TRUE(platform::TryUtf8ToSjis(utf8, &sjis)) << relative;
  std::string crlf;
  // Working on single bytes is possible after the conversion because the second byte of a CP932
  // character is never a line feed. A CR already in the text is kept, so the source should have
  // plain LF line ends; CR LF would become CR CR LF.
  for (char c : sjis) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

// Keeps the neutral behaviour for everything but web addresses. These are recorded and reported as
// opened, so the story goes on as after a success while no browser starts.
class SampleHost : public NeutralStoryHost {
 public:
  bool OpenAddress(std::string_view url) override {
    opened.emplace_back(url);
    return true;
  }
  // Holds copies, since the string_view passed in need not outlive the call.
  std::vector<std::string> opened;
};

// Every script of the sample game (main.txt and the chapters it plays), as name and text.
std::vector<std::pair<std::string, std::string>> SampleScripts() {
  std::vector<std::pair<std::string, std::string>> scripts;
  // Only the msg directory itself is read, not directories below it. The order of the entries is
  // unspecified, so nothing may depend on which script comes first.
  for (const auto& entry : std::filesystem::directory_iterator(std::string(FERRO_GAME_SOURCE_DIR) + "/msg"))
    if (entry.path().extension() == ".txt")
      scripts.emplace_back(entry.path().filename().string(), ReadSource("msg/" + entry.path().filename().string()));
  return scripts;
}

TEST(SampleGame, MainScriptIsCleanAndRunsToItsEnd) {
  std::vector<std::pair<std::string, std::string>> scripts = SampleScripts();
  // Covers what the scripts show by themselves, such as jump targets, arguments and endings. The
  // variable list and the archive names are not given to this check.
  EXPECT_EQ(Lint(scripts), std::vector<std::string>{});

  MemoryFiles files;
  for (const auto& [name, text] : scripts) files.Add(kScriptSlot, name, text);
  files.Add(kDataSlot, "variable.csv", ReadSource("dat/variable.csv"));
  VariableTable variables;
  ASSERT_EQ(variables.LoadVariables(files), 1);
  // Every name the engine reads is declared.
  for (const char* name : {"g_scene_mode", "g_scene_page", "g_scene_no", "g_prologueskip", "g_zapopen", "g_endmovie1",
                           "g_endmovie2", "g_endmovie3", "g_gameover", "g_flow_menu_5", "g_root011", "g_zap316",
                           "g_te407", "g_bad401", "flow_page", "flow_no", "g_ts001", "g_ts100"}) {
    EXPECT_NE(variables.FindInt(name), nullptr) << name;
  }
  EXPECT_NE(variables.FindStr("DATE"), nullptr);
  // Compares the variables created with the lines counted, so a line of variable.csv that was
  // counted but gave no variable makes the test fail.
  EXPECT_EQ(variables.IntCount() + variables.StrCount(), variables.LineCount());

  platform::ManualClock clock(0);
  platform::SetClock(&clock);
  SampleHost host;
  CInterpreter interp(variables, files, host);
  interp.SetRandom([] { return 5; });  // the die shows 6
  // Leaving the game belongs to the game main task; here it ends the run.
  bool left = false;
  // A command that nobody registered does nothing, so without this handler the script would run
  // past TitleReturn and the loop below would never see the end.
  interp.Commands().Register("TitleReturn", [&](const TagArguments&) {
    left = true;
    return kStepStop;
  });
  ASSERT_EQ(interp.LoadScript("main.txt"), 1);
  // Play it through: every key wait is released, every timed wait runs out.
  for (int frame = 0; frame < 5000 && !left; ++frame) {
    // Five seconds pass in each frame, so a wait of up to 5000 ms has run out when WaitPending is
    // asked. Its result is not needed.
    clock.Advance(5000);
    interp.WaitPending();
    if (interp.KeyWaiting()) interp.ReleaseKeyWait();
    interp.StepScript();
  }
  // The clock is a local of this test, so the global pointer must be cleared before it goes out of
  // scope.
  platform::SetClock(nullptr);
  EXPECT_TRUE(left);
  EXPECT_EQ(variables.GetInt("count"), 1);
  EXPECT_EQ(variables.GetInt("dice"), 6);
  EXPECT_EQ(variables.GetInt("fixed"), 5);
  EXPECT_EQ(variables.GetInt("route"), 1);  // the detour called the subroutine once
  EXPECT_EQ(variables.GetInt("G_clear"), 1);
  EXPECT_EQ(interp.PlayMode(), kPlayNormal);  // the demo section ended
  // A depth of 0 means that no call entry is left over: a JumpR without its Return would still be
  // on the stack.
  EXPECT_EQ(interp.State().call_stack.depth, 0);
  EXPECT_TRUE(host.opened.empty());  // G_web is 0
  char text[kStrValueSize];
  variables.GetStr("hero_name", text, sizeof text);
  // String variables hold CP932 bytes, as the scripts do, so the expected name is converted before
  // the comparison.
  EXPECT_EQ(std::string(text), platform::Utf8ToSjis(u8"あかね"));  // "あか" and "ね" joined
  variables.GetStr("dice_text", text, sizeof text);
  // The number rolled into dice arrives here as text in a string variable.
  EXPECT_STREQ(text, "6");
}

}  // namespace
}  // namespace script
