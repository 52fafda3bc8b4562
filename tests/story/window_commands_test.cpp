// The message window commands bound to the message display.

#include "story/commands/window_commands.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "platform/window.h"
#include "presentation/message_window.h"
#include "presentation/text_renderer.h"
#include "script/command_table.h"
#include "script/script_files.h"
#include "script/variables.h"

namespace {

// Fixture that runs window tags against a real MessageDisplay without an interpreter. The display
// is built from pointers to renderer and text, so both are declared before it.
class WindowCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitBackend(platform::Backend::Headless);
    script::MemoryFiles files;
    // gold and low may take the whole int range, and town is a string variable, so the commands
    // can be tried on both kinds.
    files.Add(script::kDataSlot, "variable.csv",
              "種類,名前,初期値,最小値,最大値\r\nINT,gold,1234567,-2147483648,2147483647\r\nSTR,town,坂の町,0,0\r\n"
              "INT,low,0,-2147483648,2147483647\r\n");
    ASSERT_EQ(variables.LoadVariables(files), 1);
    renderer.Initialise();
    display.Initialise();
    const uint8_t white[3] = {255, 255, 255};
    display.NewGame(white);
    // The first hook reads skipping when called. The second appends each change of the buttons to
    // a list, so a test can check both their number and their order.
    story::RegisterWindowCommands(table, display, variables,
                                  {[this] { return skipping; }, [this](bool shown) { buttons.push_back(shown); }});
  }
  // Does the interpreter's part: after a command that answers kStepWindowSetting it applies the
  // current settings. The tests that look at text and renderer after a setting command rely on
  // this step.
  int Run(std::string_view tag) {
    script::TagArguments args;
    script::ParseTag("<" + std::string(tag) + ">", &args);
    int code = table.Execute(args);
    if (code == script::kStepWindowSetting) display.ApplyCurrentSettings();
    return code;
  }
  // The result of At is used without a check, so n must name an existing window.
  WindowSettings& Settings(int n = 0) { return display.At(n)->record.settings; }
  // Joins the cells' bytes, which are Shift-JIS, so expected text in UTF-8 has to be converted
  // before comparing.
  std::string Page(int n = 0) {
    std::string out;
    const MessageRecord& r = display.At(n)->record;
    for (int k = 0; k < r.count; ++k) out += r.cells[k].bytes;
    return out;
  }

  script::VariableTable variables;
  TextRenderer renderer;
  MessageText text;
  MessageDisplay display{&renderer, &text, nullptr};
  script::CommandTable table;
  bool skipping = false;
  std::vector<bool> buttons;
};

// The commands that answer 5 change the window's settings, and those that answer 0 mostly put
// something on the page or clear it. WinAlign is the odd one: it changes a setting and still
// answers 0.
TEST_F(WindowCommandsTest, StepCodes) {
  struct Case {
    const char* tag;
    int code;
  };
  for (Case c : {Case{"WinCurrent 0", 5},
                 Case{"WinMsgLength OFF", 5},
                 Case{"WinDefFontColor 1,2,3", 5},
                 Case{"WinDefFontSize 24", 5},
                 Case{"WinFrame ON", 5},
                 Case{"WinPos 0,0", 5},
                 Case{"WinMsgHome 0,0", 5},
                 Case{"WinFontColor 1,2,3", 5},
                 Case{"/WinFontColor", 5},
                 Case{"WinFontSize 20", 5},
                 Case{"/WinFontSize", 5},
                 Case{"WinOn", 5},
                 Case{"WinOff", 5},
                 Case{"WinImage none.bmp", 0},
                 Case{"WinClear", 0},
                 Case{"WinNumber gold", 0},
                 Case{"WinString town", 0},
                 Case{"WinRubi 坂,さか", 0},
                 Case{"WinEmo 汗", 0},
                 Case{"WinAlign 中", 0}})
    EXPECT_EQ(Run(c.tag), c.code) << c.tag;
}

TEST_F(WindowCommandsTest, ColoursSizesAndTheirDefaults) {
  Run("WinDefFontColor 10,20,300");  // low 8 bits: 300 -> 44
  Run("WinFontColor 200,0,0");
  EXPECT_EQ(Settings().colour[0], 200);
  // The closing tag goes back to the default colour set by WinDefFontColor, which is why red falls
  // from 200 to 10.
  Run("/WinFontColor");
  EXPECT_EQ(Settings().colour[0], 10);
  EXPECT_EQ(Settings().colour[2], 44);
  EXPECT_EQ(text.colour[2], 44);  // applied to the text engine
  Run("WinDefFontSize 30");
  Run("WinFontSize 18");
  EXPECT_EQ(Settings().font_size2, 18);
  EXPECT_EQ(text.font_size, 18);
  Run("/WinFontSize");
  EXPECT_EQ(Settings().font_size, 30);
  // This command answers 0, so Run applies nothing afterwards and the command itself has to pass
  // the alignment to the text engine.
  Run("WinAlign 右");
  EXPECT_EQ(Settings().align, 2);
  EXPECT_EQ(text.align, 2);
  Run("WinMsgLength ON");
  EXPECT_EQ(Settings().vertical, 1);
  EXPECT_EQ(display.At(0)->record.vertical, 1);
  // By Windows convention a face name with a leading @ is the font's form for vertical writing.
  EXPECT_EQ(renderer.Face(), "@ＭＳ ゴシック");
}

TEST_F(WindowCommandsTest, ShowingAndHiding) {
  Run("WinFrame ON,ON");
  EXPECT_EQ(Settings().hidden, 0);
  EXPECT_EQ(Settings().fade, 255);
  Run("WinOff");
  EXPECT_EQ(Settings().hidden, 1);
  EXPECT_EQ(Settings().fade, 0);
  skipping = true;
  Run("WinOn ON");
  EXPECT_EQ(Settings().hidden, 0);
  EXPECT_EQ(Settings().fade, 0);  // never a fade during skip
  // Exactly two entries: false from WinOff and true from WinOn. WinFrame showed the window as well
  // but did not touch the buttons.
  EXPECT_EQ(buttons, (std::vector<bool>{false, true}));
}

// The expected page is the four outputs in a row: the town, gold as plain digits, full-width
// digits with commas, and half-width digits with commas. The last WinNumber adds nothing.
TEST_F(WindowCommandsTest, VariablesNumbersRubyAndIcons) {
  Run("WinString town");
  Run("WinString gold");
  Run("WinNumber gold,Full,Comma");
  Run("WinNumber gold,Comma");
  Run("WinNumber town");  // not a number: nothing
  EXPECT_EQ(Page(), platform::Utf8ToSjis(u8"坂の町1234567１，２３４，５６７1,234,567"));
  // INT_MIN has no positive counterpart in an int, so this catches a conversion that simply
  // negates the value.
  EXPECT_EQ(story::NumberText(INT_MIN, false, true), "-2,147,483,648");
  EXPECT_EQ(story::NumberText(-5, true, false), platform::Utf8ToSjis(u8"－５"));
  // Zero must still give one digit.
  EXPECT_EQ(story::NumberText(0, false, true), "0");
  Run("WinClear");
  Run("WinRubi 紫苑,しおん");
  Run("WinEmo none");
  const MessageRecord& r = display.At(0)->record;
  EXPECT_EQ(r.ruby_count, 1);
  // The two characters with the ruby fill cells 0 and 1, so the icon is cell 2. An unknown icon
  // name still takes a cell, with icon number -1.
  EXPECT_EQ(r.cells[2].kind, kCellIcon);
  EXPECT_EQ(r.cells[2].icon, -1);
}

TEST_F(WindowCommandsTest, AWindowNumberOutsideTheWindowsSelectsNone) {
  Run("WinCurrent 1");
  Run("WinPos 10,500");
  EXPECT_EQ(display.At(1)->record.window_y, 500);
  Run("WinString town");
  EXPECT_FALSE(Page(1).empty());
  Run("WinClear 1");
  EXPECT_TRUE(Page(1).empty());
  // The number is kept as given and not clamped to a valid window, so the commands after it find
  // no window and must do nothing.
  Run("WinCurrent 7");
  EXPECT_EQ(display.Current(), 7);
  Run("WinFontColor 1,1,1");
  Run("WinString town");
  Run("WinOn");
  // Window 0 was never written to, window 1 was cleared above, and the text sent while 7 was
  // current must not have landed in any of the three.
  for (int n = 0; n < 3; ++n) EXPECT_TRUE(Page(n).empty());
}

}  // namespace
