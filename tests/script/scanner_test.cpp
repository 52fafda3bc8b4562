// The script scanner: segments, labels, tags and arguments.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scanner_model.h"
#include "script/script_state.h"
#include "script/script_text.h"

namespace script {
namespace {

// Keeps the tag flag beside the text, so a run and a tag of equal text do not compare as equal.
struct Segment {
  bool tag;
  std::string text;
  bool operator==(const Segment& o) const { return tag == o.tag && text == o.text; }
};

// Lets gtest print a mismatching segment as readable text, with its kind in front.
std::ostream& operator<<(std::ostream& os, const Segment& s) { return os << (s.tag ? "tag:" : "run:") << s.text; }

// Every segment of a text, as the interpreter fetches them (without dropping the last one).
std::vector<Segment> Segments(std::string_view text, bool window_has_text = false) {
  std::vector<Segment> out;
  uint32_t size = static_cast<uint32_t>(text.size());
  uint32_t position = 0;
  char buffer[kRunSize];
  while (position < size) {
    SegmentInfo info;
    uint32_t next = NextSegment(text.data(), size, position, buffer, sizeof buffer, window_has_text, &info);
    // EXPECT_GT records a failure but does not leave the function, so the break below is what
    // prevents an endless loop when a call does not advance.
    EXPECT_GT(next, position) << "no progress";
    EXPECT_LE(next, size);
    if (next <= position) break;
    // A call can advance without giving a segment, for example over text with no tag behind it;
    // the buffer is then empty and is left out of the list.
    if (buffer[0] != '\0') out.push_back({info.is_tag, buffer});
    position = next;
  }
  return out;
}

// The label "[start]" leaves no text, so the first segment is already the tag. Behind "<KW>" the
// note is dropped up to its line break, and the break goes too because the run is still empty, so
// "<If" follows at once. Its ">" in parentheses does not end it, and "text[mid]more" joins to
// "textmore" once the label is taken out.
TEST(NextSegment, CutsTextIntoRunsAndTags) {
  std::string text =
      "[start]<ImageLoad 0,bg01.bmp,0,0>\r\n【name】line one\r\n<KW>// note\r\n<If lbl,(a>3)>text[mid]more<TW 5>";
  std::vector<Segment> expected = {
      {true, "<ImageLoad 0,bg01.bmp,0,0>"},
      {false, "【name】line one\r\n"},
      {true, "<KW>"},
      {true, "<If lbl,(a>3)>"},
      {false, "textmore"},
      {true, "<TW 5>"},
  };
  EXPECT_EQ(Segments(text), expected);
}

// Index 1 is the run between the two tags. With an empty window its leading "\r\n" is dropped;
// with text in the window the break is part of the output.
TEST(NextSegment, LineBreakAtTheStartOfARunIsKeptOnlyWhenTheWindowHoldsText) {
  std::string text = "<KW>\r\n【x】y<KW>";
  EXPECT_EQ(Segments(text, false)[1], (Segment{false, "【x】y"}));
  EXPECT_EQ(Segments(text, true)[1], (Segment{false, "\r\n【x】y"}));
}

TEST(NextSegment, CommentsAreDroppedFromRunsAndHideTags) {
  // The "<KW>" inside the block comment neither ends the run nor appears as a tag, so "a" and "b"
  // join into one run.
  EXPECT_EQ(Segments("a/* <KW> */b<KW>"), (std::vector<Segment>{{false, "ab"}, {true, "<KW>"}}));
  // A line comment ends before its line break, so "\r\n" stays in the run, which already holds
  // "a".
  EXPECT_EQ(Segments("a// <KW>\r\nb<KW>"), (std::vector<Segment>{{false, "a\r\nb"}, {true, "<KW>"}}));
  // Inside a tag a comment is not recognised while the tag's end is searched for.
  EXPECT_EQ(Segments("<Mov a,1 /* > */>"), (std::vector<Segment>{{true, "<Mov a,1 /* >"}}));
}

// A run is handed out only when a tag follows it. Offset 4 lies just behind "<KW>", so the call
// finds no further tag, moves to the end of the text and leaves the buffer empty.
TEST(NextSegment, TextAfterTheLastTagIsNeverAReturnedSegment) {
  std::string text = "<KW>never shown";
  char buffer[kRunSize];
  uint32_t next = NextSegment(text.data(), text.size(), 4, buffer, sizeof buffer, true);
  EXPECT_EQ(next, text.size());
  EXPECT_STREQ(buffer, "");
}

TEST(NextSegment, UnclosedItemsStopAtTheEndOfTheText) {
  // The text is not terminated: scans must stop at its size, never at a NUL behind it.
  for (std::string text : {"abc/* <KW>", "abc// <KW>", "<KW", "abc\x82", "[abc", "<If a,(b>"}) {
    std::string padded = text + "<KW>";  // bytes behind the size that a runaway scan would find
    char buffer[kRunSize];
    SegmentInfo info;
    // Passes the buffer of padded with the size of text, so the added "<KW>" lies out of bounds. A
    // scan that ignored the size would take it as a tag, or, after "abc\x82", pair its "<" with
    // the lone lead byte.
    uint32_t next = NextSegment(padded.data(), text.size(), 0, buffer, sizeof buffer, false, &info);
    EXPECT_LE(next, text.size()) << text;
    EXPECT_FALSE(info.is_tag) << text;
  }
}

// The run must keep the whole word and the table must hold just "lbl". Taking 0x5B for a bracket
// would start the label in the middle of the word and so change both results.
TEST(NextSegment, TrailBytesAreNeverDelimiters) {
  // "ー" is 0x81 0x5B: its second byte is "[" and must not start a label.
  std::string text = "テーマ[lbl]<KW>\r\n";
  EXPECT_EQ(Segments(text)[0], (Segment{false, "テーマ"}));
  std::vector<LabelEntry> labels = BuildLabelTable(text.data(), text.size());
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_STREQ(labels[0].name, "lbl");
}

TEST(NextSegment, AnOverlongRunIsCutAndReported) {
  struct Case {
    std::string unit;
    size_t kept;
  };
  // One buffer byte is kept for the terminator, which leaves 1023 for text. Single bytes fill that
  // exactly; two-byte characters stop at 1022, as half a character must not be written.
  for (const Case& c : {Case{"a", 1023}, Case{"あ", 1022}}) {
    std::string text;
    while (text.size() < 1100) text += c.unit;
    text += "<KW>";
    char buffer[kRunSize];
    SegmentInfo info;
    uint32_t next = NextSegment(text.data(), text.size(), 0, buffer, sizeof buffer, false, &info);
    EXPECT_TRUE(info.overflow);
    EXPECT_EQ(std::string(buffer).size(), c.kept);
    // The rest before the tag is dropped: the next segment is the tag.
    EXPECT_EQ(next, text.size() - 4);
    // Continues from the returned offset, which is the "<" of the four-byte "<KW>", to show that
    // the cut run does not hide the tag behind it.
    NextSegment(text.data(), text.size(), next, buffer, sizeof buffer, false, &info);
    EXPECT_TRUE(info.is_tag);
  }
}

// Random texts made of the bytes the scanner acts on, of lead and trail bytes (also lead bytes in pairs
// that end a run or hold a delimiter as second half) and of plain text, in runs long enough for the wide
// searches and past the run limit: every segment, offset and flag as the byte-by-byte model gives them.
TEST(NextSegment, MatchesTheByteByByteModelOnRandomTexts) {
  // The order matters: index 14 is the slot for the NUL byte and is tested by number below, so a
  // piece inserted before it would shift the slot.
  static const char* const kPieces[] = {"<",
                                        ">",
                                        "[",
                                        "]",
                                        "/",
                                        "*",
                                        "(",
                                        ")",
                                        "\r",
                                        "\n",
                                        "//",
                                        "/*",
                                        "*/",
                                        "\r\n",
                                        "" /* a NUL byte */,
                                        "\x81",
                                        "\x81[",
                                        "\x81<",
                                        "\x81/",
                                        "\x9F\x81",
                                        "\xE0",
                                        "\xFC\xFC",
                                        "\x82\xA0",
                                        "\x83\x5B",
                                        "ー",
                                        "あ",
                                        "テ",
                                        "a",
                                        "bc",
                                        " ",
                                        "<KW>",
                                        "[lbl]",
                                        "【名】",
                                        "ordinary text of some length ",
                                        "ながい日本語のせりふがつづく。"};
  // A C string cannot carry a NUL as content, so the byte is kept as a std::string of length one
  // and appended in place of piece 14.
  const std::string nul(1, '\0');
  // A fixed seed gives the same texts on each run, so the round and offset in a failure message
  // lead back to the same case.
  uint64_t seed = 12345;
  auto next = [&seed] {
    // The product wraps modulo 2^64, which is defined for unsigned types. The shift keeps the
    // upper 31 bits, because the low bits of such a generator repeat after short periods.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(seed >> 33);
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Every tenth round aims at 1000 to 2499 bytes, so that runs can pass the 1023-byte limit; the
    // others stay below 200 and mix delimiters densely.
    const uint32_t target = round % 10 == 0 ? 1000 + next() % 1500 : next() % 200;
    const uint32_t plain = next() % 4;  // how often the long plain pieces come
    while (text.size() < target) {
      // Indexes past the 35 pieces stand for long plain text. With plain at 3 the range is 47, so
      // 12 of 47 values pick it; with plain at 0 it comes only from its ordinary entries.
      const uint32_t k = next() % (sizeof kPieces / sizeof kPieces[0] + plain * 4);
      if (k >= sizeof kPieces / sizeof kPieces[0]) {
        text += k % 2 ? "ながい日本語のせりふがつづく。" : "ordinary text of some length ";
      } else if (k == 14) {
        text += nul;
      } else {
        text += kPieces[k];
      }
    }
    // In about half of the rounds the text is cut at a random byte, which can split a character, a
    // comment mark or a tag. The + 1 admits the full length as well.
    if (next() % 2) text.resize(next() % (text.size() + 1));
    const uint32_t size = static_cast<uint32_t>(text.size());
    for (bool window_has_text : {false, true}) {
      uint32_t position = 0;
      // Each step moves at least one byte and the texts stay well below 4000 bytes, so the step
      // limit is only a second guard against an endless loop.
      for (int steps = 0; position < size && steps < 4000; ++steps) {
        char buffer[kRunSize];
        SegmentInfo info;
        const uint32_t got = NextSegment(text.data(), size, position, buffer, sizeof buffer, window_has_text, &info);
        const model::Result want = model::NextSegment(text, position, window_has_text);
        // ASSERT leaves the test at the first difference; going on from a wrong offset would only
        // report errors that follow from it.
        ASSERT_EQ(got, want.next) << "round " << round << " at " << position;
        ASSERT_STREQ(buffer, want.out.c_str()) << "round " << round << " at " << position;
        ASSERT_EQ(info.is_tag, want.info.is_tag) << "round " << round << " at " << position;
        ASSERT_EQ(info.overflow, want.info.overflow) << "round " << round << " at " << position;
        ASSERT_EQ(info.found_tag, want.info.found_tag) << "round " << round << " at " << position;
        ASSERT_EQ(info.tag_open, want.info.tag_open) << "round " << round << " at " << position;
        ASSERT_EQ(info.tag_length, want.info.tag_length) << "round " << round << " at " << position;
        // A small output buffer takes the start of the segment, whole characters only.
        char small[100];
        NextSegment(text.data(), size, position, small, sizeof small, window_has_text);
        // Output that fits in 99 bytes is expected whole. Longer output is expected as the longest
        // prefix of whole characters within 99, so a two-byte character that straddles the limit
        // is left out entirely.
        const size_t kept =
            want.out.size() < sizeof small ? want.out.size() : SjisPrefixLength(want.out, sizeof small - 1);
        ASSERT_STREQ(small, want.out.substr(0, kept).c_str()) << "round " << round << " at " << position;
        // Labels go through the same search.
        const Delimited label = FindDelimited(text.data(), size, position, nullptr, 0, '[', ']');
        const Delimited label_model = model::FindDelimited(text, position, '[', ']');
        ASSERT_EQ(label.found, label_model.found) << "round " << round << " at " << position;
        ASSERT_EQ(label.stop, label_model.stop) << "round " << round << " at " << position;
        ASSERT_EQ(label.length, label_model.length) << "round " << round << " at " << position;
        // Moves on by at least one byte even if the scanner and the model agreed on an offset that
        // does not advance.
        position = got > position ? got : position + 1;
      }
    }
  }
}

// Seven bytes of "<Mov a," and 147 two-byte characters make 301 bytes before the ">", more than
// the argument buffer size to which a returned tag is cut.
TEST(NextSegment, AnOverlongTagIsCutOnACharacterBoundary) {
  std::string text = "<Mov a,";
  while (text.size() < 300) text += "あ";
  text += ">x";
  char buffer[kRunSize];
  SegmentInfo info;
  uint32_t next = NextSegment(text.data(), text.size(), 0, buffer, sizeof buffer, false, &info);
  EXPECT_TRUE(info.is_tag);
  // The offset follows the real end of the tag and not the cut: it points at the "x" behind ">".
  EXPECT_EQ(next, text.size() - 1);
  EXPECT_LE(std::string(buffer).size(), kArgumentSize - 1);
  EXPECT_EQ(std::string(buffer).size() % 2, 1u);  // "<Mov a," is 7 bytes, then whole characters only
}

TEST(Tags, NamesAndArguments) {
  struct Case {
    std::string tag;
    std::string name;
    std::vector<std::string> arguments;
  };
  // A blank behind the name already opens an argument, so "<WinOn >" has one empty argument where
  // "<WinOn>" has none. The bytes 0x81 0x40 form a full-width blank and separate like an ordinary
  // one. Two-byte characters in or before a name are skipped, so "Mo名v" reads as "Mov".
  const Case cases[] = {
      {"<WinOn>", "WinOn", {}},
      {"<WinOn >", "WinOn", {""}},
      {"<SoundPlay 0, a.ogg ,ON>", "SoundPlay", {"0", "a.ogg", "ON"}},
      {"<If lbl,(a>3)>", "If", {"lbl", "(a>3)"}},
      {"<If lbl,(a,b)>", "If", {"lbl", "(a", "b)"}},  // commas split inside parentheses too
      {"<\x81\x40Mov\x81\x40"
       "a\x81\x40,\t1 >",
       "Mov",
       {"a", "1"}},
      {"<Mov\r\na,\r\n 1\r\n>", "Mov", {"a", "1"}},
      {"<Mov a, b /* , c */>", "Mov", {"a", "b"}},
      {"<Mov a, b // , c\r\n>", "Mov", {"a", "b"}},
      {"<Mov 名前,xァ>", "Mov", {"名前", "xァ"}},  // "ァ" ends in 0x40, the second byte of a full-width blank
      {"<Mov 名\x81\x40>", "Mov", {"名"}},
      {"<Ｘ/WinFontColor>", "/WinFontColor", {}},
      {"<Mo名v a>", "Mov", {"a"}},
      {"<Foo a,b", "Foo", {"a"}},  // no ">": the unfinished last argument does not count
      {"<>", "", {}},
  };
  for (const Case& c : cases) {
    char name[kArgumentSize];
    // The returned offset tells ArgumentCount where the arguments begin, so the two calls belong
    // together. ParseTag does both steps at once and must agree with them.
    size_t offset = CommandName(c.tag, name, sizeof name);
    EXPECT_EQ(name, c.name) << c.tag;
    EXPECT_EQ(ArgumentCount(c.tag, offset), static_cast<int>(c.arguments.size())) << c.tag;
    TagArguments parsed;
    ParseTag(c.tag, &parsed);
    EXPECT_EQ(parsed.Name(), c.name);
    ASSERT_EQ(parsed.count, static_cast<int>(c.arguments.size())) << c.tag;
    for (size_t i = 0; i < c.arguments.size(); ++i) {
      char argument[kArgumentSize];
      EXPECT_EQ(GetArgument(c.tag, static_cast<int>(i), argument, sizeof argument), 1);
      EXPECT_EQ(argument, c.arguments[i]) << c.tag << " #" << i;
      EXPECT_EQ(parsed[static_cast<int>(i)], c.arguments[i]) << c.tag << " #" << i;
    }
    // Filled beforehand so that the check below proves that a failed GetArgument empties the
    // buffer and does not leave old content in it.
    char argument[kArgumentSize] = "junk";
    // The count itself is the first index past the last argument; GetArgument reports it with 0,
    // the parsed form with an empty string.
    EXPECT_EQ(GetArgument(c.tag, static_cast<int>(c.arguments.size()), argument, sizeof argument), 0);
    EXPECT_STREQ(argument, "");
    EXPECT_EQ(parsed[static_cast<int>(c.arguments.size())], "");
  }
}

// Sixty numbers and one long argument make 61. ParseTag counts all of them in total but stores
// only the first kMaxArguments, so "49" is the last one readable and index 50 is empty.
TEST(Tags, ArgumentsBeyondTheLimitsAreCutOrIgnored) {
  std::string tag = "<Foo ";
  for (int i = 0; i < 60; ++i) tag += std::to_string(i) + ",";
  tag += std::string(300, 'x') + ">";
  TagArguments parsed;
  ParseTag(tag, &parsed);
  EXPECT_EQ(parsed.total, 61);
  EXPECT_EQ(parsed.count, kMaxArguments);
  EXPECT_EQ(parsed[49], "49");
  EXPECT_EQ(parsed[50], "");
  char argument[kArgumentSize];
  // GetArgument searches the tag itself, so it reaches index 60, which the parsed table does not
  // hold; the 300 bytes are cut to fit its buffer.
  ASSERT_EQ(GetArgument(tag, 60, argument, sizeof argument), 1);
  EXPECT_EQ(std::string(argument), std::string(kArgumentSize - 1, 'x'));
  // Measures without the limits, which shows by how much a tag exceeds them.
  TagLimits limits = MeasureTag(tag);
  EXPECT_EQ(limits.arguments, 61);
  EXPECT_EQ(limits.longest_argument, 300u);
}

TEST(Tags, TrimArgument) {
  char buffer[64];
  // Blanks inside stay, and only the ends are trimmed. "ァ" ends in 0x40 like a full-width blank
  // but must survive, so the trim has to look at whole characters and not at the last byte.
  for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
           {" \t a b \t", "a b"}, {"\r\n\x81\x40x\x81\x40\r\n", "x"}, {"ァ", "ァ"}, {"\x81\x40", ""}, {"", ""}}) {
    // TrimArgument works in place, so each input is first copied into a writable buffer.
    std::snprintf(buffer, sizeof buffer, "%s", in.c_str());
    TrimArgument(buffer);
    EXPECT_EQ(std::string(buffer), out) << in;
  }
}

// Reading stops at the first byte that is no digit, and input without digits gives 0. Values out
// of range stick at the nearest limit and do not wrap: 2147483648 becomes INT_MAX.
TEST(ParseDecimal, SignsDigitsAndSaturation) {
  const std::pair<const char*, int32_t> cases[] = {
      {"12", 12},
      {"12abc", 12},
      {"-5", -5},
      {"+7", 7},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {" 42", 42},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"99999999999999999999", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-99999999999", INT_MIN},
  };
  for (auto [text, value] : cases) EXPECT_EQ(ParseDecimal(text), value) << text;
}

TEST(Conditions, OperandsAndOperators) {
  struct Case {
    const char* text;
    const char* left;
    const char* op;
    const char* right;
  };
  // Enclosing parentheses and outer blanks are dropped. An operator takes at most two characters,
  // so "a===1" splits into "==" and "=1". A lone operand leaves operator and right side empty.
  const Case cases[] = {
      {"a==1", "a", "==", "1"},       {" a == 1 ", "a", "==", "1"}, {"(a>3)", "a", ">", "3"},
      {"名前!=2", "名前", "!=", "2"}, {"a", "a", "", ""},           {"a===1", "a", "==", "=1"},
      {"x<=-4", "x", "<=", "-4"},
  };
  for (const Case& c : cases) {
    Condition parsed;
    ParseCondition(c.text, &parsed);
    EXPECT_STREQ(parsed.left, c.left) << c.text;
    EXPECT_STREQ(parsed.op, c.op) << c.text;
    EXPECT_STREQ(parsed.right, c.right) << c.text;
  }
  EXPECT_TRUE(Compare("=", 3, 3));
  EXPECT_TRUE(Compare("==", 3, 3));
  // Operators that Compare does not know give false whatever the values are: 3 and 4 differ, yet
  // "!" and "<>" do not hold.
  EXPECT_FALSE(Compare("!", 3, 4));
  EXPECT_FALSE(Compare("<>", 3, 4));
  EXPECT_TRUE(Compare(">=", 4, 4));
  EXPECT_FALSE(Compare(">", 4, 4));
}

TEST(Labels, TableInFileOrder) {
  std::string text = "/* [hidden] */ // [hidden2]\r\n[first]a[dup]<Jump [inside]>[dup]b\r\n[at_end]";
  std::vector<LabelEntry> labels = BuildLabelTable(text.data(), text.size());
  std::vector<std::string> names;
  // A name may fill its whole field without a terminator, so its length is found with strnlen,
  // bounded by the field size.
  for (const LabelEntry& l : labels) names.emplace_back(l.name, strnlen(l.name, kLabelSize));
  // Labels in comments are left out, while one inside a tag is listed. Both "dup" entries stay in
  // the table, in text order.
  EXPECT_EQ(names, (std::vector<std::string>{"first", "dup", "inside", "dup"}));
  LoadedScript script;
  script.Assign("a.txt", std::vector<char>(text.begin(), text.end()));
  // The lookup ignores case and returns the offset behind the "]". The first "[dup]" starts at 37
  // and is five bytes long, so the result is 42.
  EXPECT_EQ(script.FindLabel("DUP"), static_cast<int32_t>(text.find("[dup]") + 5));  // the first one wins
  EXPECT_EQ(script.FindLabel("at_end"), -1);                                         // its "]" is the last byte
  EXPECT_EQ(script.FindLabel("hidden"), -1);
}

TEST(Labels, NamesFillTheirFieldWithoutTerminatorAndLongerOnesAreCut) {
  std::string full(64, 'L');
  std::string longer = std::string(63, 'M') + "あ";  // 65 bytes: cut before the two-byte character
  std::string text = "[" + full + "]x[" + longer + "]y";
  LoadedScript script;
  script.Assign("a.txt", std::vector<char>(text.begin(), text.end()));
  ASSERT_EQ(script.Labels().size(), 2u);
  // Read with an explicit length, because all 64 bytes belong to the name and no terminator
  // follows.
  EXPECT_EQ(std::string(script.Labels()[0].name, kLabelSize), full);
  // One bracket, 64 name bytes and the closing bracket put the text behind the label at offset 66.
  EXPECT_EQ(script.FindLabel(full), static_cast<int32_t>(66));
  EXPECT_EQ(script.FindLabel(full + "tail"), 66);  // compared on at most 64 bytes
  // Only 63 bytes are kept, since half of the two-byte character would not be a valid end; that
  // leaves room for a terminator, so the name reads as a C string.
  EXPECT_EQ(std::string(script.Labels()[1].name), std::string(63, 'M'));
}

TEST(CallStack, PushRefusesWhenFullAndPopClearsTheEntry) {
  CallStack stack;
  for (int i = 0; i < kCallStackSize; ++i) EXPECT_TRUE(stack.Push(i, "f" + std::to_string(i)));
  // A refused push leaves the depth as it was, so the entries already stored stay reachable.
  EXPECT_FALSE(stack.Push(999, "over"));
  EXPECT_EQ(stack.depth, kCallStackSize);
  uint32_t position;
  char name[kNameSize];
  ASSERT_TRUE(stack.Pop(&position, name));
  // Entries come back last in, first out: the hundredth push stored position 99 and name "f99".
  EXPECT_EQ(position, 99u);
  EXPECT_STREQ(name, "f99");
  // Pop also wipes the slot it leaves, so no old position or name stays behind in the arrays.
  EXPECT_EQ(stack.positions[99], 0u);
  EXPECT_EQ(stack.names[99][0], '\0');
  stack.depth = 250;  // as a damaged save could hold
  ASSERT_TRUE(stack.Pop(&position, name));
  // Pop first brings a depth beyond the arrays back to kCallStackSize and then takes one entry, so
  // 250 ends at 99 and no index leaves the arrays.
  EXPECT_EQ(stack.depth, kCallStackSize - 1);
  stack.Clear();
  // On an empty stack Pop returns false and the depth stays 0; it must not become negative, as it
  // serves as an index.
  EXPECT_FALSE(stack.Pop(&position, name));
  EXPECT_EQ(stack.depth, 0);
}

}  // namespace
}  // namespace script
