#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sjis.h"

namespace platform {

std::string DiskPath(std::string_view sjis_path) {
  std::string path;
  path.reserve(sjis_path.size());
  // Backslashes are separators only outside two-byte characters (0x5C is a valid trail byte).
  for (size_t i = 0; i < sjis_path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(sjis_path[i]);
    if (IsSjisLeadByte(c) && i + 1 < sjis_path.size()) {
      path.push_back(sjis_path[i]);
      path.push_back(sjis_path[++i]);
    } else {
      path.push_back(c == '\\' ? '/' : static_cast<char>(c));
    }
  }
  return SjisToUtf8(path);
}

std::FILE* OpenFile(std::string_view sjis_path, const char* mode) {
  return std::fopen(DiskPath(sjis_path).c_str(), mode);
}

bool ReadWholeFile(std::string_view sjis_path, std::vector<uint8_t>* out) {
  out->clear();
  std::FILE* f = OpenFile(sjis_path, "rb");
  if (!f) return false;
  bool ok = true;
  uint8_t buffer[65536];
  for (;;) {
    size_t n = std::fread(buffer, 1, sizeof buffer, f);
    out->insert(out->end(), buffer, buffer + n);
    if (n < sizeof buffer) {
      ok = !std::ferror(f);
      break;
    }
  }
  std::fclose(f);
  return ok;
}

bool WriteFileAtomically(std::string_view sjis_path, const void* data, size_t size) {
  std::string path = DiskPath(sjis_path);
  std::string temp = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace platform
