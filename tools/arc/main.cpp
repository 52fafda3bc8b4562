// ferro-arc: the archive tool for authors (list, unpack, pack). See Usage() for the commands.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "resources/archive.h"
#include "resources/archive_writer.h"
#include "resources/game_files.h"
#include "resources/game_profile.h"

namespace {

// Goes to stdout when help is asked for and to stderr after a wrong command line. The two default
// keys are spelled out in this text, while KeyFor takes them from a default GameProfile, so a
// change to one needs a change to the other.
const char kUsage[] =
    u8R"(usage: ferro-arc COMMAND ...

  list [--key KEY] ARCHIVE
      One line per entry in index order: name (UTF-8), unpacked size, stored
      size and offset, separated by tabs. A damaged archive is an error.
  unpack [--key KEY] ARCHIVE DIR
      Writes every entry to DIR (made if needed) under its name (UTF-8).
      Names that are not bare file names are refused, before anything is written.
  pack [--key KEY] [--store|--compress] ARCHIVE FILE...
      Writes ARCHIVE with one entry per FILE, named by the file's name in
      Shift-JIS (at most 31 bytes, unique without regard to ASCII case, not
      empty). --compress (the default) LZSS-compresses every entry, --store
      keeps them as they are. Progress is shown for large inputs.

The index key defaults by the archive's file name: "gromp" for system.arc,
"brask" for every other archive. --key "" writes or reads an unscrambled index.
Exit status: 0 on success, 1 on any error, 2 for a wrong command line.
)";

// Filled by main from everything after the command word; the commands only read it.
struct Options {
  std::string key;
  // Tells --key "" (an empty key, on purpose) from no --key at all, which an empty key string
  // alone could not.
  bool key_given = false;
  bool compress = true;
  // Operands in the order given, without the command word, so element 0 is the archive for each
  // command.
  std::vector<std::string> arguments;
};

// Returns the exit status, so a command can report and leave in one statement: return Fail(...).
int Fail(const std::string& message) {
  std::fprintf(stderr, "ferro-arc: %s\n", message.c_str());
  return 1;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "ferro-arc: %s\n%s", message.c_str(), kUsage);
  return 2;
}

// The game's (Shift-JIS) form of a path given on the command line; false when it has none that leads back
// to the same file.
bool GamePath(const std::string& utf8, std::string* sjis) {
  // The platform calls take the Shift-JIS form, so the conversion is undone and compared byte for
  // byte: a path that came back different would open or write another file than the one typed.
  // After false, *sjis must not be used.
  return platform::TryUtf8ToSjis(utf8, sjis) && platform::DiskPath(*sjis) == utf8;
}

// The key of an archive (Shift-JIS path): the one given, else the default of its file name.
std::string KeyFor(const Options& options, std::string_view archive) {
  if (options.key_given) return options.key;
  GameProfile defaults;
  return std::string(DefaultArchiveKey(BaseName(archive), defaults.archive_key, defaults.system_key));
}

// Leaves the archive loaded with its key set. Messages carry the path as typed, in UTF-8, not the
// Shift-JIS form used for loading.
bool OpenArchive(const Options& options, const std::string& path, CArchive* archive, std::string* error) {
  std::string game_path;
  if (!GamePath(path, &game_path)) {
    *error = path + ": the path has no Shift-JIS form";
    return false;
  }
  // The key has to be in place before Load, as the index may be scrambled with it.
  archive->SetKey(KeyFor(options, game_path));
  if (!archive->Load(game_path, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

// Checks what a wrong key or a damaged file shows: names that are not text or hold control bytes, bytes
// past the end, sizes the stored bytes cannot give. Names that hide one another are warned about.
bool CheckEntries(const CArchive& archive, const std::string& path, std::string* error) {
  for (const CArchive::Entry& e : archive.Entries()) {
    std::string utf8, why;
    // Once this has passed for every entry, the callers can use the plain SjisToUtf8 on the names
    // without checking again.
    if (!platform::TrySjisToUtf8(e.name, &utf8)) {
      *error = path + ": entry " + std::to_string(e.position) +
               " has a name that is no Shift-JIS text (a damaged archive, or another key: see --key)";
      return false;
    }
    if (ArchiveNameHasControlByte(e.name)) {
      *error = path + ": entry " + std::to_string(e.position) + " has a name with a control byte";
      return false;
    }
    // An entry with stored size 0 is exempt: the game takes it as absent, so it is listed, or
    // skipped by Unpack, instead of condemning the whole archive.
    if (e.stored_size != 0 && !archive.CheckEntry(e, &why)) {
      *error = path + ": entry \"" + utf8 + "\": " + why + " (a damaged archive, or another key)";
      return false;
    }
  }
  for (const CArchive::Entry& e : archive.Entries()) {
    // Names that normalise alike share one slot. If entries 2 and 5 do and the slot holds 2, entry
    // 2 passes and entry 5 gets the warning. at() throws for a missing name, so the sorted index
    // must hold every entry's normalised name.
    uint32_t place = archive.SortedIndex().at(NormaliseArchiveName(e.name));
    if (place != e.position)
      std::fprintf(stderr,
                   "ferro-arc: %s: warning: entry %u \"%s\" has the name of entry %u, which the game reads instead\n",
                   path.c_str(), e.position, platform::SjisToUtf8(e.name).c_str(), place);
  }
  return true;
}

int List(const Options& options) {
  if (options.arguments.size() != 1) return UsageError("list takes one ARCHIVE");
  const std::string& path = options.arguments[0];
  CArchive archive;
  std::string error;
  if (!OpenArchive(options, path, &archive, &error)) return Fail(error);
  // Checked before the first line is printed, so a damaged archive gives an error and no partial
  // list on stdout.
  if (!CheckEntries(archive, path, &error)) return Fail(error);
  for (const CArchive::Entry& e : archive.Entries())
    std::printf("%s\t%u\t%u\t%u\n", platform::SjisToUtf8(e.name).c_str(), e.unpacked_size, e.stored_size, e.offset);
  return 0;
}

// Takes the UTF-8 form on purpose: in Shift-JIS the second byte of a two-byte character can equal
// a backslash, while in UTF-8 a byte match is a real separator. "a/b" and ".." are refused, "..a"
// is accepted.
bool IsBareName(const std::string& utf8) {
  return !utf8.empty() && utf8 != "." && utf8 != ".." && utf8.find_first_of("/\\") == std::string::npos;
}

int Unpack(const Options& options) {
  if (options.arguments.size() != 2) return UsageError("unpack takes ARCHIVE and DIR");
  const std::string& path = options.arguments[0];
  CArchive archive;
  std::string error, folder;
  if (!OpenArchive(options, path, &archive, &error)) return Fail(error);
  if (!CheckEntries(archive, path, &error)) return Fail(error);
  // A separate pass over all names, ahead of MakeDirectory, so one bad name stops the command
  // before the disk is touched.
  for (const CArchive::Entry& e : archive.Entries()) {
    std::string name = platform::SjisToUtf8(e.name);
    if (!IsBareName(name)) return Fail(path + ": entry \"" + name + "\" is not a bare file name; nothing written");
  }
  if (!GamePath(options.arguments[1], &folder)) return Fail(options.arguments[1] + ": the path has no Shift-JIS form");
  if (!platform::MakeDirectory(folder)) return Fail("cannot make the folder " + options.arguments[1]);
  for (const CArchive::Entry& e : archive.Entries()) {
    std::string name = platform::SjisToUtf8(e.name);
    // Skipping is only reported; the exit status can still be 0.
    if (e.stored_size == 0) {
      std::fprintf(stderr, "ferro-arc: %s: skipped, its stored size is 0 (the game reads it as absent)\n",
                   name.c_str());
      continue;
    }
    // ReadEntry is given no length, so the buffer must have exactly the entry's unpacked size.
    std::vector<uint8_t> data(e.unpacked_size);
    if (!archive.ReadEntry(e, data.data())) return Fail(path + ": entry \"" + name + "\" cannot be read whole");
    // The path joins two Shift-JIS parts; the UTF-8 name serves messages only. A failure here ends
    // the command, and files written for earlier entries stay.
    if (!platform::WriteFileAtomically(folder + "/" + e.name, data.data(), data.size()))
      return Fail("cannot write " + options.arguments[1] + "/" + name);
  }
  return 0;
}

int Pack(const Options& options) {
  if (options.arguments.size() < 2) return UsageError("pack takes ARCHIVE and at least one FILE");
  const std::string& path = options.arguments[0];
  std::string archive_path;
  if (!GamePath(path, &archive_path)) return Fail(path + ": the path has no Shift-JIS form");
  std::vector<platform::DirectoryEntry> listing;
  // Success means the path is a folder, as when the archive name was left out before a list of
  // files. The listing itself is not used.
  if (platform::ListDirectory(archive_path, &listing))
    return Fail(path + ": is a folder; pack takes the archive to write first, then its files (ferro-arc pack " +
                "msg.arc " + path + "/*)");
  CArchiveWriter writer(KeyFor(options, archive_path), options.compress);
  std::string error;
  for (size_t i = 1; i < options.arguments.size(); ++i) {
    const std::string& file = options.arguments[i];
    std::string game_path;
    std::vector<uint8_t> data;
    if (!GamePath(file, &game_path)) return Fail(file + ": the name has no Shift-JIS form");
    // Without this the archive could take in its own earlier contents and then be replaced.
    if (platform::IsSameFile(game_path, archive_path)) return Fail(file + ": is the archive being written");
    if (platform::ListDirectory(game_path, &listing))
      return Fail(file + ": is a folder; give its files (" + file + "/*)");
    if (!platform::ReadWholeFile(game_path, &data)) return Fail("cannot read " + file);
    // Only the last part of the path is stored, so a/x.txt and b/x.txt ask for the same entry
    // name.
    if (!writer.Add(std::string(BaseName(game_path)), std::move(data), &error)) return Fail(file + ": " + error);
  }
  // 8u << 20 is 8 MiB, 8388608 bytes of input.
  const bool show = writer.InputBytes() >= (8u << 20);
  const bool terminal = ::isatty(STDERR_FILENO);
  // On a terminal one line that counts up; elsewhere a line at every quarter.
  int next = 0;
  // Captures by reference, so next keeps its value from one call to the next.
  auto progress = [&](uint64_t done, uint64_t total) {
    int percent = total ? static_cast<int>(done * 100 / total) : 100;
    if (!show || percent < next) return;
    // next is the lowest percentage that prints again. Off a terminal, 30 prints and gives 30 - 5
    // + 25 = 50, so 31 to 49 stay silent; on a terminal 30 gives 31, so no value prints twice.
    next = terminal ? percent + 1 : percent - percent % 25 + 25;
    std::fprintf(stderr, terminal ? "\rferro-arc: packing %s %3d%%" : "ferro-arc: packing %s %3d%%\n", path.c_str(),
                 percent);
  };
  // All inputs have been read and accepted by now, so an earlier failure leaves an existing
  // archive as it was.
  bool ok = writer.WriteFile(archive_path, &error, progress);
  // Ends the line that \r kept rewriting, so an error message starts on its own line.
  if (show && terminal) std::fputc('\n', stderr);
  return ok ? 0 : Fail(error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return UsageError("no command");
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  Options options;
  for (int i = 2; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--key") {
      // The next argument is taken as the key whatever it looks like, even if it starts with a
      // dash.
      if (++i == argc) return UsageError("--key needs a value");
      options.key = argv[i];
      options.key_given = true;
    } else if (a.substr(0, 6) == "--key=") {
      options.key = std::string(a.substr(6));
      options.key_given = true;
    } else if (a == "--store") {
      options.compress = false;
    } else if (a == "--compress") {
      options.compress = true;
    } else if (a == "--") {
      // Takes all the rest as operands, so file names starting with a dash can be given; i reaches
      // argc, which ends the outer loop too.
      for (++i; i < argc; ++i) options.arguments.emplace_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is too short to match and counts as an operand.
      return UsageError("unknown option " + std::string(a));
    } else {
      options.arguments.emplace_back(a);
    }
  }
  // Tested once after parsing, so it covers both spellings of --key.
  if (options.key.size() > CArchive::kMaxKey) return UsageError("a key has at most 255 bytes");
  if (command == "list") return List(options);
  if (command == "unpack") return Unpack(options);
  if (command == "pack") return Pack(options);
  return UsageError("unknown command " + command);
}
