/*
 * Maps each story screen to its fixed Japanese display name, with one name for both title
 * variants.
 */
#include "story/story_link.h"

const char* StoryScreenName(StoryScreen screen) {
  switch (screen) {
    case StoryScreen::kSave: return "セーブ画面";
    case StoryScreen::kLoad: return "ロード画面";
    case StoryScreen::kConfig: return "コンフィグ画面";
    case StoryScreen::kBacklog: return "バックログ";
    case StoryScreen::kFlowChart: return "フローチャート";
    case StoryScreen::kAffection: return "好感度画面";
    case StoryScreen::kTarot: return "タロット画面";
    case StoryScreen::kTitle:
    case StoryScreen::kTitleWithoutIntro: return "タイトル画面";
    case StoryScreen::kGallery: return "CGギャラリー";
    case StoryScreen::kSceneList: return "シーン回想";
    case StoryScreen::kMusicRoom: return "音楽室";
    case StoryScreen::kTreasure: return "おまけギャラリー";
    // Without a default label, compilers can warn about a screen left out here; kCount and values
    // outside the enum end in "?".
    case StoryScreen::kCount: break;
  }
  return "?";
}
