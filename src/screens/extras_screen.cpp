/*
 * Gives the extras screens their exits, title music and list loading; LeaveTo and Replay close the
 * screen only after the successor has accepted, so a refusal leaves it open.
 */
#include "screens/extras_screen.h"

#include "audio/sound_channels.h"
#include "core/log.h"
#include "screens/title_screen.h"

CExtrasScreen::CExtrasScreen(ExtrasHost host, const char* task_name, const char* receiver_name)
    : COverlayScreen(host, task_name, receiver_name), host_(std::move(host)) {}

void CExtrasScreen::LeaveTo(StoryScreen screen) {
  if (host_.screens && host_.screens->OpenScreen(screen, this)) Close();
}

bool CExtrasScreen::Replay(std::string_view script, int play_mode) {
  if (!host_.replay || !host_.replay(script, play_mode)) return false;
  Close();
  return true;
}

void CExtrasScreen::OpenTitle() {
  if (host_.screens) host_.screens->OpenScreen(StoryScreen::kTitleWithoutIntro, this);
}

// Music on either channel prevents the start, so repeated calls do not restart a title track that
// is already playing.
void CExtrasScreen::StartTitleMusicUnless(int channel) {
  constexpr int kTitleMusicChannel = 1;
  if (!host_.sound || host_.sound->SystemIsPlaying(channel) || host_.sound->SystemIsPlaying(kTitleMusicChannel)) return;
  host_.sound->SystemPlay(kTitleMusicChannel, CTitle::kMusic, 0, 0);
}

// A list that cannot be loaded gives no pages; damaged lines are only logged, and the parsed pages
// are still returned.
std::vector<ExtrasPage> CExtrasScreen::ReadList(const std::string& name, const ExtrasListShape& shape) const {
  std::string text;
  if (!host_.load_list || !host_.load_list(name, &text)) return {};
  std::vector<std::string> problems;
  std::vector<ExtrasPage> list = ParseExtrasList(text, shape, &problems);
  for (const std::string& problem : problems) EngineLog().Write(name + ": " + problem);
  return list;
}
