/*
 * Loads layout files by name and unscrambles them in place, so callers parse plain text.
 */
#include "screens/layout_storage.h"

int LoadLayoutFile(CGameFiles& files, std::string_view name, int slot, CFileBuffer* file) {
  int result = files.LoadFile(name, slot, file);
  if (result && file->data && HasExtension(name, "lib")) UnscrambleData(file->data, file->size, files.Profile().lib_key);
  return result;
}
