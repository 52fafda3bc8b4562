#pragma once
// Files named the way the game names them: paths are Shift-JIS inside the program and UTF-8 on disk,
// with "/" as the separator ("\" in a game path is turned into "/").
//
// Every file the game reads comes from outside and may be anything: a FIFO, a device or a folder under the
// name of an archive or a settings file. Files are opened without blocking and only regular files are read,
// so such a name is a clear failure instead of a hang, and reads of whole files stop at a size limit
// instead of exhausting memory.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The largest file the game reads whole (a picture, a sound, a script, an archive entry).
inline constexpr size_t kMaxFileSize = size_t{256} << 20;
// The largest settings or list file read whole (ini files, records, "movie.ini").
inline constexpr size_t kMaxTextFileSize = size_t{1} << 20;

// The on-disk (UTF-8, "/"-separated) form of a game path.
std::string DiskPath(std::string_view sjis_path);

// fopen of a game path. A mode that reads ("r", or any mode with "+") opens only a regular file, without
// waiting on a FIFO or a device; the modes that only write never block on a FIFO either. Null on failure, with the
// reason in `error` (UTF-8, e.g. "not a regular file (a FIFO)") when given.
std::FILE* OpenFile(std::string_view sjis_path, const char* mode, std::string* error = nullptr);

// The same two for a path in its on-disk form (UTF-8, "/").
std::FILE* OpenDiskFile(const std::string& disk_path, const char* mode, std::string* error = nullptr);
bool ReadWholeDiskFile(const std::string& disk_path, std::vector<uint8_t>* out, std::string* error = nullptr,
                       size_t max_size = kMaxFileSize);

// True when anything stands under the name: a file, a folder, a link (also one that is broken or loops).
bool PathExists(std::string_view sjis_path);
// Deletes a file; false when it could not be deleted (or did not exist).
bool RemoveFile(std::string_view sjis_path);

// The size of an open file (0 when it cannot be told).
uint64_t OpenFileSize(std::FILE* file);

// Reads a whole regular file of at most `max_size` bytes; false with the reason in `error` when it
// cannot be opened, is no regular file, is larger or cannot be read.
bool ReadWholeFile(std::string_view sjis_path, std::vector<uint8_t>* out, std::string* error = nullptr,
                   size_t max_size = kMaxFileSize);

// Writes a file so that an interrupted write never destroys the previous one: the bytes go to a new
// temporary file "NAME.tmpXXXXXX" in the same folder (created exclusively, never through a symbolic
// link), which is flushed and then renamed over the old file; the folder is flushed after the rename.
// False on any failure: the old file is then unchanged and the temporary file removed. Temporary files
// of this name left by a killed writer are removed by the next write of the file.
bool WriteFileAtomically(std::string_view sjis_path, const void* data, size_t size);

// Renames a file, replacing whatever file stands under the new name; false with the reason in `error`.
bool RenameFile(std::string_view sjis_from, std::string_view sjis_to, std::string* error = nullptr);

}  // namespace platform
