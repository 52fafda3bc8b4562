#pragma once
// Constants that several subsystems share: the screen, the play modes of the story and the archive slots.
// Each has one home here; the subsystems use these names, never the bare numbers.

// The logical screen every picture is drawn for, and the picture of the wide layout (the logical screen
// in the middle of black side bars).
inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;
inline constexpr int kWideScreenWidth = 1280;
inline constexpr int kWideScreenHeight = 768;

// Play modes of the story: how the current script was entered.
inline constexpr int kPlayNormal = 0;
inline constexpr int kPlayGallery = 1;    // from the CG gallery
inline constexpr int kPlaySceneList = 2;  // from the scene list
inline constexpr int kPlayMusicRoom = 3;  // from the music room
inline constexpr int kPlayTreasure = 4;   // from the second gallery
inline constexpr int kPlayDemo = 5;       // a demo section (DemoRun)
inline constexpr int kPlayMap = 6;

// Archive slots: the five archives of the data folder.
enum ArchiveSlot : int {
  kSlotScripts = 0,   // msg.arc
  kSlotPictures = 1,  // gra.arc
  kSlotSounds = 2,    // snd.arc
  kSlotData = 3,      // dat.arc
  kSlotSystem = 4,    // system.arc (read from the archive in folder mode too)
};
inline constexpr int kArchiveSlots = 5;
