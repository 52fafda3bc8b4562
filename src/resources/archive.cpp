/*
 * Reads game archives: loading checks the header, unscrambles a copy of the index and builds a
 * list of entries plus a map from normalised name to list position. SetKey has to come before
 * loading, because the key is used only while the index is built. Lookups go through Find, and
 * sizes and reads through CheckEntry, which holds an entry's claims against the file size noted at
 * load time. Entry data comes from the kept image or from the file, opened anew for each read.
 */
#include "resources/archive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/log.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "resources/lzss.h"
#include "resources/text_lines.h"

namespace {

// Put together byte by byte, so neither the alignment of p nor the byte order of the machine
// matters.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool ReadExactly(std::FILE* f, void* out, size_t size) { return std::fread(out, 1, size, f) == size; }

}  // namespace

// Index names and looked-up names both pass through here, so a 40-byte ASCII name finds the entry
// stored under its first 31 bytes.
std::string NormaliseArchiveName(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  return SjisLowerAscii(name.substr(0, SjisPrefixLength(name, kArchiveNameSize - 1)));
}

bool ArchiveNameHasControlByte(std::string_view name) {
  const char* end = name.data() + name.size();
  for (const char* p = name.data(); p < end;) {
    size_t n = SjisCharLength(p, end);
    // A length of 0 would leave p in place and the loop without end.
    if (n == 0) break;
    unsigned char c = static_cast<unsigned char>(*p);
    if (n == 1 && (c < 0x20 || c == 0x7F)) return true;
    p += n;
  }
  return false;
}

// Sums wrap at 256: 0xF0 with key byte 0x20 gives 0x10, and Scramble turns 0x10 back into 0xF0. As
// the key runs on across entries, with a 5-byte key the second entry starts at key byte 44 % 5 =
// 4.
void UnscrambleArchiveIndex(uint8_t* index, size_t size, std::string_view key) {
  key = key.substr(0, key.find('\0'));
  if (key.empty()) return;
  size_t j = 0;
  for (size_t i = 0; i < size; ++i) {
    index[i] = static_cast<uint8_t>(index[i] + static_cast<uint8_t>(key[j]));
    if (++j == key.size()) j = 0;
  }
}

void ScrambleArchiveIndex(uint8_t* index, size_t size, std::string_view key) {
  key = key.substr(0, key.find('\0'));
  if (key.empty()) return;
  size_t j = 0;
  for (size_t i = 0; i < size; ++i) {
    index[i] = static_cast<uint8_t>(index[i] - static_cast<uint8_t>(key[j]));
    if (++j == key.size()) j = 0;
  }
}

void CArchive::SetKey(std::string_view key) {
  key = key.substr(0, key.find('\0'));
  key_ = std::string(key.substr(0, kMaxKey));
}

// Key and path stay: BuildIndex calls this first and still needs the key afterwards.
void CArchive::Clear() {
  opened_ = 0;
  compressed_ = 0;
  file_size_ = 0;
  entries_.clear();
  index_.clear();
  image_.clear();
  in_memory_ = false;
}

// `data` need hold only the header and index, while file_size covers the whole file and is kept
// for CheckEntry. opened_ is set last, so a refused index leaves the archive closed and empty.
bool CArchive::BuildIndex(const uint8_t* data, size_t size, uint64_t file_size, std::string* error) {
  Clear();
  if (size < kArchiveHeaderSize) {
    *error = "shorter than the 8-byte header";
    return false;
  }
  uint32_t count = ReadU32(data);
  // Checked before anything is allocated from the count.
  if (count > kMaxEntries) {
    *error = "the index claims " + std::to_string(count) + " entries, more than " + std::to_string(kMaxEntries);
    return false;
  }
  // Worked out in 64 bits so that the product cannot wrap; 3 entries end at 8 + 3 * 44 = 140.
  uint64_t index_end = kArchiveHeaderSize + uint64_t{count} * kArchiveEntrySize;
  if (index_end > file_size || index_end > size) {
    *error = "the index of " + std::to_string(count) + " entries does not fit the file of " +
             std::to_string(file_size) + " bytes";
    return false;
  }
  compressed_ = ReadU32(data + 4);
  file_size_ = file_size;
  std::vector<uint8_t> index(data + kArchiveHeaderSize, data + index_end);
  UnscrambleArchiveIndex(index.data(), index.size(), key_);
  entries_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = index.data() + size_t{i} * kArchiveEntrySize;
    Entry entry;
    const char* name = reinterpret_cast<const char*>(e);
    // Byte 31 is taken as the terminator, whatever it holds.
    entry.name.assign(name, strnlen(name, kArchiveNameSize - 1));
    entry.unpacked_size = ReadU32(e + 32);
    entry.stored_size = ReadU32(e + 36);
    entry.offset = ReadU32(e + 40);
    entry.position = i;
    index_[NormaliseArchiveName(entry.name)] = i;  // a later duplicate replaces an earlier one
    entries_.push_back(std::move(entry));
  }
  opened_ = 1;
  return true;
}

// A file that cannot be opened returns before anything is cleared, so an archive loaded earlier
// stays in use; a damaged file drops it.
CArchive::LoadResult CArchive::LoadFile(std::string_view path, std::string* error) {
  std::string why;
  File f(platform::OpenFile(path, "rb", &why));
  if (!f) {
    *error = "cannot open " + platform::DiskPath(path) + ": " + why;
    return LoadResult::kUnopenable;
  }
  uint64_t file_size = platform::OpenFileSize(f.get());
  std::vector<uint8_t> head(kArchiveHeaderSize);
  if (!ReadExactly(f.get(), head.data(), head.size())) {
    Clear();
    *error = "shorter than the 8-byte header";
    return LoadResult::kDamaged;
  }
  uint64_t index_end = kArchiveHeaderSize + uint64_t{ReadU32(head.data())} * kArchiveEntrySize;
  // The buffer grows only for a count that is within the limit and fits the file. Otherwise it
  // stays at 8 bytes and BuildIndex refuses it with the fitting reason.
  if (index_end <= file_size && ReadU32(head.data()) <= kMaxEntries) {
    head.resize(index_end);
    if (!ReadExactly(f.get(), head.data() + kArchiveHeaderSize, head.size() - kArchiveHeaderSize)) {
      Clear();
      *error = "the index cannot be read";
      return LoadResult::kDamaged;
    }
  }
  if (!BuildIndex(head.data(), head.size(), file_size, error)) return LoadResult::kDamaged;
  path_ = std::string(path);
  return LoadResult::kOk;
}

bool CArchive::Load(std::string_view path, std::string* error) { return LoadFile(path, error) == LoadResult::kOk; }

bool CArchive::LoadFromMemory(std::vector<uint8_t> image, std::string* error) {
  if (!BuildIndex(image.data(), image.size(), image.size(), error)) return false;
  // Only after BuildIndex, whose Clear empties image_ and in_memory_.
  image_ = std::move(image);
  in_memory_ = true;
  path_.clear();
  return true;
}

int CArchive::Open(std::string_view path) {
  std::string error;
  switch (LoadFile(path, &error)) {
    case LoadResult::kOk: return 1;
    case LoadResult::kUnopenable: ShowMissing(path); return 0;
    case LoadResult::kDamaged:
      EngineLog().Printf("CArchive::Open %s: %s", std::string(path).c_str(), error.c_str());
      platform::MessageBox(nullptr, std::string(path) + "ファイルが壊れています\n", "Error", platform::MB_OK);
      return 0;
  }
  return 0;
}

void CArchive::ShowMissing(std::string_view path) {
  platform::MessageBox(nullptr, std::string(path) + "ファイルが見当たりません\n", "Error", platform::MB_OK);
}

// The pointer goes into entries_ and is valid until the next load. A later duplicate of stored
// size 0 hides the earlier entry too, as the map knows only the later one.
const CArchive::Entry* CArchive::Find(std::string_view name) const {
  auto it = index_.find(NormaliseArchiveName(name));
  if (it == index_.end()) return nullptr;
  const Entry& entry = entries_[it->second];
  return entry.stored_size == 0 ? nullptr : &entry;
}

int CArchive::GetSize(std::string_view name, uint32_t* size) const {
  const Entry* entry = Find(name);
  *size = 0;
  if (!entry) return 0;
  std::string why;
  if (!CheckEntry(*entry, &why)) {
    EngineLog().Printf("CArchive::GetSize %s: %s: %s", path_.c_str(), entry->name.c_str(), why.c_str());
    return 0;
  }
  *size = entry->unpacked_size;
  return 1;
}

bool CArchive::CheckEntry(const Entry& entry, std::string* why) const {
  // Widened to 64 bits so that neither the offset sum nor the product below can wrap. In a
  // compressed archive 100 stored bytes may claim up to 900 unpacked ones, in an uncompressed one
  // up to 100.
  const uint64_t stored = entry.stored_size;
  const uint64_t can_give = compressed_ ? stored * kLzssMaxExpansion : stored;
  if (entry.offset + stored > file_size_) {
    *why = "its " + std::to_string(stored) + " stored bytes at " + std::to_string(entry.offset) +
           " run past the end of the archive (" + std::to_string(file_size_) + " bytes)";
  } else if (entry.unpacked_size > can_give) {
    *why = "its unpacked size " + std::to_string(entry.unpacked_size) + " is more than its " + std::to_string(stored) +
           " stored bytes can give";
  } else if (entry.unpacked_size > kMaxEntrySize) {
    *why = "its unpacked size " + std::to_string(entry.unpacked_size) + " is over the limit of " +
           std::to_string(kMaxEntrySize) + " bytes";
  } else {
    return true;
  }
  return false;
}

// The destination must hold unpacked_size bytes even for an entry that fails the check, because
// every failure zeroes it whole.
int CArchive::ReadEntry(const Entry& entry, void* destination) const {
  uint8_t* out = static_cast<uint8_t*>(destination);
  std::string why;
  if (!CheckEntry(entry, &why)) {
    if (out) std::memset(out, 0, entry.unpacked_size);
    return 0;
  }
  // The stored bytes must all lie in the file. A stored entry gives never more than its unpacked size;
  // fewer stored bytes leave it incomplete.
  const size_t needed = compressed_ ? entry.stored_size : std::min(entry.stored_size, entry.unpacked_size);
  auto unpack = [&](const uint8_t* stored) {
    if (compressed_) return LzssDecode(stored, needed, out, entry.unpacked_size) == entry.unpacked_size;
    // An uncompressed entry read from the file is already in place, as `stored` is then the
    // destination itself; only an image in memory needs the copy.
    if (stored != out && needed > 0) std::memcpy(out, stored, needed);
    return needed == entry.unpacked_size;
  };
  bool ok = false;
  if (entry.unpacked_size == 0) {
    ok = true;  // nothing to produce (and the destination may be null)
  } else if (in_memory_) {
    ok = uint64_t{entry.offset} + entry.stored_size <= image_.size() && unpack(image_.data() + entry.offset);
  } else if (File f(platform::OpenFile(path_, "rb")); !f) {
    // `f` belongs to the whole if chain, so the next branch uses the file opened in this
    // condition.
    ShowMissing(path_);
  } else if (uint64_t{entry.offset} + entry.stored_size <= platform::OpenFileSize(f.get()) &&
             std::fseek(f.get(), entry.offset, SEEK_SET) == 0) {
    // The size was taken again above because the file may have become shorter since its index was
    // read.
    std::unique_ptr<uint8_t[]> temporary;
    uint8_t* stored = out;
    if (compressed_) {
      // Without nothrow a lack of memory would throw; here it gives null, and the read fails like
      // any other.
      temporary.reset(new (std::nothrow) uint8_t[needed]);
      stored = temporary.get();
    }
    ok = stored && ReadExactly(f.get(), stored, needed) && unpack(stored);
  }
  if (!ok && out) std::memset(out, 0, entry.unpacked_size);
  return ok ? 1 : 0;
}

int CArchive::Read(std::string_view name, void* destination) const {
  const Entry* entry = Find(name);
  return entry ? ReadEntry(*entry, destination) : 0;
}

// Looks only at the name and whether the file opens, so an entry that CheckEntry refuses still
// counts as existing.
int CArchive::Exists(std::string_view name) const {
  if (!Find(name)) return 0;
  if (in_memory_) return 1;
  File f(platform::OpenFile(path_, "rb"));
  return f ? 1 : 0;
}
