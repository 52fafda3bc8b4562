#pragma once
// The game's archive files and their reader.
//
// An archive is a flat file: the entry count N and a compressed flag (two little-endian 32-bit words), an
// index of N entries of 44 bytes scrambled with a short key, then the entry data at absolute offsets. An
// index entry is a 32-byte NUL-terminated Shift-JIS name, the unpacked size, the stored size and the
// offset. With the compressed flag set every entry is LZSS-compressed (resources/lzss.h).
//
// The reader keeps the index in memory, ordered by normalised name, and reopens the file for every read,
// so no handle stays open between reads. Everything read from the file is checked against the file's
// size: a damaged index is refused, and an entry whose bytes are not all there is a failed read. An
// entry's unpacked size is believed only as far as its stored bytes can produce it (LZSS makes at most
// 9 bytes of one stored byte, an uncompressed entry exactly its stored bytes) and up to kMaxEntrySize, so
// a damaged index never makes a caller allocate more than the file can fill.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

inline constexpr size_t kArchiveHeaderSize = 8;
inline constexpr size_t kArchiveEntrySize = 44;
inline constexpr size_t kArchiveNameSize = 32;

// The name as the index stores and looks it up: ASCII 'A'..'Z' lowered outside two-byte characters, cut
// at the 31st byte (the 32nd is always the terminator) and at a lead byte that has no trail byte.
std::string NormaliseArchiveName(std::string_view name);

// True when a one-byte character of the name is a control byte (0x01..0x1F, 0x7F): such names make
// files that terminals and shells show wrongly.
bool ArchiveNameHasControlByte(std::string_view name);

// The index scrambling: Unscramble adds the key's bytes in a cycle that runs on across entry boundaries
// (the key restarts only at the first index byte); Scramble subtracts them. An empty key changes nothing.
void UnscrambleArchiveIndex(uint8_t* index, size_t size, std::string_view key);
void ScrambleArchiveIndex(uint8_t* index, size_t size, std::string_view key);

class CArchive {
 public:
  static constexpr size_t kMaxKey = 255;
  // The largest unpacked entry read.
  static constexpr uint32_t kMaxEntrySize = static_cast<uint32_t>(platform::kMaxFileSize);
  // Unpacked bytes one stored byte can give at most: a flag byte and 8 two-byte references give 8 x 18
  // bytes from 17 stored bytes.
  static constexpr uint32_t kLzssMaxExpansion = 9;
  // The most entries an index may have (a game has a few thousand).
  static constexpr uint32_t kMaxEntries = 1u << 20;

  struct Entry {
    std::string name;  // as stored (Shift-JIS)
    uint32_t unpacked_size = 0;
    uint32_t stored_size = 0;
    uint32_t offset = 0;
    uint32_t position = 0;  // place in the index, 0..N-1
  };

  void SetKey(std::string_view key);
  const std::string& Key() const { return key_; }

  // Reads the index of an archive file: 1, or 0 after a message box without owner when the file cannot be
  // opened ("%sファイルが見当たりません\n") or is no archive that fits its own size.
  int Open(std::string_view path);
  // The same without message boxes, for tools: false with the reason in `error` (UTF-8).
  bool Load(std::string_view path, std::string* error);
  // Uses an archive file image held in memory instead of a file (tests, fuzzing, tools).
  bool LoadFromMemory(std::vector<uint8_t> image, std::string* error);

  // The entry of a name (normalised first), or null; an entry with stored size 0 counts as absent.
  const Entry* Find(std::string_view name) const;
  // 1 and the unpacked size, or 0 and size 0 (also, with an engine log line, for an entry whose sizes
  // cannot be believed: see CheckEntry).
  int GetSize(std::string_view name, uint32_t* size) const;
  // True when the entry's stored bytes lie in the file as it was opened and can produce its unpacked
  // size, which is at most kMaxEntrySize; else false with the reason (UTF-8).
  bool CheckEntry(const Entry& entry, std::string* why) const;
  // Reads an entry whole into `destination`, which holds its unpacked size: 1, or 0 when the name is not
  // found, the file cannot be opened again (message box as in Open), or the stored bytes are not all there
  // (the part of the destination not produced is then zero). An entry that fails CheckEntry is not read.
  int Read(std::string_view name, void* destination) const;
  int ReadEntry(const Entry& entry, void* destination) const;
  // 1 if Find succeeds and the archive can still be opened.
  int Exists(std::string_view name) const;

  int IsOpened() const { return opened_; }
  int IsCompressed() const { return compressed_ != 0; }
  uint32_t EntryCount() const { return static_cast<uint32_t>(entries_.size()); }
  const std::string& Path() const { return path_; }
  // Every entry in index order, also those hidden by a later duplicate or of stored size 0.
  const std::vector<Entry>& Entries() const { return entries_; }
  // Normalised name -> place in Entries(), in unsigned byte order of the names.
  const std::map<std::string, uint32_t>& SortedIndex() const { return index_; }

 private:
  enum class LoadResult { kOk, kUnopenable, kDamaged };
  LoadResult LoadFile(std::string_view path, std::string* error);
  // Builds the index from the header and index bytes; file_size is the size of the whole file.
  bool BuildIndex(const uint8_t* data, size_t size, uint64_t file_size, std::string* error);
  void Clear();
  static void ShowMissing(std::string_view path);

  std::string path_;
  std::string key_;
  uint32_t compressed_ = 0;
  uint64_t file_size_ = 0;
  int opened_ = 0;
  std::vector<Entry> entries_;
  std::map<std::string, uint32_t> index_;
  std::vector<uint8_t> image_;  // the file image, when loaded from memory
  bool in_memory_ = false;
};
