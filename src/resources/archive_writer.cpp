/*
 * Collects named files and lays them out as one archive that CArchive can read. Add refuses names
 * and data the reader could not give back and leaves the writer unchanged when it does; Build
 * makes the whole image in memory, and WriteFile puts it on disk. Entries keep the order in which
 * they were added.
 */
#include "resources/archive_writer.h"

#include <cstring>

#include "platform/files.h"
#include "platform/sjis.h"
#include "resources/archive.h"
#include "resources/lzss.h"
#include "resources/text_lines.h"

namespace {

// Stores the low 32 bits, lowest byte first; callers keep larger values out.
void PutU32(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

bool CArchiveWriter::Add(std::string name, std::vector<uint8_t> data, std::string* error) {
  std::string shown = "\"";
  shown.append(platform::SjisToUtf8(name)).append("\"");
  if (name.empty() || name.size() >= kArchiveNameSize) {
    *error = shown + ": an entry name has 1 to 31 bytes (in Shift-JIS)";
    return false;
  }
  if (SjisPrefixLength(name, name.size()) != name.size()) {
    *error = shown + ": the name ends in half a two-byte character";
    return false;
  }
  // Walks by whole characters, which the check before ensures, because the second byte of a
  // Shift-JIS character can equal a backslash: 0x95 0x5C is one character, not a path.
  for (const char* p = name.data(); p < name.data() + name.size();) {
    size_t n = SjisCharLength(p, name.data() + name.size());
    if (n == 1 && (*p == '/' || *p == '\\' || *p == ':' || *p == '\0')) {
      *error = shown + ": not a bare file name";
      return false;
    }
    p += n;
  }
  if (ArchiveNameHasControlByte(name)) {
    *error = shown + ": the name holds a control byte";
    return false;
  }
  if (name == "." || name == "..") {
    *error = shown + ": not a bare file name";
    return false;
  }
  if (data.empty()) {
    *error = shown + ": empty files cannot be stored (an entry of size 0 reads as absent)";
    return false;
  }
  if (data.size() > 0xFFFFFFFFull) {
    *error = shown + ": larger than 4 GiB";
    return false;
  }
  // Compared in the reader's normalised form, since two names that agree there would share one
  // place in its map and the earlier file could not be found.
  std::string key = NormaliseArchiveName(name);
  for (const Entry& e : entries_) {
    if (NormaliseArchiveName(e.name) == key) {
      *error = shown + ": the same name as \"" + platform::SjisToUtf8(e.name) + "\" without regard to ASCII case";
      return false;
    }
  }
  // The size has to be added before the data is moved away.
  input_bytes_ += data.size();
  entries_.push_back(Entry{std::move(name), std::move(data)});
  return true;
}

bool CArchiveWriter::Build(std::vector<uint8_t>* image, std::string* error, const Progress& progress) const {
  const size_t index_size = entries_.size() * kArchiveEntrySize;
  // Zeroed room for the index comes first; the zeros also end and pad the names. With two entries
  // the data starts at 8 + 2 * 44 = 96, and a first entry of 10 stored bytes puts the second at
  // 106.
  image->assign(kArchiveHeaderSize + index_size, 0);
  PutU32(image->data(), entries_.size());
  PutU32(image->data() + 4, compressed_ ? 1 : 0);
  uint64_t done = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    uint64_t offset = image->size();
    if (compressed_) {
      std::vector<uint8_t> packed = LzssEncode(entry.data.data(), entry.data.size(), [&](size_t n) {
        if (progress) progress(done + n, input_bytes_);
      });
      image->insert(image->end(), packed.begin(), packed.end());
    } else {
      image->insert(image->end(), entry.data.begin(), entry.data.end());
      if (progress) progress(done + entry.data.size(), input_bytes_);
    }
    done += entry.data.size();
    // Checked before the index entry is written, whose 32-bit fields would cut a larger offset or
    // size.
    if (image->size() > 0xFFFFFFFFull) {
      *error = "the archive would be larger than 4 GiB";
      image->clear();
      return false;
    }
    // Taken anew for each entry, as the inserts above may have moved the image's memory.
    uint8_t* e = image->data() + kArchiveHeaderSize + i * kArchiveEntrySize;
    std::memcpy(e, entry.name.data(), entry.name.size());
    PutU32(e + 32, entry.data.size());
    PutU32(e + 36, image->size() - offset);
    PutU32(e + 40, offset);
  }
  // Scrambled last and in one go, because the key's cycle runs over the whole index; header and
  // data stay as they are.
  ScrambleArchiveIndex(image->data() + kArchiveHeaderSize, index_size, key_);
  return true;
}

bool CArchiveWriter::WriteFile(std::string_view path, std::string* error, const Progress& progress) const {
  std::vector<uint8_t> image;
  if (!Build(&image, error, progress)) return false;
  if (!platform::WriteFileAtomically(path, image.data(), image.size())) {
    *error = "cannot write " + platform::DiskPath(path);
    return false;
  }
  return true;
}

// Expects a bare file name: with a folder in front, system.arc would get the common key.
std::string_view DefaultArchiveKey(std::string_view file_name, std::string_view common_key,
                                   std::string_view system_key) {
  return SjisEqualNoCase(file_name, "system.arc") ? system_key : common_key;
}
