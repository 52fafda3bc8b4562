/*
 * Opens the FFmpeg libraries at run time and fills a table of function pointers from them by name.
 * Functions does this once for the process and keeps the outcome, success or failure; ff hands out
 * the same table without checking it. LoadApi can also be called directly and then fills the
 * caller's own table.
 */
#include "platform/ffmpeg_api.h"

#include <dlfcn.h>

#include <mutex>

namespace platform::ffmpeg {

// A library's major number changes with its ABI, so the loaded code matches the struct layouts
// taken from the headers.
LibraryNames CompiledLibraryNames() {
  LibraryNames n;
  n.names[kUtil] = "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR);
  n.names[kResample] = "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR);
  n.names[kScale] = "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR);
  n.names[kCodec] = "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR);
  n.names[kFormat] = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
  return n;
}

bool LoadApi(const LibraryNames& names, Api* api, std::string* error) {
  void* handles[kLibraryCount] = {};
  // In dependency order, so each library finds the ones it needs already loaded. Never closed: the
  // process keeps the libraries once a movie has been played.
  for (int k = 0; k < kLibraryCount; ++k) {
    // RTLD_NOW resolves undefined functions here, so a missing one fails the load and not a later
    // call.
    handles[k] = dlopen(names.names[k].c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handles[k]) {
      const char* why = dlerror();
      if (error)
        *error = "the movie library " + names.names[k] + " cannot be loaded" + (why ? std::string(": ") + why : "");
      return false;
    }
  }
  // Filled apart and copied at the end, so a failure leaves *api untouched.
  Api loaded;
#define FERRO_FFMPEG_RESOLVE(library, name)                                                      \
  loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(handles[library], #name));         \
  if (!loaded.name) {                                                                            \
    if (error) *error = "the movie library " + names.names[library] + " has no function " #name; \
    return false;                                                                                \
  }
  FERRO_FFMPEG_FUNCTIONS(FERRO_FFMPEG_RESOLVE)
#undef FERRO_FFMPEG_RESOLVE
  *api = loaded;
  return true;
}

namespace {

struct Loaded {
  Api api;
  bool ok = false;
  std::string error;
};

Loaded& Table() {
  static Loaded loaded;
  static std::once_flag once;
  // Threads that arrive during the load wait for it; a failed load is not tried again.
  std::call_once(once, [] {
    loaded.ok = LoadApi(CompiledLibraryNames(), &loaded.api, &loaded.error);
    // FFmpeg's own messages would go to the terminal; our callers report what failed.
    if (loaded.ok) loaded.api.av_log_set_level(AV_LOG_QUIET);
  });
  return loaded;
}

}  // namespace

const Api* Functions(std::string* error) {
  Loaded& loaded = Table();
  if (!loaded.ok) {
    if (error) *error = loaded.error;
    return nullptr;
  }
  return &loaded.api;
}

// After a failed load the pointers in this table are null.
const Api& ff() { return Table().api; }

}  // namespace platform::ffmpeg
