#pragma once
// The story scene: the table of numbered image objects, their draw order, the letterbox bars, the zoom
// views, and the composition of all of it onto a surface each frame.
//
// Commands change object state at once; the picture the player sees is the cached composite (SceneCache),
// refreshed when a transition begins (BeginUpdate) or composed live as long as something animates (moves,
// fades, shakes, rates, rotations, frame lists, the letterbox). While nothing changes the frame costs one
// copy of a finished picture.
//
// Saved slot record, 1156 bytes: image name (260), a second name (260, the same name), rate, ObjectEffect
// (284), effect active, visible, state word, draw mode, x, y, priority, rotation block (48), eye block (272).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/surface.h"
#include "presentation/image_object.h"
#include "presentation/zoom_view.h"

class CGameFiles;
class CPictureLoader;
class CPreloadList;

namespace presentation {

// What the scene draws on and reads from; everything may be null or empty in tests and tools.
struct SceneServices {
  CGameFiles* files = nullptr;         // data lists, eye files, frame lists (the data archive)
  CPictureLoader* pictures = nullptr;  // every picture
  CPreloadList* preloaded = nullptr;   // by-name frame-list entries
  // Index of a picture name in the event-CG list, or -1.
  std::function<int(std::string_view)> event_cg_index;
  // The game's shared random generator (non-negative values); a fixed-seed generator when empty.
  std::function<int()> random;
  // An image movie is laid under the objects (the screen is then not blacked out when nothing is shown).
  std::function<bool()> movie_playing;
  // Lays the image movie's picture (movie mode 1) or its still (mode 0) on the target before the objects;
  // false when the movie is shown alone this frame (a movie that does not loop).
  std::function<bool(CDirectDrawSurface* target, int movie_mode, int highlight)> lay_movie;
  // Drawn on the finished scene each frame (the hover highlight of mask choices).
  std::function<void(CDirectDrawSurface*)> draw_highlight;
};

enum PlaceKeyword : int { kPlaceNone = -1, kPlaceLeft = 0, kPlaceCentre = 1, kPlaceRight = 2 };
// "左", "中", "右", or kPlaceNone.
PlaceKeyword PlaceKeywordOf(std::string_view word);

enum RotationMode : int { kRotateOff = 0, kRotateLeft = 1, kRotateRight = 2, kRotatePendulum = 3 };

// How an object turns (the rotation command's arguments).
struct RotationSettings {
  int mode = kRotateOff;    // RotationMode; anything else turns the rotation off
  double speed = 0;         // degrees a frame (pendulum: phase degrees a frame)
  int amplitude = 0;        // the start angle, or the pendulum's swing
  int centre_x = 0;         // the centre of rotation in the object; -1024 stands for half its width
  int centre_y = 0;         // (-1024: half its height)
  bool keep_angle = false;  // go on from the angle reached instead of starting again
};

class CScene {
 public:
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;
  static constexpr int kSeenBytes = 126;
  static constexpr int kDefaultSlots = 10;
  // More objects than any scene shows; a larger count (a typing slip in a script) is cut to it rather than
  // allocating without end.
  static constexpr int kMaxSlots = 1000;
  static constexpr size_t kSlotRecordSize = 1156;
  static constexpr int kMaxAliases = 300;
  static constexpr const char* kAliasListName = "省略.csv";

  explicit CScene(SceneServices services = {});
  ~CScene();
  CScene(const CScene&) = delete;
  CScene& operator=(const CScene&) = delete;

  SceneServices& Services() { return services_; }

  // ---- The object table ----
  // Destroys the old table and makes `count` empty slots (0..kMaxSlots); slot i gets priority i. The
  // surface viewer's list is cleared and then holds the objects' surfaces.
  void Create(int count);
  void Release();
  int Count() const { return static_cast<int>(slots_.size()); }
  bool Valid(int slot) const { return slot >= 0 && slot < Count(); }
  const ImageSlot* Slot(int slot) const { return Valid(slot) ? &slots_[static_cast<size_t>(slot)] : nullptr; }
  // Mutable access for the story layer and saves; the live composite is rebuilt afterwards.
  ImageSlot* MutableSlot(int slot);
  // order[p] = the slot drawn at position p.
  const std::vector<int>& Order() const { return order_; }
  const std::vector<CObjectSurface*>& ViewerList() const { return viewer_list_; }

  // ---- Object operations (a slot outside the table does nothing; false then) ----
  bool ResetSlot(int slot);
  // ImageInit ALL: every slot reset and its priority set back to its index.
  void ResetAll();
  // BgInit / ChrInit.
  void ResetBackground() { ResetSlot(0); }
  void ResetCharacters();
  bool LoadObjectImage(int slot, std::string_view file);
  bool LoadFrameList(int slot, std::string_view csv);
  // ImageLoad: a frame list for a name with the extension "csv", else a picture; then the effects, visible
  // and the seen record.
  bool Load(int slot, std::string_view file);
  // Image: the alias table's row; false (nothing done) when the alias is unknown.
  bool LoadAlias(int slot, std::string_view alias);
  bool ApplyEffects(int slot);
  bool SetPriority(int slot, int priority);
  bool PositionByKeyword(int slot, PlaceKeyword keyword);
  bool SetPosition(int slot, int x, int y);
  bool SetVisible(int slot, bool on);
  // Each byte < 0 keeps its value; then ApplyEffects.
  bool SetTint(int slot, int red, int green, int blue, int amount);
  bool ClearTint(int slot);
  bool SetReverse(int slot, bool on);
  bool SetNegative(int slot, bool on);
  bool SetMono(int slot, bool on);
  bool SetRate(int slot, int percent);
  bool SetParts(int slot, std::string_view file, int x, int y);
  bool ClearParts(int slot);
  // The eye animation at offset (x, y); false when the slot is outside or nothing could be attached.
  bool LoadEye(int slot, std::string_view file, int x, int y);
  bool RemoveEye(int slot);

  // ---- Timed changes (each sets the animating flag) ----
  bool StartMove(int slot, int frames, int x, int y, int easing_x, int easing_y);
  bool StartFade(int slot, int frames, bool in);
  bool StartShake(int slot, int frames, int amplitude_x, int amplitude_y);
  bool StartSineShake(int slot, int frames, int amplitude_x, int amplitude_y, double frequency_x, double frequency_y);
  bool StartRate(int slot, int frames, int rate, int easing);
  bool SetRotation(int slot, const RotationSettings& settings);
  // Skip forms: the end state at once (moves and rates recompose the SceneCache).
  bool MoveNow(int slot, int x, int y);
  bool RateNow(int slot, int rate);
  bool FadeNow(int slot, bool in);
  // Every active move, rate, shake and fade reaches its end; when any was active the SceneCache is
  // recomposed and the animating flag cleared unless a rotation, a frame list or the letterbox still
  // has to be composed live. True when any was active.
  bool FinishAll();

  // ---- Letterbox ----
  void SetLetterbox(bool on, bool at_once);
  bool LetterboxOn() const { return letterbox_on_; }
  int LetterboxLevel() const { return letterbox_level_; }

  // ---- Composition ----
  // The per-frame composition onto the target (the whole logical screen from its top-left).
  void ComposeFrame(CDirectDrawSurface* target, int movie_mode = 0, int highlight = 0);
  // Every object in draw order (with the letterbox after position 0); black when nothing was drawn.
  void ComposeObjects(CDirectDrawSurface* target);
  bool DrawObject(int slot, CDirectDrawSurface* target);
  // The eye animations of every slot in index order (drawn after the scene by the message display).
  void EyePass(CDirectDrawSurface* target);
  // Eye animations, then the zoom views.
  void DrawOverlays(CDirectDrawSurface* target);
  // The start of a transition: FinishAll, the SceneCache into the PreviousScene, the current state into the
  // SceneCache.
  void BeginUpdate();
  CDirectDrawSurface& SceneCache();
  CDirectDrawSurface& PreviousScene();
  bool Animating() const { return animating_; }
  void SetAnimating(bool on) { animating_ = on; }

  // ---- Zoom views ----
  CZoomViews& Zoom() { return zoom_; }

  // ---- Lists ----
  // Reads "省略.csv"; the number of rows kept.
  int LoadAliasTable();
  struct Alias {
    std::string alias, image, parts;
    int32_t parts_x = 0, parts_y = 0;
  };
  const Alias* FindAlias(std::string_view alias) const;

  // ---- The seen-CG bit field (saved with the game) ----
  uint8_t* Seen() { return seen_; }
  const uint8_t* Seen() const { return seen_; }
  void MarkSeen(std::string_view image);

  // ---- Frame-list position shared by every frame-list object ----
  int FrameIndex() const { return frame_index_; }
  int FrameTick() const { return frame_tick_; }

  // ---- Saves ----
  void WriteSlotRecord(int slot, uint8_t* out) const;
  // Restores one slot from its record (pictures, frame lists and eyes reloaded); the caller rebuilds the
  // order (RebuildOrder) and the SceneCache (ComposeObjects) after the last slot.
  void ReadSlotRecord(int slot, const uint8_t* in);
  // Rebuilds the order from the priorities; a set of priorities that is not a permutation is replaced by
  // the index order.
  void RebuildOrder();

 private:
  int Random();
  void Changed() { ++revision_; }
  bool EnsureScreen(CDirectDrawSurface* surface);
  void DrawSurface(CDirectDrawSurface* target, CDirectDrawSurface* source, int x, int y, int rate, int alpha);
  CDirectDrawSurface* StepFrameList(CObjectSurface* object);
  void LetterboxStep(CDirectDrawSurface* target);
  bool ReadDataFile(std::string_view name, std::vector<uint8_t>* out);

  SceneServices services_;
  std::vector<ImageSlot> slots_;
  std::vector<int> order_;
  std::vector<CObjectSurface*> viewer_list_;
  std::vector<Alias> aliases_;
  CZoomViews zoom_;
  CDirectDrawSurface cache_;
  CDirectDrawSurface previous_;
  // The last live composite of a scene whose only live part is a steady letterbox.
  CDirectDrawSurface live_;
  uint64_t revision_ = 1;
  uint64_t live_revision_ = 0;
  bool animating_ = false;
  bool letterbox_on_ = false;
  int letterbox_level_ = 0;
  int frame_index_ = 0;
  int frame_tick_ = 0;
  uint32_t random_state_ = 1;
  uint8_t seen_[kSeenBytes] = {};
};

}  // namespace presentation
