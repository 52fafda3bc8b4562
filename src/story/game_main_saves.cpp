// Saving and loading the story: the snapshot of the game main task's state, the file written safely, and
// a load that checks the whole file before the running game is touched.

#include <cstring>
#include <ctime>

#include "core/constants.h"
#include "core/log.h"
#include "core/mouse.h"
#include "graphics/draw.h"
#include "graphics/pixel_format.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "resources/game_files.h"
#include "story/commands/weather_commands.h"
#include "story/game_main.h"

namespace {

// Writes a fixed-size text field: at most size - 1 bytes of text, then zeros to the end, so the
// field is terminated and keeps no old bytes. With size 8, a text of 10 bytes leaves 7 bytes and
// one zero. size must be at least 1, as size - 1 would wrap at 0.
void CopyField(std::string_view text, char* out, size_t size) {
  size_t n = std::min(text.size(), size - 1);
  // An empty string_view may hold a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (n > 0) std::memcpy(out, text.data(), n);
  std::memset(out + n, 0, size - n);
}

// The movie of a save is played again on load: its path must name a file of the movie folder, as the
// movie command wrote it ("movie\\NAME").
bool MovieFolderFile(const char* path) {
  std::string name;
  return presentation::CMovieDxShow::MovieFileName(path, &name);
}

void Tell(const std::string& text) {
  platform::MessageBox(nullptr, text, "ERROR", platform::MB_OK | platform::MB_ICONERROR);
}

// The five numbers stand in the order on, power, speed, angle, random. ReadWeather fills the
// struct by member order, so this list, that one and the members of WeatherSetting must change
// together.
void StoreWeather(const presentation::WeatherSetting& w, int32_t* out) {
  out[0] = w.on, out[1] = w.power, out[2] = w.speed, out[3] = w.angle, out[4] = w.random;
}
presentation::WeatherSetting ReadWeather(const int32_t* in) { return {in[0], in[1], in[2], in[3], in[4]}; }

}  // namespace

// Without a set save folder the result lies in "save/" below the data folder, or in a plain
// "save/" when there is no file service. That fallback also keeps folder from being empty when
// back() is called. A folder "user" and the name "a.dat" give "user/a.dat".
std::string CGameMain::SavePath(std::string_view name) const {
  std::string folder = save_folder_;
  if (folder.empty()) {
    CGameFiles* files = const_cast<presentation::CScene&>(scene_).Services().files;
    folder = (files ? files->DataFolder() : std::string()) + "save/";
  }
  if (folder.back() != '/') folder += '/';
  return folder + std::string(name);
}

// A save counts as existing when it can be opened for reading, so one that cannot be opened is
// reported as absent.
bool CGameMain::SaveExists(std::string_view name) const {
  std::FILE* file = platform::OpenFile(SavePath(name), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

void CGameMain::DeleteSave(std::string_view name) { platform::RemoveFile(SavePath(name)); }

// Fills a save from the live state; RestoreSave is its counterpart, and a field added here needs
// its line there. The thumbnail stays as it came in when there is no picture to shrink, and so
// does the preview when there is no current window, so s should be newly made.
void CGameMain::CaptureSave(story::SaveFile* s) {
  // The thumbnail: the scene with its zoom views and the glow of highlighted objects, shrunk.
  CDirectDrawSurface& cache = scene_.SceneCache();
  CDirectDrawSurface small;
  small.Create(story::kThumbnailWidth, story::kThumbnailHeight);
  // source may later point at frame, which is therefore declared out here and not in the block
  // that fills it.
  CDirectDrawSurface* source = &cache;
  CDirectDrawSurface frame;
  // While objects move the picture on screen is composed live, not kept in the SceneCache.
  bool overlays = scene_.Animating();
  for (int v = 0; v < scene_.Zoom().Count(); ++v) {
    const presentation::ZoomObject* view = scene_.Zoom().View(v);
    overlays = overlays || (view->state != 0 && view->visible != 0);
  }
  for (int k = 0; k < scene_.Count() && !overlays; ++k) {
    const presentation::ImageSlot* slot = scene_.Slot(k);
    overlays = slot->surface && !highlights_.Find(slot->surface->image_name).empty();
  }
  // If the frame cannot be created, source stays on the SceneCache and the thumbnail merely lacks
  // the overlays.
  if (overlays && cache.HasSurface() && frame.Create(kScreenWidth, kScreenHeight) == 0) {
    if (scene_.Animating()) {
      scene_.ComposeObjects(&frame);
    } else {
      frame.Blt(0, 0, kScreenWidth, kScreenHeight, &cache, 0, 0, 0);
    }
    // The views are cut from the SceneCache and not from frame, so a view drawn earlier does not
    // show up inside a later one.
    for (int v = 0; v < scene_.Zoom().Count(); ++v) {
      const presentation::ZoomObject* z = scene_.Zoom().View(v);
      if (z->state != 0 && z->visible != 0)
        frame.StretchBlt(z->dst_x, z->dst_y, z->dst_w, z->dst_h, &cache, z->src_x, z->src_y, z->src_w, z->src_h);
    }
    for (int k = 0; k < scene_.Count(); ++k) {
      const presentation::ImageSlot* slot = scene_.Slot(k);
      if (!slot->surface) continue;
      std::string_view glow_file = highlights_.Find(slot->surface->image_name);
      CDirectDrawSurface glow;
      // An object without a glow file, or whose glow file does not load, is passed over; the save
      // goes on without that glow.
      if (glow_file.empty() || !pictures_.LoadSurface(glow_file, &glow)) continue;
      glow.Fill(0, 0, glow.Width(), glow.Height(), 255, 255, 255);
      frame.Blt(0, 0, kScreenWidth, kScreenHeight, &glow, 0, 0, 2);
    }
    source = &frame;
  }
  if (source->HasSurface() && small.HasSurface()) {
    small.StretchBlt(0, 0, story::kThumbnailWidth, story::kThumbnailHeight, source, 0, 0, source->Width(),
                     source->Height());
    const int bytes = small.BytesPerPixel();
    for (int y = 0; y < story::kThumbnailHeight; ++y) {
      const uint8_t* in = small.PixelRow(y);
      // Bottom-up rows: the top line of the picture is the last row of the file.
      uint8_t* out = s->thumbnail.data() + (story::kThumbnailHeight - 1 - y) * story::kThumbnailRowBytes;
      // in advances by the pixel size of the small surface, out by three bytes in the order blue,
      // green, red. Both are set anew for each row, so padding at a row's end is skipped.
      for (int x = 0; x < story::kThumbnailWidth; ++x, in += bytes, out += 3) {
        graphics::Rgb c = graphics::UnpackColour(small.Format(), graphics::LoadPixel(in, bytes));
        out[0] = c.b, out[1] = c.g, out[2] = c.r;
      }
    }
  }

  std::time_t now = std::time(nullptr);
  // The zeros remain when localtime returns null. Its result is copied at once because it points
  // to storage that the library shares between calls.
  std::tm local{};
  if (std::tm* t = std::localtime(&now)) local = *t;
  // The fields are stored as the C library counts them: months from 0 and years from 1900, so the
  // year 2000 is stored as 100.
  s->time = {local.tm_sec,  local.tm_min,  local.tm_hour, local.tm_mday, local.tm_mon,
             local.tm_year, local.tm_wday, local.tm_yday, local.tm_isdst};

  if (MessageDisplay::Window* w = messages_.CurrentWindow())
    CopyField(story::PreviewText(w->record), s->preview, sizeof s->preview);
  CopyField(interpreter_.Script().Name(), s->script, sizeof s->script);
  CopyField(interpreter_.SceneTitle(), s->scene_title, sizeof s->scene_title);
  s->tarot_result = tarot_result_;
  s->read_position = interpreter_.ReadPosition();
  s->reserved = save_reserved_;
  s->call_stack = interpreter_.State().call_stack;
  choices_.WriteState(&s->choice_state);
  s->current_window = messages_.Current();
  for (int n = 0; n < story::kSaveWindows; ++n) s->windows[n] = messages_.At(n)->record;
  s->choice_record = messages_.ChoiceRecord();
  // The number of records is the number of image objects; RestoreSave creates as many slots as it
  // finds records. The zoom views below work the same way.
  s->image_slots.resize(static_cast<size_t>(scene_.Count()));
  for (size_t k = 0; k < s->image_slots.size(); ++k)
    scene_.WriteSlotRecord(static_cast<int>(k), s->image_slots[k].data());
  s->zoom_views.resize(static_cast<size_t>(scene_.Zoom().Count()));
  for (size_t k = 0; k < s->zoom_views.size(); ++k)
    scene_.Zoom().WriteRecord(static_cast<int>(k), s->zoom_views[k].data());
  std::copy(sound_.Records().begin(), sound_.Records().end(), s->channels.begin());
  // The weather array holds three blocks of five numbers, at 0, 5 and 10. The angle of the snow,
  // for example, is at 5 + 3 = 8. RestoreSave reads from the same three offsets.
  StoreWeather(weather_settings_.rain, &s->weather[0]);
  StoreWeather(weather_settings_.snow, &s->weather[5]);
  StoreWeather(weather_settings_.leaves, &s->weather[10]);
  s->ints = variables_.Ints();
  s->strs = variables_.Strs();
  s->system_icon = system_icon_;
  s->save_run = save_run_;
  s->movie = movie_;
}

// Returns 1 when the save was written and 0 otherwise, also outside normal play. The option file
// and the read flags are written first and are not rolled back when the save itself fails.
int CGameMain::WriteSave(std::string_view name) {
  if (PlayMode() != script::kPlayNormal) return 0;
  WriteOptionFile();
  SaveReadFlags();
  auto save = std::make_unique<story::SaveFile>();
  CaptureSave(save.get());
  std::vector<uint8_t> bytes = story::EncodeSave(*save);
  std::string path = SavePath(name);
  // SavePath puts a slash before the name, so rfind finds one: "save/a.dat" gives the folder
  // "save".
  platform::MakeDirectory(path.substr(0, path.rfind('/')));
  if (!platform::WriteFileAtomically(path, bytes.data(), bytes.size())) {
    EngineLog().Write("the save " + path + " could not be written; the old save is kept");
    Tell("セーブデータを書き込めませんでした。（" + std::string(name) + "）\n前のセーブデータはそのまま残っています。");
    return 0;
  }
  return 1;
}

// Returns 1 after a load and 0 otherwise. Skip and auto mode are switched off even when the load
// then fails. The option file written here is read back after RestoreSave, which carries the
// player's current options over into the loaded story.
int CGameMain::LoadSave(std::string_view name) {
  if (PlayMode() != script::kPlayNormal) return 0;
  TrySetSkip(0);
  TrySetAuto(0);
  WriteOptionFile();
  std::string path = SavePath(name);
  std::vector<uint8_t> bytes;
  std::string error;
  // A file that cannot be read ends the load without a message box; the box below is for files
  // that were read but rejected.
  if (!platform::ReadWholeFile(path, &bytes, &error, story::kMaxSaveBytes)) return 0;
  auto save = std::make_unique<story::SaveFile>();
  script::LoadedScript check;
  // A failed decode is noticed below only by the text in error, so DecodeSave has to set one
  // whenever it returns false.
  if (story::DecodeSave(bytes.data(), bytes.size(), save.get(), &error)) {
    // The script is read into a throwaway object just to learn whether it can be read; RestoreSave
    // loads it again into the interpreter.
    if (!script::ReadScriptFile(files_, save->script, &check))
      error = std::string("the script ") + save->script + " of the save does not exist";
    else if (save->movie.loop == 1 && !MovieFolderFile(save->movie.path))
      error = "the movie path of the save is not a file name of the movie folder";
    else
      error.clear();
  }
  if (!error.empty()) {
    EngineLog().Write("the save " + path + " was not loaded: " + error);
    Tell("セーブデータが壊れているため、ロードできません。（" + std::string(name) + "）\n" + error);
    return 0;
  }
  RestoreSave(*save);
  // Loading another save removes the choice save, while loading the choice save itself leaves it
  // on disk.
  if (name != story::kChoiceSaveFile) DeleteSave(story::kChoiceSaveFile);
  ReadOptionFile();
  return 1;
}

// Has no way to report failure or turn back, so the save must have passed the checks in LoadSave.
// NewStory comes first because it starts from the entry script, which the saved script then
// replaces.
void CGameMain::RestoreSave(const story::SaveFile& s) {
  NewStory(kEntryScript);
  interpreter_.LoadScript(s.script);
  // The position is an offset into the saved script, so that script has to be loaded before it is
  // set.
  interpreter_.SetReadPosition(s.read_position);
  save_reserved_ = s.reserved;
  interpreter_.SetSceneTitle(s.scene_title);
  tarot_result_ = s.tarot_result;
  interpreter_.State().call_stack = s.call_stack;
  {
    // The choices are restored with the mouse position of this moment, not one from the time of
    // saving.
    int x = 0, y = 0;
    Mouse().GetPosition(&x, &y);
    choices_.ReadState(s.choice_state, x, y);
  }

  // The windows: each page laid out and rendered again from its record.
  for (int n = 0; n < story::kSaveWindows; ++n) {
    MessageDisplay::Window* w = messages_.At(n);
    w->record = s.windows[n];
    // LoadWindowImage and FinishPage take no window number, so window n must be the current one
    // before they run. The loop ends on the last window, which is why the saved current window is
    // set again afterwards.
    messages_.SetCurrent(n);
    if (w->record.settings.image[0]) messages_.LoadWindowImage(w->record.settings.image);
    messages_.ApplySettings(n);
    messages_.FinishPage(false);
  }
  messages_.ChoiceRecord() = s.choice_record;
  messages_.SetCurrent(s.current_window);
  messages_.ApplyCurrentSettings();
  if (MessageDisplay::Window* w = messages_.CurrentWindow(); w && w->record.speaker[0]) {
    std::string speaker(w->record.speaker);
    messages_.SetSpeakerName(speaker);
  }

  // The slots must exist before their records are read, and the order is rebuilt only once every
  // record is in. Composing into the SceneCache comes last, as it draws the finished set of
  // objects.
  scene_.Create(static_cast<int>(s.image_slots.size()));
  for (size_t k = 0; k < s.image_slots.size(); ++k) scene_.ReadSlotRecord(static_cast<int>(k), s.image_slots[k].data());
  scene_.RebuildOrder();
  scene_.ComposeObjects(&scene_.SceneCache());
  scene_.Zoom().Create(static_cast<int>(s.zoom_views.size()));
  for (size_t k = 0; k < s.zoom_views.size(); ++k)
    scene_.Zoom().ReadRecord(static_cast<int>(k), s.zoom_views[k].data());

  sound_.RestoreFromSave(s.channels.data(), story::kSaveChannels);
  ApplySoundSettings();
  weather_settings_.rain = ReadWeather(&s.weather[0]);
  weather_settings_.snow = ReadWeather(&s.weather[5]);
  weather_settings_.leaves = ReadWeather(&s.weather[10]);

  // Variables by name; global ones stay as they are. With the same declarations only the values come
  // back; when the declarations changed, the saved records come back whole.
  const bool same = s.ints.size() == variables_.Ints().size() && s.strs.size() == variables_.Strs().size();
  // If the save holds 40 ints and the table 42, same is false and records are restored whole.
  // Global variables are skipped because they come from the option file.
  for (const script::IntVariable& v : s.ints) {
    // A name that fills its whole field has no terminating zero, so its length is bounded by the
    // field size.
    std::string name(v.name, strnlen(v.name, sizeof v.name));
    if (script::IsGlobalName(name)) continue;
    if (same) {
      variables_.SetInt(name, v.value);
    } else {
      uint8_t record[script::kIntRecordSize];
      script::StoreRecord(v, record);
      variables_.RestoreInt(name, record);
    }
  }
  for (const script::StrVariable& v : s.strs) {
    std::string name(v.name, strnlen(v.name, sizeof v.name));
    if (script::IsGlobalName(name)) continue;
    if (same) {
      variables_.SetStr(name, v.value);
    } else {
      uint8_t record[script::kStrRecordSize];
      script::StoreRecord(v, record);
      variables_.RestoreStr(name, record);
    }
  }

  SetSystemIcon(s.system_icon != 0);
  save_run_ = s.save_run;
  movie_ = s.movie;
  story::RestoreMovie(MovieTargetsOf(), interpreter_, settings_.Int(CSettingsBlock::kLayerMovies));
  interpreter_.RefreshSceneTitle();
  // The weather settings were read back above and are used here. The surface is passed as a
  // function, so it is looked up when called instead of being fixed now.
  story::RestartWeather(
      {weather_, weather_settings_, [this] { return &display_.Secondary(); }, scene_.Services().pictures});

  // A normal save resumes on its page waiting for a click; one made through SaveRun goes on behind it.
  const bool wait = s.choice_state.ListOpen() == 0 && s.choice_state.MaskOpen() == 0 && s.save_run == 0;
  // The interpreter and the message display get the same answer. With a choice list or mask open,
  // wait is false even for a normal save.
  interpreter_.CancelWait();
  interpreter_.SetKeyWait(wait);
  messages_.SetClickWait(wait);
}
