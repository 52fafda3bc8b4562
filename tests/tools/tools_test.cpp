/*
 * Runs the authoring tools as real programs and checks their exit status and the text they print.
 * A test writes small inputs into a TempDir, starts a tool through RunTool and looks at what came
 * out, often by reading the file back in this process with CArchive and UnscrambleData, so that a
 * tool is not judged by its own reader alone. Literals with the u8 prefix are UTF-8, as the source
 * folders and the tools' output are; plain literals with Japanese text are Shift-JIS, as the
 * game's own files are.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <cstring>

#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/sjis.h"
#include "resources/archive.h"
#include "resources/game_profile.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::WriteFileText;

// status is the exit code, or -1 when the pipe could not be opened or the command did not exit
// normally, so neither case can pass for an expected 0, 1 or 2.
struct ToolRun {
  int status;
  std::string output;  // standard output and error
};

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// is written by closing, escaping and reopening: it's becomes 'it'\''s'. An empty string becomes
// '', which keeps an empty value after --key as an argument of its own.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Starts the program through the shell, collects its output until the end of the stream and only
// then asks for the exit status.
ToolRun RunTool(const char* program, const std::vector<std::string>& arguments) {
  std::string command = Quote(program);
  for (const std::string& a : arguments) command += " " + Quote(a);
  // popen passes on standard output only; without this the error messages the tests look for would
  // be missing from output.
  command += " 2>&1";
  ToolRun run{-1, ""};
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  // The loop above has read to the end of the stream. Closing the pipe earlier could stop a tool
  // that is still writing and change the status seen here.
  int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

ToolRun Arc(const std::vector<std::string>& arguments) { return RunTool(FERRO_ARC_PATH, arguments); }
ToolRun GameBuild(const std::vector<std::string>& arguments) { return RunTool(FERRO_GAMEBUILD_PATH, arguments); }
ToolRun Lib(const std::vector<std::string>& arguments) { return RunTool(FERRO_LIB_PATH, arguments); }
ToolRun Lint(const std::vector<std::string>& arguments) { return RunTool(FERRO_LINT_PATH, arguments); }

// Every authoring tool explains itself with --help (exit 0, its usage on standard output) and runs
// without the desktop's libraries.
TEST(Tools, HelpExitsZeroWithTheUsageAndNoToolLinksSdl) {
  // A path counts only when a comma follows it, so the list has to end with one: "a,b," gives two
  // tools, "a,b" only one.
  std::string paths = FERRO_TOOL_PATHS;
  int tools = 0;
  for (size_t start = 0, end; (end = paths.find(',', start)) != std::string::npos; start = end + 1) {
    std::string path = paths.substr(start, end - start);
    ++tools;
    ToolRun help = RunTool(path.c_str(), {"--help"});
    EXPECT_EQ(help.status, 0) << path;
    EXPECT_NE(help.output.find("usage"), std::string::npos) << path << ": " << help.output;
    // The dynamic section names every shared library the program needs.
    std::string binary = ReadFileText(path);
    // The whole file is searched as raw bytes, so the library's name must not occur anywhere in
    // the program, not even in a message.
    EXPECT_EQ(binary.find("libSDL2"), std::string::npos) << path << " needs SDL";
  }
  // An empty or badly separated list would otherwise pass without a single tool having been run.
  EXPECT_GE(tools, 4);
}

// Reads an entry of an archive with the given key ("" when it cannot be read).
std::string Entry(const std::string& archive_path, const std::string& key, const std::string& name) {
  CArchive archive;
  archive.SetKey(key);
  std::string error;
  uint32_t size = 0;
  // A failed load, a missing name and an entry of size 0 all give the same empty string, so this
  // helper suits only comparisons with content that is not empty.
  if (!archive.Load(archive_path, &error) || !archive.GetSize(name, &size)) return "";
  std::string data(size, '\0');
  return archive.Read(name, data.data()) ? data : "";
}

// Packs the same two files stored and compressed, and expects the listing and the unpacked bytes
// to agree with the inputs in both modes. The last part checks which key pack uses when none is
// given.
TEST(ArcTool, PackListAndUnpackRoundTripEveryByte) {
  TempDir dir;
  std::string big;
  // Each byte is the low eight bits of a shifted product: i = 3 gives 23757 >> 3 = 2969, which is
  // 0x0B99, so 0x99 is kept. The largest product, 299999 * 7919 = 2375692081, still fits in 32
  // unsigned bits.
  for (uint32_t i = 0; i < 300000; ++i) big += static_cast<char>((i * 7919u) >> (i % 5));
  WriteFileText(dir.File("big.bin"), big);
  // Four bytes of text and a CR LF make the 6 bytes expected in the listing below. The content is
  // already in the game's encoding, and pack must not convert it.
  WriteFileText(dir.File(u8"決定.txt"), "\x8C\x88\x92\xE8\r\n");
  for (const char* mode : {"--store", "--compress"}) {
    // mode + 2 skips the two dashes, so each mode gets its own archive, such as system-store.arc.
    // Neither is named exactly system.arc, so both fall under the ordinary default key.
    std::string archive = dir.File(std::string("system-") + (mode + 2) + ".arc");
    ToolRun pack = Arc({"pack", mode, archive, dir.File("big.bin"), dir.File(u8"決定.txt")});
    ASSERT_EQ(pack.status, 0) << pack.output;
    ToolRun list = Arc({"list", archive});
    ASSERT_EQ(list.status, 0) << list.output;
    // Name, unpacked size, stored size, offset; the first entry's data starts right after the index.
    std::string first = list.output.substr(0, list.output.find('\n'));
    if (std::string(mode) == "--store") {
      // The offset 96 is the 8-byte header plus two index entries of 44 bytes. In store mode the
      // stored size equals the unpacked size.
      EXPECT_EQ(first, "big.bin\t300000\t300000\t96");
    } else {
      // Only the name and the unpacked size are compared, 7 + 1 + 6 + 1 = 15 characters with the
      // tabs; the compressed size is left open, so the packer may change how well it compresses.
      EXPECT_EQ(first.substr(0, 15), "big.bin\t300000\t");
    }
    EXPECT_NE(list.output.find(u8"決定.txt\t6\t"), std::string::npos) << list.output;
    std::string out = dir.File(std::string("out-") + (mode + 2));
    ToolRun unpack = Arc({"unpack", archive, out});
    ASSERT_EQ(unpack.status, 0) << unpack.output;
    EXPECT_EQ(ReadFileText(out + "/big.bin"), big);
    EXPECT_EQ(ReadFileText(out + u8"/決定.txt"), "\x8C\x88\x92\xE8\r\n");
  }
  // Without --key the index of an archive not named system.arc is scrambled with "brask".
  ASSERT_EQ(Arc({"pack", dir.File("dat.arc"), dir.File("big.bin")}).status, 0);
  // The entry was packed as big.bin and is asked for in capitals, so this also checks that a
  // lookup ignores ASCII case.
  EXPECT_EQ(Entry(dir.File("dat.arc"), "brask", "BIG.BIN"), big);
  ASSERT_EQ(Arc({"pack", dir.File("system.arc"), dir.File("big.bin")}).status, 0);
  // The file name alone selects the other default key. Renaming an archive after packing would
  // therefore make the default key the wrong one for it.
  EXPECT_EQ(Entry(dir.File("system.arc"), "gromp", "big.bin"), big);
  ASSERT_EQ(Arc({"pack", "--key", "", "--store", dir.File("plain.arc"), dir.File("big.bin")}).status, 0);
  EXPECT_EQ(Entry(dir.File("plain.arc"), "", "big.bin"), big);
}

// Bad input must end in status 1 with a message that names the cause, and a failed pack must not
// leave an archive behind.
TEST(ArcTool, DamagedArchivesAndBadInputsAreErrors) {
  TempDir dir;
  WriteFileText(dir.File("a.txt"), "a");
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
  // Differs from a.txt only in its folder and in case. An archive keeps bare names and looks them
  // up without regard to case, so the two would collide.
  WriteFileText(dir.File("sub/A.TXT"), "b");
  WriteFileText(dir.File("empty.txt"), "");
  ToolRun duplicate = Arc({"pack", dir.File("x.arc"), dir.File("a.txt"), dir.File("sub/A.TXT")});
  EXPECT_EQ(duplicate.status, 1);
  EXPECT_NE(duplicate.output.find("without regard to ASCII case"), std::string::npos) << duplicate.output;
  EXPECT_EQ(Arc({"pack", dir.File("x.arc"), dir.File("empty.txt")}).status, 1);
  EXPECT_EQ(Arc({"pack", dir.File("x.arc"), dir.File("missing.txt")}).status, 1);
  // The order of unpack (ARCHIVE DIR) given to pack, and a folder among the files: said, nothing written.
  ToolRun reversed = Arc({"pack", dir.File("sub"), dir.File("x.arc")});
  EXPECT_EQ(reversed.status, 1);
  EXPECT_NE(reversed.output.find("sub: is a folder; pack takes the archive to write first"), std::string::npos)
      << reversed.output;
  ToolRun folder = Arc({"pack", dir.File("x.arc"), dir.File("sub")});
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.output.find("sub: is a folder; give its files (" + dir.File("sub") + "/*)"), std::string::npos)
      << folder.output;
  // Four of the failed calls above had x.arc as their target: the duplicate name, the empty file,
  // the missing file and the folder. One check after the last of them covers them all.
  EXPECT_FALSE(std::ifstream(dir.File("x.arc")).good());

  // Not an archive, a truncated one, one read with another key.
  ASSERT_EQ(Arc({"pack", dir.File("good.arc"), dir.File("a.txt")}).status, 0);
  std::string good = ReadFileText(dir.File("good.arc"));
  // 30 bytes reach past the 8-byte header but end inside the first 44-byte index entry, so the
  // index itself is incomplete.
  WriteFileText(dir.File("cut.arc"), good.substr(0, 30));
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"list", dir.File("a.txt")},
                                                    {"list", dir.File("cut.arc")},
                                                    {"list", "--key", "other", dir.File("good.arc")},
                                                    {"list", dir.File("none.arc")}}) {
    ToolRun list = Arc(arguments);
    EXPECT_EQ(list.status, 1) << arguments.back();
    // rfind with position 0 can match only at the very start, so this checks that the message
    // begins with the tool's name.
    EXPECT_EQ(list.output.rfind("ferro-arc: ", 0), 0u) << list.output;
  }
  // An unknown command gives 2, which keeps a wrong call apart from the 1 of a failed operation.
  EXPECT_EQ(Arc({"frobnicate"}).status, 2);
  ToolRun help = Arc({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("unpack"), std::string::npos);
}

TEST(ArcTool, UnpackRefusesNamesThatAreNotBareFileNames) {
  // An archive made by hand (the packer refuses such names): an unscrambled index with "../evil".
  std::string image(8 + 44, '\0');
  // The string is filled with zeros, so setting the lowest byte of a little-endian field is enough
  // for a small value. Here it is the entry count; the index entry follows at offset 8 with 32
  // bytes for the name.
  image[0] = 1;
  std::string name = "../evil";
  image.replace(8, name.size(), name);
  image[8 + 32] = 1;  // unpacked size 1
  image[8 + 36] = 1;  // stored size 1
  // Taken before the data byte is appended: the image is 8 + 44 = 52 bytes long, so the offset 52
  // points at the "x" that comes next.
  image[8 + 40] = static_cast<char>(image.size());
  image += "x";
  TempDir dir;
  WriteFileText(dir.File("evil.arc"), image);
  ToolRun unpack = Arc({"unpack", "--key", "", dir.File("evil.arc"), dir.File("out")});
  EXPECT_EQ(unpack.status, 1);
  EXPECT_NE(unpack.output.find("not a bare file name"), std::string::npos) << unpack.output;
  struct stat st;
  // Joined to the output folder, the name would give out/../evil, which is this path. The next
  // check shows that the output folder was not created either.
  EXPECT_NE(::stat(dir.File("evil").c_str(), &st), 0);
  EXPECT_NE(::stat(dir.File("out").c_str(), &st), 0);
}

// One source tree covers the builder's conversions: text to Shift-JIS with CR LF, layout files
// scrambled and renamed, other files copied as they are, and subfolders flattened into one archive
// for each top folder.
TEST(GameBuilder, ConvertsScramblesAndPacksTheSourceFolders) {
  TempDir src, out;
  for (const char* folder : {"msg", "dat", "system", "gra", "gra/faces"})
    ASSERT_EQ(::mkdir(src.File(folder).c_str(), 0755), 0);
  // The three leading bytes are a UTF-8 byte order mark. It must be gone from the packed script,
  // while each lone LF must have become CR LF.
  WriteFileText(src.File("msg/main.txt"), u8"\xEF\xBB\xBF【名前】こんにちは\n<KW>\n");
  // This source has CR LF already and no line end at its close; the entry must show neither a
  // doubled CR nor an added last line.
  WriteFileText(src.File("dat/variable.csv"), u8"種類,名前\r\nINT,g_a,0,0,9");
  WriteFileText(src.File("system/system2.lib.txt"), u8"入力,コマンド\n左クリック,決定\n");
  // The length is given because the data starts with a zero byte, where a plain literal would end.
  // The LF in the middle must stay a single byte, since this file is not text.
  WriteFileText(src.File("gra/faces/face.bin"), std::string("\x00\x01\n\x02", 4));
  WriteFileText(src.File("gra/.keep"), "");
  // No snd folder: snd.arc is written empty.
  ToolRun build = GameBuild({src.path(), out.path() + "/game"});
  ASSERT_EQ(build.status, 0) << build.output;
  std::string data = out.path() + "/game/";
  EXPECT_EQ(Entry(data + "msg.arc", "brask", "main.txt"), "【名前】こんにちは\r\n<KW>\r\n");
  EXPECT_EQ(Entry(data + "dat.arc", "brask", "variable.csv"), "種類,名前\r\nINT,g_a,0,0,9");
  EXPECT_EQ(Entry(data + "gra.arc", "brask", "face.bin"), std::string("\x00\x01\n\x02", 4));
  std::string lib = Entry(data + "system.arc", "gromp", "system2.lib");
  // Two layers are undone separately: Entry has dealt with the scrambled index of the archive, and
  // this call takes 0x51 off each byte of the layout file inside it.
  UnscrambleData(reinterpret_cast<uint8_t*>(lib.data()), lib.size(), 0x51);
  EXPECT_EQ(lib, "入力,コマンド\r\n左クリック,決定\r\n");
  CArchive snd;
  std::string error;
  ASSERT_TRUE(snd.Load(data + "snd.arc", &error)) << error;
  EXPECT_EQ(snd.EntryCount(), 0u);
  CArchive gra;
  ASSERT_TRUE(gra.Load(data + "gra.arc", &error));
  // face.bin from the faces subfolder is the one entry; the hidden .keep file has been left out.
  EXPECT_EQ(gra.EntryCount(), 1u);
  // What the game cannot do without is noted, and the build goes on.
  EXPECT_EQ(build.output.find("no main.txt"), std::string::npos) << build.output;
  EXPECT_EQ(build.output.find("no system2.lib.txt"), std::string::npos) << build.output;
  EXPECT_EQ(build.output.find("no variable.csv"), std::string::npos) << build.output;
  EXPECT_NE(build.output.find("note: msg has no demo.txt: the game says"), std::string::npos) << build.output;
  EXPECT_NE(build.output.find("note: system has no system1.lib.txt: the message window has no system buttons"),
            std::string::npos)
      << build.output;
}

// A ferrowind.ini in the source folder replaces the default keys, and the builder must use it and
// pass it on so that the game can read the result.
TEST(GameBuilder, AnotherTitlesProfileAndBadSources) {
  TempDir src, out;
  ASSERT_EQ(::mkdir(src.File("system").c_str(), 0755), 0);
  WriteFileText(src.File("ferrowind.ini"), "[keys]\nsystem = other\nlib = 1\n");
  WriteFileText(src.File("system/a.lib.txt"), "ab\n");
  ASSERT_EQ(GameBuild({src.path(), out.path()}).status, 0);
  // The LF first becomes CR LF, then lib = 1 raises each byte by one: a, b, 0x0D, 0x0A turn into
  // b, c, 0x0E, 0x0B.
  EXPECT_EQ(Entry(out.File("system.arc"), "other", "a.lib"), "bc\x0E\x0B");
  EXPECT_EQ(ReadFileText(out.File("ferrowind.ini")), ReadFileText(src.File("ferrowind.ini")));

  EXPECT_NE(
      GameBuild({src.path(), out.path()})
          .output.find("note: dat has no variable.csv: no variable is declared: every variable command does nothing"),
      std::string::npos);
  // The emoji has no Shift-JIS form, so the build must fail and name the file and line rather than
  // put in a substitute.
  WriteFileText(src.File("system/bad.txt"), u8"smile \U0001F600\n");
  ToolRun bad = GameBuild({src.path(), out.path()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.output.find("bad.txt: line 1"), std::string::npos) << bad.output;
}

// Reads the binary at fixed offsets. A frame record takes 28 bytes, so frame n starts at 28 * n
// and its hold value lies 24 bytes further on; the loop limit, sheet name and draw mode follow
// after the table of frames.
TEST(GameBuilder, EyeAnimationSourcesBecomeTheirBinaryFiles) {
  TempDir src, out;
  ASSERT_EQ(::mkdir(src.File("dat").c_str(), 0755), 0);
  WriteFileText(src.File("dat/blink.anm.txt"),
                u8"// まばたき\nsheet 目.bmp\nmode 1\nloop 3\nframe 0 0 116 48 75\nframe 116 0 116 48 2 // half\n");
  ToolRun build = GameBuild({src.path(), out.path()});
  ASSERT_EQ(build.status, 0) << build.output;
  const std::string file = Entry(out.File("dat.arc"), "brask", "blink.anm");
  ASSERT_EQ(file.size(), 1392u);
  // Copies four bytes instead of casting the pointer, which needs no alignment. The value is read
  // in the byte order of the machine running the test.
  auto i32 = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  EXPECT_EQ(i32(28 + 0), 116);  // frame 1: source x
  EXPECT_EQ(i32(28 + 8), 116);  // width
  EXPECT_EQ(i32(28 + 24), 2);   // hold
  EXPECT_EQ(i32(24), 75);       // frame 0: hold
  EXPECT_EQ(i32(56 + 8), 0);    // frame 2 is empty
  EXPECT_EQ(i32(1124), 3);      // loop limit
  // Building the string from a pointer stops at the first zero byte, so this also shows that the
  // name is terminated. It is Shift-JIS here although the source was UTF-8.
  EXPECT_EQ(std::string(file.data() + 1129), "目.bmp");
  EXPECT_EQ(file[1389], 1);  // draw mode

  // A frame line in the good source has five numbers; two must be refused with the file's name and
  // line.
  WriteFileText(src.File("dat/bad.anm.txt"), "frame 1 2\n");
  ToolRun bad = GameBuild({src.path(), out.path()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.output.find("bad.anm.txt: line 1"), std::string::npos) << bad.output;
}

TEST(LibTool, EncodeAndDecodeRoundTripTheLayoutText) {
  TempDir dir;
  // The line ends are mixed on purpose: LF, then CR LF, then none at the close. Encoding makes
  // both kinds CR LF, decoding gives LF, and neither adds an end to the last line.
  WriteFileText(dir.File("keys.txt"), u8"入力,コマンド\n左クリック,決定\r\nF4,画面変更");
  ToolRun encode = Lib({"encode", dir.File("keys.txt"), dir.File("system2.lib")});
  ASSERT_EQ(encode.status, 0) << encode.output;
  // As the game stores it: CP932 with CR LF, every byte raised by 0x51.
  std::string stored = ReadFileText(dir.File("system2.lib"));
  std::vector<uint8_t> bytes(stored.begin(), stored.end());
  UnscrambleData(bytes.data(), bytes.size(), 0x51);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "入力,コマンド\r\n左クリック,決定\r\nF4,画面変更");
  ToolRun decode = Lib({"decode", dir.File("system2.lib")});
  ASSERT_EQ(decode.status, 0);
  EXPECT_EQ(decode.output, u8"入力,コマンド\n左クリック,決定\nF4,画面変更");

  EXPECT_EQ(Lib({"decode", dir.File("missing.lib")}).status, 1);
  // The key is added to single bytes, so 300 lies outside 0..255 and is an error rather than being
  // cut down to fit.
  EXPECT_EQ(Lib({"encode", dir.File("keys.txt"), dir.File("x.lib"), "--key", "300"}).status, 1);
  EXPECT_EQ(Lib({"frobnicate"}).status, 2);
}

TEST(LibTool, CheckReportsDamagedLayoutFilesByLine) {
  TempDir dir;
  struct Case {
    const char* file;
    const char* text;
    int status;
    std::vector<const char*> expected;  // parts of the output
  } cases[] = {
      {"system4.lib",
       u8"title,5\nheading\n1,1,0,0,8,8,0,0,0,0,0,0,0,0\n2,2,0,10,8,8,0,0\n3,3,0,20,8,x,0,0,0,0,0,0,0,0\n",
       1,
       {u8"system4.lib:4: 項目が足りません (14個のところ 8個)", u8"system4.lib:5: 6番目の項目が数ではありません [x]",
        u8"system4.lib:6: 部品が 5 個のところ 3 個しかありません", "part list, 2 parts of 5, 3 problems"}},
      {"system4.lib",
       u8"t,5\nh\na,1,0,0,8,8,0,0,0,0,0,0,0,0\nb,1,0,0,8,8,0,0,0,0,0,0,0,0\nc,1,0,0,8,8,0,0,0,0,0,0,0,0\n"
       u8"d,1,0,0,8,8,0,0,0,0,0,0,0,0\ne,1,0,0,8,8,0,0,0,0,0,0,0,0\n",
       0,
       {"part list, 5 parts of 5, no problems"}},
      {"system1.lib",
       u8"a\nb\n0,btn.bmp\n□画像定義終了\n1\n2\n3\n4\n5\n6\n7\n8\n9\n0,○,セーブ,×,絶対,表示\n",
       1,
       {u8"「□定義終了」の行がありません"}},
      {"system2.lib", u8"h\nwheel,決定 \n", 1, {u8"2行目: コマンド名がありません [決定 ]"}},
  };
  // Each case is checked twice, first as the encoded file and then as its UTF-8 source. Cases with
  // the same file name overwrite one another, so after the loop the system4 files hold the second,
  // correct part list.
  for (const Case& c : cases) {
    WriteFileText(dir.File("in.txt"), c.text);
    ASSERT_EQ(Lib({"encode", dir.File("in.txt"), dir.File(c.file)}).status, 0);
    ToolRun check = Lib({"check", dir.File(c.file)});
    EXPECT_EQ(check.status, c.status) << check.output;
    for (const char* e : c.expected) EXPECT_NE(check.output.find(e), std::string::npos) << e << "\n" << check.output;
    // The source the game builder takes (UTF-8, not scrambled) is checked as the file it becomes.
    const std::string source = std::string(c.file) + ".txt";
    WriteFileText(dir.File(source), c.text);
    ToolRun from_source = Lib({"check", dir.File(source)});
    EXPECT_EQ(from_source.status, c.status) << from_source.output;
    // e is a copy because it may be rewritten. Only messages that start with the file name and a
    // colon change, from system4.lib:4: to system4.lib.txt:4:, since the tool names the file it
    // was given; the rest are expected unchanged.
    for (std::string e : c.expected) {
      if (e.compare(0, std::string(c.file).size() + 1, std::string(c.file) + ":") == 0)
        e.replace(0, std::string(c.file).size(), source);
      EXPECT_NE(from_source.output.find(e), std::string::npos) << e << "\n" << from_source.output;
    }
  }
  // Several files at once: the worst status.
  ToolRun both = Lib({"check", dir.File("system2.lib.txt"), dir.File("system4.lib.txt")});
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.output.find("system2.lib.txt: key map"), std::string::npos) << both.output;
  EXPECT_NE(both.output.find("system4.lib.txt: part list, 5 parts of 5, no problems"), std::string::npos)
      << both.output;
  // An archive is no layout file: said, not read as scrambled text.
  WriteFileText(dir.File("system.arc"), "anything");
  ToolRun archive = Lib({"check", dir.File("system.arc")});
  EXPECT_EQ(archive.status, 1);
  EXPECT_NE(archive.output.find("is an archive: ferro-arc unpack gives its layout files"), std::string::npos)
      << archive.output;
  // With a game folder, the pictures are looked for in its gra.arc.
  ToolRun no_game = Lib({"check", dir.File("system1.lib"), dir.path()});
  EXPECT_NE(no_game.output.find(u8"gra.arc を開けません"), std::string::npos) << no_game.output;
}

// Counts the table line by line and compares the result with the tool's own summary, so a table
// and a total that disagree are noticed.
TEST(LintTool, CommandsListsEveryCommandWithWhetherThisBuildPerformsIt) {
  ToolRun run = Lint({"--commands"});
  ASSERT_EQ(run.status, 0) << run.output;
  int lines = 0, performed = 0;
  size_t at = run.output.find('\n') + 1;  // the heading
  while (at < run.output.size()) {
    size_t end = run.output.find('\n', at);
    std::string line = run.output.substr(at, end - at);
    at = end + 1;
    // The summary line ends the table and must not be counted as a command.
    if (line.find(" commands, ") != std::string::npos) break;
    ++lines;
    if (line.find(" yes ") != std::string::npos)
      ++performed;
    else
      EXPECT_NE(line.find(" not yet "), std::string::npos) << line;
  }
  EXPECT_EQ(lines, 120);
  // The line break in front and the space behind tie the match to a whole name at the start of a
  // line, so a longer name containing KW does not count.
  EXPECT_NE(run.output.find("\nKW "), std::string::npos);
  EXPECT_NE(run.output.find("\n/WinFontSize "), std::string::npos);
  EXPECT_NE(run.output.find("120 commands, " + std::to_string(performed) + " performed"), std::string::npos);
}

}  // namespace

namespace {

// An unscrambled archive made by hand: each entry is (name, unpacked size, stored bytes).
std::string HandMadeArchive(const std::vector<std::tuple<std::string, uint32_t, std::string>>& entries) {
  // The header takes 8 bytes and each index entry 44: the name in 32 bytes, then unpacked size,
  // stored size and offset in 4 bytes each. Zero filling also pads the names, which must not be
  // longer than 32 bytes.
  std::string image(8 + 44 * entries.size(), '\0');
  image[0] = static_cast<char>(entries.size());
  // Writes the lowest byte first whatever the byte order of the machine, as the archive format
  // needs.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>(v >> (8 * i));
  };
  std::string data;
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& [name, unpacked, stored] = entries[i];
    image.replace(8 + 44 * i, name.size(), name);
    // The unpacked size is taken as given and need not fit the stored bytes; the stored size and
    // the offset are always worked out from the real data.
    put32(8 + 44 * i + 32, unpacked);
    put32(8 + 44 * i + 36, static_cast<uint32_t>(stored.size()));
    // Data follows the index in entry order. With two entries of one byte each the offsets are 8 +
    // 88 + 0 = 96 and 97.
    put32(8 + 44 * i + 40, static_cast<uint32_t>(8 + 44 * entries.size() + data.size()));
    data += stored;
  }
  return image + data;
}

// Feeds the tool archives whose fields contradict their data or whose names cause trouble.
// HandMadeArchive is needed because pack refuses some of these names and works out the sizes
// itself.
TEST(ArcTool, HostileArchivesAndInputs) {
  TempDir dir;
  // A 4 GB claim in a tiny file: refused before anything is allocated or written.
  WriteFileText(dir.File("huge.arc"), HandMadeArchive({{"huge.bin", 0xFFFFFFFFu, "abcd"}}));
  ToolRun huge = Arc({"unpack", "--key", "", dir.File("huge.arc"), dir.File("out1")});
  EXPECT_EQ(huge.status, 1);
  EXPECT_NE(huge.output.find("stored bytes can give"), std::string::npos) << huge.output;
  // An empty entry unpacks to an empty file (no null pointer reaches memcpy).
  WriteFileText(dir.File("zero.arc"), HandMadeArchive({{"zero.txt", 0, "abc"}}));
  ToolRun zero = Arc({"unpack", "--key", "", dir.File("zero.arc"), dir.File("out2")});
  EXPECT_EQ(zero.status, 0) << zero.output;
  struct stat st;
  ASSERT_EQ(::stat(dir.File("out2/zero.txt").c_str(), &st), 0);
  // The three stored bytes are ignored because the index gives 0 as the unpacked size.
  EXPECT_EQ(st.st_size, 0);
  // Control bytes in a name: refused on unpack and on pack.
  WriteFileText(dir.File("escape.arc"), HandMadeArchive({{"a\x1b[2J.txt", 1, "x"}}));
  // The command run here is list, so such a name is refused even when no file would be written.
  ToolRun escape = Arc({"list", "--key", "", dir.File("escape.arc")});
  EXPECT_EQ(escape.status, 1);
  EXPECT_NE(escape.output.find("control byte"), std::string::npos) << escape.output;
  WriteFileText(dir.File("tab\there.txt"), "x");
  ToolRun tab = Arc({"pack", dir.File("t.arc"), dir.File("tab\there.txt")});
  EXPECT_EQ(tab.status, 1);
  EXPECT_NE(tab.output.find("control byte"), std::string::npos) << tab.output;
  // Names that hide one another are warned about; the later one is the one the game reads.
  WriteFileText(dir.File("twice.arc"), HandMadeArchive({{"A.txt", 1, "1"}, {"a.TXT", 1, "2"}}));
  ToolRun twice = Arc({"list", "--key", "", dir.File("twice.arc")});
  // Only a warning: an archive with a hidden entry can still be read, so the status stays 0.
  EXPECT_EQ(twice.status, 0);
  EXPECT_NE(twice.output.find("warning: entry 0 \"A.txt\" has the name of entry 1"), std::string::npos) << twice.output;
  // An archive is never packed over one of its own inputs (also through a link).
  WriteFileText(dir.File("a.txt"), "a");
  ASSERT_EQ(Arc({"pack", dir.File("self.arc"), dir.File("a.txt")}).status, 0);
  std::string before = ReadFileText(dir.File("self.arc"));
  ASSERT_EQ(::symlink(dir.File("self.arc").c_str(), dir.File("link.arc").c_str()), 0);
  for (const char* input : {"self.arc", "link.arc"}) {
    // a.txt comes first and is a good input, so the refusal has to come from the second one.
    // Through link.arc the paths differ, and comparing them as text would not find the match.
    ToolRun self = Arc({"pack", dir.File("self.arc"), dir.File("a.txt"), dir.File(input)});
    EXPECT_EQ(self.status, 1) << input;
    EXPECT_NE(self.output.find("is the archive being written"), std::string::npos) << self.output;
  }
  // Both refused calls named self.arc as their target; its bytes must be the same as before them.
  EXPECT_EQ(ReadFileText(dir.File("self.arc")), before);
}

// One script has an undeclared variable, which is a warning, and the other a jump to a missing
// label, which is an error. Together they show that the checks look across folders and name the
// right file and line.
TEST(LintTool, ASourceFolderIsCheckedWithItsVariableListAndAFolderWithoutScriptsIsAnError) {
  TempDir dir;
  // A source folder as ferro-gamebuild reads it: the scripts below msg/ (in UTF-8), the list in dat/.
  ASSERT_EQ(::mkdir(dir.File("msg").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.File("msg/ch1").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.File("dat").c_str(), 0755), 0);
  WriteFileText(dir.File("msg/main.txt"), u8"<Inc count><Inc lost>\n<JumpR ch1.txt,ch1>\nはじめ<KW>\n");
  WriteFileText(dir.File("msg/ch1/ch1.txt"), u8"[ch1]\n<Jump nowhere>\n<KW>\n");
  WriteFileText(dir.File("dat/variable.csv"), u8"種類,名前,初期値,最小値,最大値\nINT,count,0,0,9\n");
  ToolRun source = Lint({dir.path()});
  EXPECT_EQ(source.status, 1);
  // The count of 2 includes ch1.txt, which lies one folder deeper, so scripts are searched for in
  // subfolders too.
  EXPECT_NE(source.output.find("2 scripts in " + dir.File("msg")), std::string::npos) << source.output;
  EXPECT_NE(source.output.find("ch1.txt:2: error: Jump: label 'nowhere' does not exist in 'ch1.txt'"),
            std::string::npos)
      << source.output;
  EXPECT_NE(source.output.find("main.txt:1: warning: Inc: 'lost' is not declared in variable.csv"), std::string::npos)
      << source.output;
  // count is declared in variable.csv, so its name must not turn up in any message.
  EXPECT_EQ(source.output.find("'count'"), std::string::npos) << source.output;
  // A folder with nothing to check is no clean game.
  TempDir empty;
  ToolRun none = Lint({empty.path()});
  // Status 2 sets a folder that could not be checked apart from the 1 given when scripts were read
  // and errors found.
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.output.find("no msg.arc and no scripts (*.txt) to check"), std::string::npos) << none.output;
}

TEST(LintTool, DamagedArchivesAndProfilesAreReadProblems) {
  TempDir dir;
  // A script entry whose index claims 4 GB: refused before anything is allocated.
  std::string image = HandMadeArchive({{"main.txt", 0xFFFFFFFFu, "<KW>"}});
  // The tool is run without a key, so the index has to be scrambled as in a real msg.arc. It
  // starts after the 8-byte header, which stays as it is, and 44 bytes cover the single entry.
  ScrambleArchiveIndex(reinterpret_cast<uint8_t*>(image.data() + 8), 44, "brask");
  WriteFileText(dir.File("msg.arc"), image);
  ToolRun huge = RunTool(FERRO_LINT_PATH, {dir.path()});
  EXPECT_EQ(huge.status, 2);
  EXPECT_NE(huge.output.find("main.txt: damaged in msg.arc"), std::string::npos) << huge.output;
  // A profile that cannot be read is said, not passed over.
  ASSERT_EQ(::symlink("ferrowind.ini", dir.File("ferrowind.ini").c_str()), 0);
  ToolRun looping = RunTool(FERRO_LINT_PATH, {dir.path()});
  EXPECT_EQ(looping.status, 2);
  // The damaged msg.arc is still in the folder and gives status 2 by itself; only this text shows
  // that the profile's failure was reported.
  EXPECT_NE(looping.output.find("ferrowind.ini: Too many levels of symbolic links"), std::string::npos)
      << looping.output;
}

}  // namespace

// ferro-save shows a save's fields in UTF-8 and refuses a file that is not one whole save, saying why.
TEST(Tools, SaveShowPrintsTheFieldsAndRefusesADamagedFile) {
  const std::string seeds = FERRO_SAVE_SEEDS;
  ToolRun shown = RunTool(FERRO_SAVE_PATH, {"show", seeds + "/slots_and_variables.sav"});
  EXPECT_EQ(shown.status, 0) << shown.output;
  // The expected lines are written here in Shift-JIS (as every source) and shown in UTF-8.
  for (std::string line : {"preview\t【ミナ】\\r\\n\n", "script\tmain.txt\tposition 0\n", "image slots\t2\n",
                           "  flag\t3\t(0..99)\n", "  hero\tミナ\n", "sound channels\t20\n"}) {
    // The tool prints UTF-8, so the Shift-JIS literal is converted before the search. In the
    // preview line the line end is expected as the visible characters \r\n, which keeps each field
    // on one output line.
    line = platform::SjisToUtf8(line);
    EXPECT_NE(shown.output.find(line), std::string::npos) << line << " in\n" << shown.output;
  }
  ToolRun refused = RunTool(FERRO_SAVE_PATH, {"show", seeds + "/truncated.sav"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("not a whole save: the file is too short"), std::string::npos) << refused.output;
  // Leaving out the file is a wrong call and gives 2, unlike the 1 for a file that was read and
  // refused.
  EXPECT_EQ(RunTool(FERRO_SAVE_PATH, {"show"}).status, 2);
}

// The option file and the read flags are shown by their names: every variable and setting, the pages read.
TEST(Tools, SaveShowAlsoPrintsTheOptionFileAndTheReadFlags) {
  testing_support::TempDir dir;
  const std::string corpus = std::string(FERRO_SAVE_SEEDS) + "/..";
  std::string option = testing_support::ReadFileText(corpus + "/option_file/game.dat");
  // ReadFileText gives an empty string for a missing file. Stopping here also protects the later
  // size() - 1, which would wrap round on an empty string.
  ASSERT_FALSE(option.empty());
  testing_support::WriteFileText(dir.File("option.dat"), option);
  ToolRun shown = RunTool(FERRO_SAVE_PATH, {"show", dir.File("option.dat")});
  EXPECT_EQ(shown.status, 0) << shown.output;
  for (std::string line : {"integer variables\t3", "  G_a\t7\t(0..9)\n", "  G_s\tあいう\n", "  window opacity %\t80\n",
                           "  text speed\t10\n", "event pictures seen\tnone\n"}) {
    line = platform::SjisToUtf8(line);
    EXPECT_NE(shown.output.find(line), std::string::npos) << line << " in\n" << shown.output;
  }
  // One byte short is enough: the file has to be complete to be shown, and its first part must not
  // be printed as if it were whole.
  testing_support::WriteFileText(dir.File("option.dat"), option.substr(0, option.size() - 1));
  ToolRun refused = RunTool(FERRO_SAVE_PATH, {"show", dir.File("option.dat")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("not a whole option file"), std::string::npos) << refused.output;

  testing_support::WriteFileText(dir.File("kidoku.dat"), testing_support::ReadFileText(corpus + "/kidoku/valid"));
  shown = RunTool(FERRO_SAVE_PATH, {"show", dir.File("kidoku.dat")});
  EXPECT_EQ(shown.status, 0) << shown.output;
  EXPECT_NE(shown.output.find("pages read"), std::string::npos) << shown.output;
  testing_support::WriteFileText(dir.File("kidoku.dat"), "\x00\x00\x00\x00\x05\x00\x00");
  EXPECT_EQ(RunTool(FERRO_SAVE_PATH, {"show", dir.File("kidoku.dat")}).status, 1);
}
