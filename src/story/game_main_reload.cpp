// Live reload for authors: scripts and pictures changed on disk while the game plays in folder mode are
// taken in at the start of the next frame.

#include <string>

#include "core/log.h"
#include "platform/file_watch.h"
#include "resources/game_files.h"
#include "resources/text_lines.h"
#include "script/text_util.h"
#include "story/game_main.h"
#include "story/live_reload.h"

void CGameMain::SetFileWatch(platform::FileWatch* watch, std::function<void(std::string_view)> report) {
  file_watch_ = watch;
  reload_report_ = std::move(report);
}

void CGameMain::ReportReload(const std::string& line) {
  EngineLog().Write(line);
  if (reload_report_) reload_report_(line);
}

void CGameMain::TakeFileChanges() {
  for (const std::string& name : file_watch_->TakeChanges()) {
    if (HasExtension(name, "txt")) {
      ReloadScript(name);
    } else if (HasExtension(name, "bmp") || HasExtension(name, "png")) {
      ReloadPicture(name);
    }
  }
}

void CGameMain::ReloadScript(std::string_view name) {
  interpreter_.ForgetKeptScript(name);
  const script::LoadedScript& current = interpreter_.Script();
  if (!story_running_ || !script::NamesEqual(name, current.Name(), script::kNameSize)) return;
  const std::string shown(name);
  script::LoadedScript fresh;
  if (!script::ReadScriptFile(files_, name, &fresh)) {
    ReportReload("reload: " + shown + " cannot be read; the story goes on in the text it had");
    return;
  }
  // The page began in this script: back to its start. A page that began in another script (the story
  // jumped here during it) has no start here; the line the story stands in is the nearest.
  const bool page_here = script::NamesEqual(page_script_, current.Name(), script::kNameSize);
  const uint32_t position =
      story::MapScriptPosition(current, fresh, page_here ? page_start_ : interpreter_.ReadPosition());
  interpreter_.State().script = std::move(fresh);
  ScriptLoaded(interpreter_.Script());
  interpreter_.SetKeyWait(false);
  interpreter_.CancelWait();
  interpreter_.SetReadPosition(position);
  messages_.ClearWindow(messages_.Current());
  page_said_.clear();
  page_speaker_.clear();
  voicing_.Stop();
  sound_.StopVoices();
  page_start_ = step_start_ = interpreter_.ReadPosition();
  page_script_ = step_script_ = interpreter_.Script().Name();
  ReportReload("reload: " + shown + " read again; the page starts over at offset " + std::to_string(position));
}

void CGameMain::ReloadPicture(std::string_view name) {
  if (!scene_.Services().pictures) return;
  int reloaded = 0;
  for (int i = 0; i < scene_.Count(); ++i) {
    presentation::ImageSlot* slot = scene_.MutableSlot(i);
    if (slot == nullptr || !slot->surface || slot->surface->image_name.empty() ||
        !SjisEqualNoCase(slot->surface->image_name, name))
      continue;
    scene_.Services().pictures->LoadSurface(slot->surface->image_name, &slot->surface->main);
    scene_.ApplyEffects(i);
    ++reloaded;
  }
  if (reloaded == 0) return;
  // The scene on screen is the cached composite of the last update: composed anew at the next frame.
  scene_.SetAnimating(true);
  ReportReload("reload: " + std::string(name) + " loaded again for " + std::to_string(reloaded) +
               (reloaded == 1 ? " image object" : " image objects"));
}
