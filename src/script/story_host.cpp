/*
 * Default bodies for the reports a host may leave alone; each forwards its argument and keeps no
 * state, so an override replaces the behaviour completely.
 */
#include "script/story_host.h"

#include "core/log.h"
#include "platform/open_url.h"
#include "platform/shell.h"

namespace script {

void StoryHost::ReportOverflow(std::string_view script_name) {
  platform::MessageBox(nullptr, "スクリプトサイズオーバーフロー!!", script_name,
                       platform::MB_OK | platform::MB_ICONERROR);
}

void StoryHost::ReportScriptError(std::string_view message) { EngineLog().Write(message); }

bool StoryHost::OpenAddress(std::string_view url) { return platform::OpenUrl(url); }

}  // namespace script
