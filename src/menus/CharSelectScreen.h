// Screen 14: the campaign hero's choice among the six prepared characters,
// who stand as animated models on a lit stand drawn off-screen. A click on a
// model walks it forward and shows its history; a name and Test lead to the
// questionnaire, Start (once the questionnaire was taken) to the quick start.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "menus/NewGameStart.h"
#include "ui/Window.h"

class EditBox;
class ModelRef;
class Scroller;
class TextList;
class TextReader;
class Texture;
class ZMonster;
namespace plat::d3d {
class Surface;
class Texture;
}  // namespace plat::d3d

inline constexpr int kPreparedModels = 6;
inline constexpr int kPreviewTargetWidth = 1024, kPreviewTargetHeight = 512;
inline constexpr float kPreviewNearestCamera = 1, kPreviewFarthestCamera = 6;

// The model a picked stencil mark names: marks 1..count are the models
// 0..count-1; anything else (the background's 0, a stray value) is nobody.
int PreviewModelOfMark(int mark, int count);
// The camera distance after a wheel step of `delta` notches; a step that
// would leave 1..6 leaves it as it was.
float WheelCameraDistance(float distance, float delta);
// Where model n stands in the row, and where it steps forward to when chosen.
Vec3 PreviewRowPoint(int n);
Vec3 PreviewFrontPoint(int n);
// The loading line: the caption, then "[      ]" with one more dot per model.
std::string PreviewLoadingText(const std::string& caption, int loaded);
// Which controls are usable: Test needs a chosen model and a name, Start
// also the fast start, the name box a chosen model.
struct CharSelectControls {
  bool test = false, start = false, name = false;
};
CharSelectControls CharSelectControlStates(int selected, const char* name, bool fastStart);

// Whether a click chooses preview soldier `index`: not while the stage
// loads, not outside the row, not the one already chosen (he stays where he
// stands), not one still walking.
bool PreviewSoldierChoosable(bool ready, int index, int selected, const std::vector<std::unique_ptr<ZMonster>>& models);

// A preview actor: outside the actor list (no look-up, side, sight or save
// pass sees it), using up no actor id, its equipment read from the reader.
std::unique_ptr<ZMonster> CreatePreviewActor(int n, const PreparedCharacter& c, TextReader* equipment);

// The blur's seven taps (offsets -3..3 texels, the weights below) as four
// reads through the linear filter: offsets in texels and their weights.
struct HaloBlurTaps {
  float offset[4], weight[4];
};
HaloBlurTaps MergedHaloTaps();

// The soft grey halo the stage's empty surroundings cast over the soldiers'
// edges: a mask of the empty pixels (the stage's alpha) read into a 256 x 128
// work picture, blurred across and down there by a four-tap pixel program,
// added onto the soldiers and the stand. Without its targets or program the
// stage has no halo.
class ModelPreviewRenderer {
 public:
  static constexpr int kWorkWidth = 256, kWorkHeight = kWorkWidth * kPreviewTargetHeight / kPreviewTargetWidth;
  // The tap weights for offsets 0..3 texels.
  static constexpr float kTapWeights[4] = {0.25f, 0.2f, 0.15f, 0.1f};

  ModelPreviewRenderer();
  ~ModelPreviewRenderer();
  ModelPreviewRenderer(const ModelPreviewRenderer&) = delete;
  ModelPreviewRenderer& operator=(const ModelPreviewRenderer&) = delete;
  bool IsReady() const { return m_Ready; }
  // After the stand, with the stage's target and depth surface set; the
  // stage's picture is the target's texture.
  void Draw(plat::d3d::Texture* picture, plat::d3d::Surface* stage, plat::d3d::Surface* depth);

 private:
  void Release();
  plat::d3d::Texture* m_WorkA = nullptr;
  plat::d3d::Texture* m_WorkB = nullptr;
  std::uint32_t m_Shader = 0;
  std::uint32_t m_PixelStates = 0;  // captured before the passes, applied after
  bool m_Ready = false;
};

// The 3D stage of screen 14: an off-screen colour target with its depth and
// stencil, the camera, two lights, the actors marking their pixels in the
// stencil with their index + 1, the stand, the background picture.
class ModelPreviewWidget : public Control {
 public:
  ModelPreviewWidget(int x, int y, int width, int height);
  ~ModelPreviewWidget() override;

  // The targets; false (not ready) when the device has none to give.
  bool CreateTargets();
  void ReleaseTargets();
  bool IsReady() const { return m_ColourSurface && m_DepthSurface; }

  // Steps the actors, renders the stage off-screen, shows it in the widget.
  void Draw(float dt) override;
  void RenderStage(float dt);
  // The model under a point of the target (target pixels), -1 for nobody or
  // a failed read.
  int PickAt(int targetX, int targetY);
  // The widget's pixel as a pixel of the target (centred, as drawn).
  bool WidgetToTarget(int x, int y, int& tx, int& ty) const;

  std::vector<ZMonster*> m_Actors;  // owned by the screen
  int m_Selected = -1;
  float m_CameraDistance = 5;
  bool m_HaloShown = true;  // off: the stage without the halo's passes (their cost measured)

 private:
  void DrawActors();
  void DrawStand();
  void DrawBackground();

  plat::d3d::Texture* m_ColourTarget = nullptr;
  plat::d3d::Surface* m_ColourSurface = nullptr;
  plat::d3d::Surface* m_DepthSurface = nullptr;
  plat::d3d::Surface* m_ReadBack = nullptr;
  Texture* m_Shown = nullptr;  // the colour target as a picture of the 2D overlay
  Texture* m_Background = nullptr;
  std::unique_ptr<ModelRef> m_Stand;
  std::unique_ptr<ModelPreviewRenderer> m_Halo;
};

class CharSelectScreen : public Window {
 public:
  CharSelectScreen();
  ~CharSelectScreen() override;
  bool OnKey(InputCode code) override;
  void OnWheel(float delta) override;
  void Draw(float dt) override;

  // A click on model `index`: ignored while it walks and when it is chosen already.
  void Select(int index);
  void ClickPreview();
  void PressTest();
  void PressStart();
  void PressCancel();
  bool IsReady() const { return m_Ready; }
  const char* TypedName() const;

  std::vector<PreparedCharacter> m_Characters;
  std::vector<std::unique_ptr<ZMonster>> m_Models;
  int m_Selected = -1;
  int m_Loaded = 0;
  bool m_Ready = false;
  bool m_Failed = false;
  ModelPreviewWidget* m_Preview = nullptr;
  Control* m_Test = nullptr;
  Control* m_Start = nullptr;
  Control* m_Cancel = nullptr;
  Control* m_SpecialisationArea = nullptr;
  Control* m_SkillPanel = nullptr;
  EditBox* m_Name = nullptr;
  Scroller* m_Scroller = nullptr;
  std::unique_ptr<TextList> m_History;
  std::unique_ptr<TextList> m_Specialisations;

 private:
  void LoadNextModel();
  void DrawSkills();
  std::unique_ptr<TextReader> m_Equipment;
  std::string m_LoadingCaption, m_NameLabel;
};

std::unique_ptr<Window> CreateCharSelectScreen();

// The device is reset: the open selection screen's preview lets go of its
// targets first (a reset is refused while they live) and makes them again
// afterwards; when it cannot, the screen says so and goes to the main menu.
void ReleaseSelectionPreview();
void RestoreSelectionPreview();
