#pragma once
// Writes archive files in the format the reader takes (resources/archive.h): for the authoring tools.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CArchiveWriter {
 public:
  // `key` scrambles the index (empty: not scrambled); `compressed` LZSS-compresses every entry.
  CArchiveWriter(std::string key, bool compressed) : key_(std::move(key)), compressed_(compressed) {}

  // Adds an entry under a Shift-JIS name. Refused (false, the reason in `error`, UTF-8) when the name is
  // empty, longer than 31 bytes, not a bare file name, holds a broken two-byte character, equals an earlier
  // name without regard to ASCII case, or when the data is empty (an entry of stored size 0 reads as
  // absent) or larger than the format holds.
  bool Add(std::string name, std::vector<uint8_t> data, std::string* error);

  size_t EntryCount() const { return entries_.size(); }
  uint64_t InputBytes() const { return input_bytes_; }

  // The archive file image. `progress`, when given, is called with the input bytes done so far and the
  // total, now and then while compressing. False when the archive would pass 4 GiB.
  using Progress = std::function<void(uint64_t done, uint64_t total)>;
  bool Build(std::vector<uint8_t>* image, std::string* error, const Progress& progress = {}) const;
  // Builds and writes the file (Shift-JIS path) so that a failure never leaves half an archive behind.
  bool WriteFile(std::string_view path, std::string* error, const Progress& progress = {}) const;

 private:
  struct Entry {
    std::string name;
    std::vector<uint8_t> data;
  };
  std::string key_;
  bool compressed_;
  std::vector<Entry> entries_;
  uint64_t input_bytes_ = 0;
};

// The default index key of an archive file of the game by its file name: "system.arc" (any ASCII case)
// takes the system key, every other archive the common key.
std::string_view DefaultArchiveKey(std::string_view file_name, std::string_view common_key,
                                   std::string_view system_key);
