/*
 * Turns the variable table, the settings block and the seen-image bits into one run of bytes and
 * back, and keeps that run in a file. Writing encodes everything in memory and then replaces the
 * file in one step. Reading goes the other way, and a file that cannot be read or decoded is
 * renamed out of the way before the caller is told. The encoder and the decoder share no
 * description of the layout, so their order of parts must be changed together.
 */
#include "story/option_file.h"

#include <cstring>

#include "core/log.h"
#include "platform/directory.h"
#include "platform/files.h"

std::vector<uint8_t> EncodeOptionFile(const script::VariableTable& variables, const CSettingsBlock& settings,
                                      const SeenImageBits& seen) {
  std::vector<uint8_t> out;
  script::WriteVariableSection(variables, &out);
  out.insert(out.end(), settings.Data(), settings.Data() + CSettingsBlock::kSize);
  out.insert(out.end(), seen.begin(), seen.end());
  return out;
}

bool DecodeOptionFile(const uint8_t* data, size_t size, script::VariableTable& variables, CSettingsBlock& settings,
                      SeenImageBits& seen) {
  // The section reader checks the counts against the size before it applies a single record.
  size_t section = script::ReadVariableSection(data, size, variables, kOptionTailSize);
  if (section == 0) return false;
  std::memcpy(settings.Data(), data + section, CSettingsBlock::kSize);
  std::memcpy(seen.data(), data + section + CSettingsBlock::kSize, seen.size());
  return true;
}

COptionFile::ReadResult COptionFile::Read(script::VariableTable& variables, CSettingsBlock& settings,
                                          SeenImageBits& seen) const {
  // An empty path counts as a missing file, so the caller simply keeps its defaults.
  if (path_.empty() || !platform::PathExists(path_)) return ReadResult::kMissing;
  std::vector<uint8_t> bytes;
  std::string error;
  if (platform::ReadWholeFile(path_, &bytes, &error, platform::kMaxFileSize) &&
      DecodeOptionFile(bytes.data(), bytes.size(), variables, settings, seen))
    return ReadResult::kRead;
  // A failed read has already filled error; it is still empty when the bytes were read but the
  // decoder refused them.
  if (error.empty()) error = "not a complete option file (" + std::to_string(bytes.size()) + " bytes)";
  // Set the file aside so that the next write does not destroy what may still be recovered from it.
  const std::string bad = path_ + ".bad";
  std::string rename_error;
  if (platform::RenameFile(path_, bad, &rename_error))
    EngineLog().Printf("%s: %s; set aside as %s, the default settings are used", path_.c_str(), error.c_str(),
                       bad.c_str());
  else
    EngineLog().Printf("%s: %s; cannot set it aside (%s); the default settings are used", path_.c_str(), error.c_str(),
                       rename_error.c_str());
  return ReadResult::kDamaged;
}

bool COptionFile::Write(const script::VariableTable& variables, const CSettingsBlock& settings,
                        const SeenImageBits& seen) const {
  if (path_.empty()) return false;
  const size_t slash = path_.rfind('/');
  // A bare file name has no folder to create, and a slash at position 0 is the root, which needs
  // none.
  if (slash != std::string::npos && slash > 0) platform::MakeDirectory(std::string_view(path_).substr(0, slash));
  std::vector<uint8_t> bytes = EncodeOptionFile(variables, settings, seen);
  if (platform::WriteFileAtomically(path_, bytes.data(), bytes.size())) return true;
  EngineLog().Printf("%s: cannot be written; the file there is kept", path_.c_str());
  return false;
}
