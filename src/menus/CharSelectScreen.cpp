/*
 * Lets the player pick one of a row of prepared soldiers, name him and start the game. The screen
 * builds the soldiers one per frame while a loading text shows, then hands the finished row to the
 * preview widget. The widget updates and draws them into an off-screen picture, marks their pixels
 * in the stencil buffer, adds the halo, and puts the picture on the screen. A click reads those
 * marks back to find the soldier, who walks to the front while the previous one returns to the
 * row. The render targets can be released and made again while the screen and its soldiers live
 * on.
 */
#include "menus/CharSelectScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "core/TextReader.h"
#include "menus/MenuHooks.h"
#include "models/ActorModelInstance.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "platform/d3d/Device.h"
#include "render/RenderContext.h"
#include "render/ScreenScale.h"
#include "render/Texture.h"
#include "ui/ControllerLink.h"
#include "ui/EditBox.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TextList.h"
#include "ui/UiRender.h"

namespace d3d = plat::d3d;

namespace {

constexpr const char* kEquipmentFile = "INI\\Test\\SelectCharHUD_Inv.ini";
constexpr const char* kConfigFileName = "Config.sqc";
// Its alpha is also the halo's mask (see ModelPreviewRenderer::Draw): its
// complement is the mask's grey where no model stands.
constexpr std::uint32_t kStageClearColour = 0x9b9b9b9bu;
// 255 - 155 = 100, which is 0x64. The assert below stops the build when one of the two values is
// changed without the other.
constexpr std::uint32_t kHaloMaskGrey = 0x64;
static_assert(0xff - (kStageClearColour >> 24) == kHaloMaskGrey);
// The background's quad: drawn only where the stage's depth is still behind it.
constexpr float kBackgroundDepth = 0.999f;
constexpr std::uint32_t kHistoryColour = 0xff0a0a0au;
constexpr std::uint32_t kPanelTextColour = 0xff000000u;
constexpr int kNameLength = 20;
// The five specialisations and their caption, as the screen's font spells them.
constexpr const char* kSpecialisationNames[5] = {
    "\xd1\xed\xe0\xe9\xef\xe5\xf0",          // sniper
    "\xd1\xe0\xef\xe5\xf0",                  // sapper
    "\xd0\xe0\xe7\xe2\xe5\xe4\xf7\xe8\xea",  // scout
    "\xcc\xe5\xe4\xe8\xea",                  // medic
    "\xd8\xf2\xf3\xf0\xec\xee\xe2\xe8\xea",  // stormer
};
constexpr const char* kSpecialisationCaption =
    "\xc2\xfb\xe1\xee\xf0 \xf1\xef\xe5\xf6\xe8\xe0\xeb\xe8\xe7\xe0\xf6\xe8\xe8:";
// The order is the panel's order from top to bottom. DrawSkills counts to 6 when it walks this
// table, so a change of length has to be made there too.
constexpr int kPanelSkills[6] = {skHP, skEnergy, skGunfighting, skSniping, skIntellect, skExperience};

// Vertices already in target pixels. The field order has to follow kStageVertexFormat (position
// with rhw, diffuse colour, one texture pair), as the device reads the raw bytes by that format.
struct StageVertex {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
constexpr std::uint32_t kStageVertexFormat = d3d::D3DFVF_XYZRHW | d3d::D3DFVF_DIFFUSE | d3d::D3DFVF_TEX1;

// A quad over the whole target at depth z.
void DrawStageQuad(d3d::Device* dev, float z, std::uint32_t colour) {
  // Direct3D 8 puts pixel centres at whole coordinates, so a quad from -0.5 to size - 0.5 covers
  // the pixels exactly and texel centres fall on pixel centres. Without the shift a picture of the
  // target's size would be smeared by half a texel.
  const float w = float(kPreviewTargetWidth) - 0.5f, h = float(kPreviewTargetHeight) - 0.5f;
  const StageVertex v[4] = {{-0.5f, -0.5f, z, 1, colour, 0, 0},
                            {w, -0.5f, z, 1, colour, 1, 0},
                            {-0.5f, h, z, 1, colour, 0, 1},
                            {w, h, z, 1, colour, 1, 1}};
  dev->SetVertexShader(kStageVertexFormat);
  dev->DrawPrimitiveUP(d3d::D3DPT_TRIANGLESTRIP, 2, v, sizeof(StageVertex));
}

// Adds the model and then its whole subtree, parents before children. A null model adds nothing,
// so an actor without a body is simply not drawn.
void CollectStageModels(SceneModel* m, std::vector<SceneModel*>& out) {
  if (!m) return;
  out.push_back(m);
  for (SceneModel* c : m->Children()) CollectStageModels(c, out);
}

// The models drawn on the stage stay out of the level's own drawing. A body
// is drawn by its preview pass: the finest mesh and full-size pictures at
// any camera distance, lit by the stage's two lights alone.
void RenderStageModel(SceneModel* m) {
  std::vector<SceneModel*> models;
  CollectStageModels(m, models);
  for (SceneModel* s : models) {
    // The flag is forced on for this one draw and then put back as it was, so a model hidden from
    // the level is still hidden afterwards.
    const std::uint8_t shown = s->visible;
    s->visible = 1;
    if (s->skinned)
      s->skinned->RenderPreview(*s);
    else
      s->Render(false);
    s->visible = shown;
  }
}

// RenderStage builds its cursor ray from the same numbers: the look-at point (0, 1.5, 0) and half
// of this 45 degree vertical field of view. Change them in both places, or the spot light drifts
// away from the cursor.
void StageCamera(float distance, Matrix4& view, Matrix4& projection, Vec3& eye) {
  eye = Vec3(0, 2.5f, distance);
  MatrixLookAtLH(view, eye, Vec3(0, 1.5f, 0), Vec3(0, 1, 0));
  MatrixPerspectiveFovLH(projection, kPi / 4, float(kPreviewTargetWidth) / float(kPreviewTargetHeight), 0.1f, 400);
}

// Attenuation, cone angles and direction are left at zero, so the caller has to fill in those that
// its type of light needs.
d3d::D3DLIGHT8 StageLight(d3d::LightType type, const Vec3& at, float r, float g, float b, float range) {
  d3d::D3DLIGHT8 l{};
  l.Type = type;
  l.Diffuse = {r, g, b, 1};
  l.Position = {at.x, at.y, at.z};
  l.Range = range;
  return l;
}

// The cast is unchecked: the release handlers below may only be given to controls whose m_Owner is
// null or a CharSelectScreen. The constructor sets the owner on the preview and the three buttons
// for this reason.
CharSelectScreen* SelectOwner(Control* c) { return static_cast<CharSelectScreen*>(c->m_Owner); }

void PreviewRelease(Control* c) {
  Control::DefaultRelease(c);
  if (CharSelectScreen* s = SelectOwner(c)) s->ClickPreview();
}
void TestRelease(Control* c) {
  Control::DefaultRelease(c);
  if (CharSelectScreen* s = SelectOwner(c)) s->PressTest();
}
void StartRelease(Control* c) {
  Control::DefaultRelease(c);
  if (CharSelectScreen* s = SelectOwner(c)) s->PressStart();
}
// The default release comes first, because PressCancel opens another screen and nothing here
// should touch the control after that.
void CancelRelease(Control* c) {
  Control::DefaultRelease(c);
  if (CharSelectScreen* s = SelectOwner(c)) s->PressCancel();
}

// The position is in layout units, which UiScaleX and UiScaleY turn into pixels. The control gets
// no release action of its own; the constructor replaces NoAction on the three real buttons.
std::unique_ptr<Control> SelectPicture(float x, float y, const char* normal, const char* pressed,
                                       const char* disabled) {
  auto c = std::make_unique<Control>(int(x * UiScaleX()), int(y * UiScaleY()), normal, pressed, nullptr);
  if (disabled) c->m_DisabledPic = UiRender().LoadBmpTexture(disabled, "HUD\\");
  c->m_OnPress = Control::DefaultPress;
  c->m_OnRelease = Control::NoAction;
  return c;
}

// A rectangle without pictures that reacts to neither press nor release. The screen uses it to
// place a text list and to carry a hint.
std::unique_ptr<Control> SelectArea(float x, float y, float w, float h) {
  auto c = std::make_unique<Control>();
  c->m_X = int(x * UiScaleX());
  c->m_Y = int(y * UiScaleY());
  c->m_Width = int(w * UiScaleX());
  c->m_Height = int(h * UiScaleY());
  c->m_OnPress = Control::NoAction;
  c->m_OnRelease = Control::NoAction;
  return c;
}

// One walk in a straight line: a turn toward the point, then the step.
void WalkPreviewActor(ZMonster& a, const Vec3& to) {
  // Whatever was still queued is dropped first, otherwise the new walk would wait behind the old
  // actions.
  a.m_Queue.ClearActions(true);
  a.m_Queue.TurnTo(to, 0, false);
  QueuedAction* step = NewQueuedAction(ActionKind::akStep);
  // Without a step the soldier only turns, as the turn is already in the queue.
  if (!step) return;
  // The walk can be planned from the present position because only a turn goes before it.
  step->Origin = a.m_Position;
  step->Destination = to;
  step->Options = a.SelectMoveAnimState(ActionKind::akStep, 0, a.CurrentPose, false);
  SetActionDuration(&a, step);
  a.m_Queue.QueueActions(step);
}

}  // namespace

// The stencil holds index + 1, since 0 is the cleared value and means no soldier. With six models
// mark 3 gives index 2, while 0 and 7 both give -1.
int PreviewModelOfMark(int mark, int count) { return mark >= 1 && mark <= count ? mark - 1 : -1; }

// A step that would leave the range is refused as a whole and not cut to the limit, so the camera
// can stop slightly short of either end. A delta of 0.5 brings it 0.05 nearer.
float WheelCameraDistance(float distance, float delta) {
  const float next = distance - delta * 0.1f;
  return next >= kPreviewNearestCamera && next <= kPreviewFarthestCamera ? next : distance;
}

// Centred for six soldiers one unit apart: n = 0 stands at x = -2.5 and n = 5 at x = 2.5. The
// front points below squeeze the row by 0.7, giving -1.75 to 1.75, and lie one unit further along
// z.
Vec3 PreviewRowPoint(int n) { return Vec3(float(n) - 2.5f, 0, 0.5f); }
Vec3 PreviewFrontPoint(int n) { return Vec3((float(n) - 2.5f) * 0.7f, 0, 1.5f); }

std::string PreviewLoadingText(const std::string& caption, int loaded) {
  // One blank for each prepared model; i + 1 skips the opening bracket. Two loaded models give
  // "[..    ]". Raising kPreparedModels requires a wider bar, or the dots run over the closing
  // bracket.
  std::string bar = "[      ]";
  for (int i = 0; i < loaded && i < kPreparedModels; ++i) bar[std::size_t(i) + 1] = '.';
  return caption + bar;
}

// Each state builds on the one before: the name needs a selection, Test also needs a name that is
// neither null nor empty, and Start also needs the fast start. A selection with an empty name
// therefore opens the name box alone.
CharSelectControls CharSelectControlStates(int selected, const char* name, bool fastStart) {
  CharSelectControls c;
  c.name = selected >= 0;
  c.test = c.name && name && *name;
  c.start = c.test && fastStart;
  return c;
}

std::unique_ptr<ZMonster> CreatePreviewActor(int n, const PreparedCharacter& c, TextReader* equipment) {
  std::unique_ptr<ZMonster> a;
  {
    // The braces limit this object's life to the actor's construction; the rest of the set-up runs
    // after it is gone.
    UnlistedActors unlisted;
    a = std::make_unique<ZMonster>(0, PreviewRowPoint(n), c.actorFile.c_str(), false);
  }
  // The preview uses up no actor id.
  --NextGUMID;
  a->SetName(c.name.c_str());
  // He faces his own front point from the start. The front row is narrower, so the outer soldiers
  // look slightly inwards.
  a->WorldObject::SetAngles(0, Vec3YawTo(a->m_Position, PreviewFrontPoint(n)), 0);
  a->BodyInfo.SetHP(100);
  a->BodyInfo.SetPHAll(100);
  a->BodyInfo.MaxPH = 100;
  // One reader serves the whole row and moves on as it is read, so the actors must be made in
  // record order. A null, failed or exhausted reader leaves the soldier without this inventory.
  if (equipment && !equipment->Failed() && !equipment->AtEnd()) a->ReadInventory(*equipment);
  a->StandIdle();
  return a;
}

// ---- ModelPreviewRenderer ----

namespace {

// Four taps, stage n weighted by c[n].
constexpr const char* kHaloBlurProgram =
    "vec4 PixelMain() { return Tex0() * c[0] + Tex1() * c[1] + Tex2() * c[2] + Tex3() * c[3]; }\n";

// Four texture pairs, one for each stage, laid out as kHaloVertexFormat says; the two have to
// change together.
struct HaloVertex {
  float x, y, z, rhw;
  float uv[4][2];
};
constexpr std::uint32_t kHaloVertexFormat = d3d::D3DFVF_XYZRHW | d3d::D3DFVF_TEX4;

// A quad of w x h pixels whose stage n samples at taps[n] * (du, dv) from
// the picture's own place.
void DrawHaloQuad(d3d::Device* dev, float w, float h, float z, const float (&taps)[4], float du, float dv) {
  HaloVertex v[4];
  const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    v[i].x = corners[i][0] * w - 0.5f;
    v[i].y = corners[i][1] * h - 0.5f;
    v[i].z = z;
    v[i].rhw = 1;
    for (int t = 0; t < 4; ++t) {
      // The shift is the same at all four corners, so stage t sees the whole picture moved by
      // taps[t] steps. With du = 1 / width and a tap of -1 it reads one texel to the left; with du
      // = dv = 0 it reads the pixel's own place.
      v[i].uv[t][0] = corners[i][0] + du * taps[t];
      v[i].uv[t][1] = corners[i][1] + dv * taps[t];
    }
  }
  dev->SetVertexShader(kHaloVertexFormat);
  dev->DrawPrimitiveUP(d3d::D3DPT_TRIANGLESTRIP, 2, v, sizeof(HaloVertex));
}

// Direct3D loses default-pool textures on a device reset and refuses the reset while they are
// held. That is why the preview can be released and restored from outside.
bool HaloTarget(d3d::Device* dev, int w, int h, d3d::Texture** out) {
  return d3d::Succeeded(dev->CreateTexture(std::uint32_t(w), std::uint32_t(h), 1, d3d::D3DUSAGE_RENDERTARGET,
                                           d3d::D3DFMT_A8R8G8B8, d3d::D3DPOOL_DEFAULT, out));
}

void SetHaloTarget(d3d::Device* dev, d3d::Texture* t, d3d::Surface* depth) {
  d3d::Surface* s = nullptr;
  // GetSurfaceLevel adds a reference and the device keeps its own for the bound target, so this
  // one is given back at once. If there is no texture or no surface, the previous target stays
  // bound.
  if (t && d3d::Succeeded(t->GetSurfaceLevel(0, &s))) {
    dev->SetRenderTarget(s, depth);
    s->Release();
  }
}

// Every stage samples `t` clamped and smoothed, for the blur program.
void SetHaloSources(d3d::Device* dev, d3d::Texture* t) {
  for (std::uint32_t stage = 0; stage < 4; ++stage) {
    dev->SetTexture(stage, t);
    // Each stage reads its own coordinate pair. With the same index on all of them, the four taps
    // would fall on one spot.
    dev->SetTextureStageState(stage, d3d::D3DTSS_TEXCOORDINDEX, stage);
    dev->SetTextureStageState(stage, d3d::D3DTSS_ADDRESSU, d3d::D3DTADDRESS_CLAMP);
    dev->SetTextureStageState(stage, d3d::D3DTSS_ADDRESSV, d3d::D3DTADDRESS_CLAMP);
    dev->SetTextureStageState(stage, d3d::D3DTSS_MAGFILTER, d3d::D3DTEXF_LINEAR);
    dev->SetTextureStageState(stage, d3d::D3DTSS_MINFILTER, d3d::D3DTEXF_LINEAR);
  }
}

}  // namespace

// Turns seven texel reads into four filtered ones with the same sum. Suppose the weights were 0.4,
// 0.2, 0.06 and 0.04: near = 0.2 + 0.2 = 0.4 at offset 0.2 / 0.4 = 0.5, and far = 0.1 at offset 2
// + 0.04 / 0.1 = 2.4. The four weights 0.1, 0.4, 0.4 and 0.1 again add up to 1. The method relies
// on linear filtering, which SetHaloSources switches on.
HaloBlurTaps MergedHaloTaps() {
  // Texel n and n + 1 read at n + f through the linear filter give
  // (1 - f) and f of the weight: 0 and 1 merge (the centre's half, as each
  // side takes half of it), and so do 2 and 3.
  const float* w = ModelPreviewRenderer::kTapWeights;
  const float near = w[0] / 2 + w[1], far = w[2] + w[3];
  const float a = w[1] / near, b = 2 + w[3] / far;
  return {{-b, -a, a, b}, {far, near, near, far}};
}

ModelPreviewRenderer::ModelPreviewRenderer() {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  // The chain stops at the first failure, and Release then frees whatever was made up to there.
  // The halo is optional: while m_Ready is false Draw returns at once and the stage appears
  // without it.
  m_Ready = HaloTarget(dev, kWorkWidth, kWorkHeight, &m_WorkA) && HaloTarget(dev, kWorkWidth, kWorkHeight, &m_WorkB) &&
            d3d::Succeeded(dev->CreateStateBlock(d3d::D3DSBT_PIXELSTATE, &m_PixelStates)) &&
            d3d::Succeeded(dev->CreatePixelShader(kHaloBlurProgram, &m_Shader));
  if (!m_Ready) {
    LogMessage(4, "Selection preview: no halo (its pictures or program could not be made)");
    Release();
  }
}

ModelPreviewRenderer::~ModelPreviewRenderer() { Release(); }

// Serves the failed constructor as well as the destructor. Handles are cleared after use, so a
// second call finds nothing to free.
void ModelPreviewRenderer::Release() {
  for (d3d::Texture** t : {&m_WorkA, &m_WorkB})
    if (*t) {
      (*t)->Release();
      *t = nullptr;
    }
  if (m_Shader && gRender.device) gRender.device->DeletePixelShader(m_Shader);
  m_Shader = 0;
  if (m_PixelStates && gRender.device) gRender.device->DeleteStateBlock(m_PixelStates);
  m_PixelStates = 0;
  m_Ready = false;
}

// Expects an open scene with the models and the stand drawn and the background still missing. It
// masks the stage's alpha into picture A, blurs it across into B and down into A, then adds the
// result onto the stage.
void ModelPreviewRenderer::Draw(d3d::Texture* picture, d3d::Surface* stage, d3d::Surface* depth) {
  d3d::Device* dev = gRender.device;
  if (!dev || !m_Ready || !picture) return;
  // The block was created once in the constructor; capturing again refreshes it with the states of
  // this moment, which ApplyStateBlock brings back at the end.
  dev->CaptureStateBlock(m_PixelStates);
  dev->SetRenderState(d3d::D3DRS_FOGENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_LIGHTING, 0);
  dev->SetRenderState(d3d::D3DRS_ALPHATESTENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_STENCILENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_CULLMODE, d3d::D3DCULL_NONE);
  dev->SetRenderState(d3d::D3DRS_ZENABLE, 0);
  // The fixed pipeline ends at the first disabled stage, so only stage 0 counts in the mask pass
  // and the final pass.
  dev->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  static constexpr float kCentre[4] = {0, 0, 0, 0};
  // The mask is the stage's own alpha: the clear leaves 0x9b where no model
  // stands, the models and the stand write it whole, so its complement is
  // the mask's grey there and nothing under them. Read straight into the small
  // work picture A, it costs no full-size pass of its own.
  SetHaloTarget(dev, m_WorkA, nullptr);
  dev->SetTexture(0, picture);
  const std::uint32_t inverseAlpha = d3d::D3DTA_TEXTURE | d3d::D3DTA_ALPHAREPLICATE | d3d::D3DTA_COMPLEMENT;
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG1, inverseAlpha);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAARG1, inverseAlpha);
  dev->SetTextureStageState(0, d3d::D3DTSS_ADDRESSU, d3d::D3DTADDRESS_CLAMP);
  dev->SetTextureStageState(0, d3d::D3DTSS_ADDRESSV, d3d::D3DTADDRESS_CLAMP);
  dev->SetTextureStageState(0, d3d::D3DTSS_MAGFILTER, d3d::D3DTEXF_LINEAR);
  dev->SetTextureStageState(0, d3d::D3DTSS_MINFILTER, d3d::D3DTEXF_LINEAR);
  DrawHaloQuad(dev, float(kWorkWidth), float(kWorkHeight), 0, kCentre, 0, 0);
  // The seven taps of each direction as four merged ones, in one quad
  // that covers its whole target (so nothing is cleared first); alpha 0.
  const HaloBlurTaps taps = MergedHaloTaps();
  float constants[4][4] = {};
  // The fourth component stays 0, so the blur writes alpha 0. The final pass adds alpha as well as
  // colour, and a zero there leaves the stage's own alpha unchanged.
  for (int t = 0; t < 4; ++t) constants[t][0] = constants[t][1] = constants[t][2] = taps.weight[t];
  dev->SetPixelShader(m_Shader);
  dev->SetPixelShaderConstant(0, constants, 4);
  // Across: A into B; down: B back into A, both at the work size.
  SetHaloTarget(dev, m_WorkB, nullptr);
  SetHaloSources(dev, m_WorkA);
  DrawHaloQuad(dev, float(kWorkWidth), float(kWorkHeight), 0, taps.offset, 1.0f / kWorkWidth, 0);
  SetHaloTarget(dev, m_WorkA, nullptr);
  SetHaloSources(dev, m_WorkB);
  DrawHaloQuad(dev, float(kWorkWidth), float(kWorkHeight), 0, taps.offset, 0, 1.0f / kWorkHeight);
  // Added onto the stage, stretched by the linear filter (the same sums as
  // blurring down at the full size, for one read a pixel), only where a
  // model or the stand stands: the background takes the other pixels, so
  // the depth test spares the filter and the blend there.
  dev->SetPixelShader(0);
  // The blur bound a picture to each of the four stages; the final pass reads from stage 0 alone.
  for (std::uint32_t t = 1; t < 4; ++t) dev->SetTexture(t, nullptr);
  dev->SetTexture(0, m_WorkA);
  // Both arguments still ask for the inverted alpha from the mask pass. Without this reset the
  // final pass would add the complement of the blur's alpha and not its colour.
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAARG1, d3d::D3DTA_TEXTURE);
  dev->SetRenderTarget(stage, depth);
  dev->SetRenderState(d3d::D3DRS_ZENABLE, 1);
  // The test is reversed: the quad at 0.999 passes where something nearer was drawn, for example
  // at depth 0.98, and fails on the cleared 1.0. Depth writing stays off, so DrawBackground can
  // still tell the two kinds of pixel apart.
  dev->SetRenderState(d3d::D3DRS_ZFUNC, d3d::D3DCMP_GREATER);
  dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 1);
  dev->SetRenderState(d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_ONE);
  dev->SetRenderState(d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_ONE);
  DrawHaloQuad(dev, float(kPreviewTargetWidth), float(kPreviewTargetHeight), kBackgroundDepth, kCentre, 0, 0);
  dev->SetTexture(0, nullptr);
  dev->ApplyStateBlock(m_PixelStates);
  // Set explicitly after the block is applied, so the background is drawn by the fixed pipeline
  // with depth testing on.
  dev->SetPixelShader(0);
  dev->SetRenderState(d3d::D3DRS_ZENABLE, 1);
}

// ---- ModelPreviewWidget ----

ModelPreviewWidget::ModelPreviewWidget(int x, int y, int width, int height) {
  m_X = x, m_Y = y, m_Width = width, m_Height = height;
  // A press marks the widget, so that its release counts as a click.
  m_OnPress = Control::DefaultPress;
  m_OnRelease = PreviewRelease;
}

ModelPreviewWidget::~ModelPreviewWidget() { ReleaseTargets(); }

bool ModelPreviewWidget::CreateTargets() {
  // Lets the method be called again on a widget that already has targets without leaking the old
  // ones.
  ReleaseTargets();
  d3d::Device* dev = gRender.device;
  if (!dev) return false;
  // The order matters, as the surface comes from the texture made just before it. A failure at any
  // step undoes the earlier ones and makes the method return false. The halo, the stand and the
  // read-back surface are not part of this condition.
  const bool made =
      d3d::Succeeded(dev->CreateTexture(kPreviewTargetWidth, kPreviewTargetHeight, 1, d3d::D3DUSAGE_RENDERTARGET,
                                        d3d::D3DFMT_A8R8G8B8, d3d::D3DPOOL_DEFAULT, &m_ColourTarget)) &&
      d3d::Succeeded(m_ColourTarget->GetSurfaceLevel(0, &m_ColourSurface)) &&
      d3d::Succeeded(dev->CreateDepthStencilSurface(kPreviewTargetWidth, kPreviewTargetHeight, d3d::D3DFMT_D24S8, 0,
                                                    &m_DepthSurface));
  if (!made) {
    LogMessage(5, "Selection preview: no render target of %d x %d", kPreviewTargetWidth, kPreviewTargetHeight);
    ReleaseTargets();
    return false;
  }
  // A failed read-back surface only costs the picking.
  if (!d3d::Succeeded(dev->CreateImageSurface(1, 1, d3d::D3DFMT_A8R8G8B8, &m_ReadBack))) m_ReadBack = nullptr;
  m_Shown = Texture::WrapDeviceTexture(m_ColourTarget);
  m_Halo = std::make_unique<ModelPreviewRenderer>();
  m_Background = LoadTexture("Media\\BackGr.tga");
  m_Stand = std::make_unique<ModelRef>();
  // Hidden: only the stage draws it.
  m_Stand->Load("SelectCharHUD\\small_new.act", 1, 0, true, false);
  // A missing stand is only logged. DrawStand checks for the null pointer, and the soldiers are
  // shown without it.
  if (!m_Stand->IsLoaded() || m_Stand->IsMissing()) {
    LogMessage(4, "Selection preview: no stand model SelectCharHUD\\small_new.act");
    m_Stand.reset();
  } else {
    Matrix4 half;
    MatrixScaling(half, 0.5f, 0.5f, 0.5f);
    m_Stand->Model()->SetWorldMatrix(&half);
  }
  return true;
}

// Objects that depend on the colour target go before it: the halo, the wrapping texture and the
// surfaces. The actors are not touched, so a later CreateTargets continues with the same row.
void ModelPreviewWidget::ReleaseTargets() {
  m_Halo.reset();
  delete m_Shown;
  m_Shown = nullptr;
  for (d3d::Surface** s : {&m_ReadBack, &m_DepthSurface, &m_ColourSurface})
    if (*s) {
      (*s)->Release();
      *s = nullptr;
    }
  if (m_ColourTarget) {
    m_ColourTarget->Release();
    m_ColourTarget = nullptr;
  }
  m_Stand.reset();
}

// Undoes the scaling and centring that Draw applies. If the picture starts at x = 100 with scale
// 0.5, a cursor at 120 lies on target column (120 - 100) / 0.5 = 40. Outside the picture the
// result is false but tx and ty are still written, which RenderStage uses. For an empty widget
// they are left as they were.
bool ModelPreviewWidget::WidgetToTarget(int x, int y, int& tx, int& ty) const {
  if (m_Width <= 0 || m_Height <= 0) return false;
  const float scale = std::min(float(m_Width) / kPreviewTargetWidth, float(m_Height) / kPreviewTargetHeight);
  const float left = float(m_X) + (float(m_Width) - kPreviewTargetWidth * scale) / 2;
  const float top = float(m_Y) + (float(m_Height) - kPreviewTargetHeight * scale) / 2;
  // Rounding down matters at the edge: -0.5 becomes -1 and is rejected, while a plain cast would
  // make it 0 and accept a point beside the picture.
  tx = int(std::floor((float(x) - left) / scale));
  ty = int(std::floor((float(y) - top) / scale));
  return tx >= 0 && ty >= 0 && tx < kPreviewTargetWidth && ty < kPreviewTargetHeight;
}

// Draws the soldiers and leaves index + 1 in the stencil for PickAt. The replace operation acts
// only where the depth test passes too, so where two soldiers overlap the nearer one's mark
// remains.
void ModelPreviewWidget::DrawActors() {
  d3d::Device* dev = gRender.device;
  dev->SetRenderState(d3d::D3DRS_STENCILENABLE, 1);
  dev->SetRenderState(d3d::D3DRS_STENCILFUNC, d3d::D3DCMP_ALWAYS);
  dev->SetRenderState(d3d::D3DRS_STENCILPASS, d3d::D3DSTENCILOP_REPLACE);
  for (std::size_t i = 0; i < m_Actors.size(); ++i) {
    if (!m_Actors[i]) continue;
    dev->SetRenderState(d3d::D3DRS_STENCILREF, std::uint32_t(i + 1));
    RenderStageModel(m_Actors[i]->BodyModel());
  }
  // Switched off before the stand is drawn, so the stand gets no mark and a click on it alone
  // selects nobody.
  dev->SetRenderState(d3d::D3DRS_STENCILENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_STENCILPASS, d3d::D3DSTENCILOP_KEEP);
}

void ModelPreviewWidget::DrawStand() {
  if (!m_Stand || !m_Stand->Model()) return;
  d3d::Device* dev = gRender.device;
  // Only the rim's solid texels: its fringe is see-through.
  dev->SetRenderState(d3d::D3DRS_ALPHATESTENABLE, 1);
  dev->SetRenderState(d3d::D3DRS_ALPHAREF, 255);
  dev->SetRenderState(d3d::D3DRS_ALPHAFUNC, d3d::D3DCMP_GREATEREQUAL);
  RenderStageModel(m_Stand->Model());
  dev->SetRenderState(d3d::D3DRS_ALPHATESTENABLE, 0);
}

void ModelPreviewWidget::DrawBackground() {
  d3d::Device* dev = gRender.device;
  d3d::Texture* picture = m_Background ? m_Background->GetDeviceTexture() : nullptr;
  // Without the picture the clear colour simply remains behind the models.
  if (!picture) return;
  dev->SetRenderState(d3d::D3DRS_LIGHTING, 0);
  dev->SetRenderState(d3d::D3DRS_ZENABLE, 1);
  // The counterpart of the halo's test: 0.999 passes against the cleared 1.0 and fails against
  // nearer models.
  dev->SetRenderState(d3d::D3DRS_ZFUNC, d3d::D3DCMP_LESSEQUAL);
  dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_CULLMODE, d3d::D3DCULL_NONE);
  dev->SetTexture(0, picture);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAARG1, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  // Only where nothing was drawn: the stage's depth is below 0.999 elsewhere.
  DrawStageQuad(dev, kBackgroundDepth, 0xffffffffu);
  dev->SetTexture(0, nullptr);
}

// Advances the soldiers, then draws the stage into the off-screen target and puts the device back
// as it was. The soldiers are updated before the device check, so their walks go on while there
// are no targets.
void ModelPreviewWidget::RenderStage(float dt) {
  // The actors: the unchosen ones idle when they have nothing to do but
  // stand and wait.
  for (std::size_t i = 0; i < m_Actors.size(); ++i) {
    ZMonster* a = m_Actors[i];
    if (!a) continue;
    const QueuedAction* head = a->m_Queue.Actions;
    const bool waiting = !head || head->WType == ActionKind::akWait;
    // The chosen soldier is left out, so he keeps whatever pose he has at the front.
    if (int(i) != m_Selected && waiting && a->CurrentAnimState() != asIdleStand) a->StandIdle();
    a->Update(dt, dt);
  }
  d3d::Device* dev = gRender.device;
  if (!dev || !IsReady()) return;
  d3d::Surface *oldColour = nullptr, *oldDepth = nullptr;
  // Both getters add a reference to what they return, which is why the two surfaces are released
  // at the end.
  dev->GetRenderTarget(&oldColour);
  dev->GetDepthStencilSurface(&oldDepth);
  d3d::D3DVIEWPORT8 oldViewport{};
  dev->GetViewport(&oldViewport);
  d3d::D3DMATRIX oldView{}, oldProjection{};
  dev->GetTransform(d3d::D3DTS_VIEW, &oldView);
  dev->GetTransform(d3d::D3DTS_PROJECTION, &oldProjection);
  std::uint32_t states = 0;
  const bool saved = d3d::Succeeded(dev->CreateStateBlock(d3d::D3DSBT_ALL, &states));
  // BeginScene fails when a scene is already open. The stage then draws inside that scene and
  // leaves the closing to whoever opened it.
  const bool ownScene = d3d::Succeeded(dev->BeginScene());

  dev->SetRenderTarget(m_ColourSurface, m_DepthSurface);
  // Stencil 0 means no soldier, depth 1.0 marks the empty pixels for the background and the halo,
  // and the colour's alpha is the halo mask.
  dev->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER | d3d::D3DCLEAR_STENCIL, kStageClearColour, 1.0f,
             0);
  Matrix4 view, projection;
  Vec3 eye;
  StageCamera(m_CameraDistance, view, projection, eye);
  dev->SetTransform(d3d::D3DTS_VIEW, &view);
  dev->SetTransform(d3d::D3DTS_PROJECTION, &projection);
  dev->SetRenderState(d3d::D3DRS_LIGHTING, 1);
  dev->SetRenderState(d3d::D3DRS_AMBIENT, 0);
  dev->SetRenderState(d3d::D3DRS_ZENABLE, 1);
  dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 1);
  d3d::D3DLIGHT8 point = StageLight(d3d::D3DLIGHT_POINT, Vec3(0, 1.5f, 0.5f), 0.8f, 0.8f, 1.0f, 50);
  // Brightness falls off as 1 / (0.2 + 0.2d + 0.2d²): about 1.67 at distance 1 and 0.71 at
  // distance 2.
  point.Attenuation0 = point.Attenuation1 = point.Attenuation2 = 0.2f;
  d3d::D3DLIGHT8 spot = StageLight(d3d::D3DLIGHT_SPOT, eye, 0.9f, 0.9f, 1.0f, 100);
  spot.Attenuation0 = 1;
  spot.Theta = 0.2f;
  spot.Phi = 0.3f;
  // The spot follows the mouse: the ray from the eye through the cursor.
  Vec3 aim(0, 1.5f, 0);
  int tx = 0, ty = 0;
  ControllerLink& ctl = UiController();
  // The result is ignored because the ray also works for places outside the picture; the spot then
  // just points past its edge.
  WidgetToTarget(ctl.CursorX(), ctl.CursorY(), tx, ty);
  {
    // Maps the pixel's centre to -1..1, with y turned upwards. On a target 100 wide, column 49
    // gives 2 * 49.5 / 100 - 1 = -0.01, just left of the middle.
    const float nx = 2 * (float(tx) + 0.5f) / kPreviewTargetWidth - 1,
                ny = 1 - 2 * (float(ty) + 0.5f) / kPreviewTargetHeight;
    const Vec3 forward = Vec3Normalize(aim - eye);
    const Vec3 right = Vec3Normalize(Cross(Vec3(0, 1, 0), forward));
    const Vec3 up = Cross(forward, right);
    // Half of the 45 degree view angle gives the height of the view at distance 1, and the aspect
    // ratio gives its width. Scaled by nx and ny they lead from the view's centre to the cursor.
    const float ty2 = std::tan(kPi / 8), tx2 = ty2 * float(kPreviewTargetWidth) / kPreviewTargetHeight;
    const Vec3 dir = Vec3Normalize(forward + right * (nx * tx2) + up * (ny * ty2));
    spot.Direction = {dir.x, dir.y, dir.z};
  }
  dev->SetLight(0, &point);
  dev->SetLight(1, &spot);
  dev->LightEnable(0, true);
  dev->LightEnable(1, true);
  // The shared camera position is the stage's eye only while the models are drawn; everything
  // after that sees the previous one again.
  const Vec3 savedEye = gRender.cameraPosition;
  gRender.cameraPosition = eye;
  DrawActors();
  DrawStand();
  gRender.cameraPosition = savedEye;
  dev->LightEnable(0, false);
  dev->LightEnable(1, false);
  // The halo has to come before the background, since it reads the cleared alpha as its mask and
  // the background quad overwrites that alpha.
  if (m_Halo && m_HaloShown) m_Halo->Draw(m_ColourTarget, m_ColourSurface, m_DepthSurface);
  DrawBackground();

  if (ownScene) dev->EndScene();
  dev->SetRenderTarget(oldColour, oldDepth);
  // Setting a render target resets the viewport to the full target, so the old viewport can only
  // go back after the old target.
  dev->SetViewport(&oldViewport);
  dev->SetTransform(d3d::D3DTS_VIEW, &oldView);
  dev->SetTransform(d3d::D3DTS_PROJECTION, &oldProjection);
  if (saved) {
    dev->ApplyStateBlock(states);
    dev->DeleteStateBlock(states);
  }
  if (oldColour) oldColour->Release();
  if (oldDepth) oldDepth->Release();
}

// Paints the stencil marks left by the last RenderStage into the colour target and reads one pixel
// back. This destroys the stage picture, which the next RenderStage draws anew. Any failure leaves
// the mark at 0 and the result at -1.
int ModelPreviewWidget::PickAt(int targetX, int targetY) {
  d3d::Device* dev = gRender.device;
  if (!dev || !IsReady() || !m_ReadBack) return -1;
  if (targetX < 0 || targetY < 0 || targetX >= kPreviewTargetWidth || targetY >= kPreviewTargetHeight) return -1;
  d3d::Surface *oldColour = nullptr, *oldDepth = nullptr;
  dev->GetRenderTarget(&oldColour);
  dev->GetDepthStencilSurface(&oldDepth);
  d3d::D3DVIEWPORT8 oldViewport{};
  dev->GetViewport(&oldViewport);
  std::uint32_t states = 0;
  const bool saved = d3d::Succeeded(dev->CreateStateBlock(d3d::D3DSBT_ALL, &states));
  const bool ownScene = d3d::Succeeded(dev->BeginScene());
  // The stencil marks as colours: red = index + 1 where the mark is, black elsewhere.
  dev->SetRenderTarget(m_ColourSurface, m_DepthSurface);
  // Only the colour is cleared; clearing the stencil here would wipe out the marks to be read.
  dev->Clear(0, nullptr, d3d::D3DCLEAR_TARGET, 0xff000000u, 1.0f, 0);
  dev->SetRenderState(d3d::D3DRS_ZENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_LIGHTING, 0);
  dev->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_ALPHATESTENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_CULLMODE, d3d::D3DCULL_NONE);
  dev->SetRenderState(d3d::D3DRS_STENCILENABLE, 1);
  dev->SetRenderState(d3d::D3DRS_STENCILFUNC, d3d::D3DCMP_EQUAL);
  dev->SetRenderState(d3d::D3DRS_STENCILPASS, d3d::D3DSTENCILOP_KEEP);
  dev->SetTexture(0, nullptr);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG1, d3d::D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAARG1, d3d::D3DTA_DIFFUSE);
  // One full quad per possible mark, each coloured only where the stencil equals it. Soldier 2 has
  // mark 3 and appears as 0xff030000.
  for (int i = 0; i < kPreparedModels; ++i) {
    dev->SetRenderState(d3d::D3DRS_STENCILREF, std::uint32_t(i + 1));
    DrawStageQuad(dev, 0.5f, 0xff000000u | (std::uint32_t(i + 1) << 16));
  }
  if (ownScene) dev->EndScene();
  const d3d::RECT r{targetX, targetY, targetX + 1, targetY + 1};
  const d3d::POINT at{0, 0};
  int mark = 0;
  // The render target cannot be locked directly, so the single pixel is copied to the lockable 1 x
  // 1 surface first. The copy comes after EndScene, when the quads have been submitted.
  if (d3d::Succeeded(dev->CopyRects(m_ColourSurface, &r, 1, m_ReadBack, &at))) {
    d3d::D3DLOCKED_RECT locked{};
    if (d3d::Succeeded(m_ReadBack->LockRect(&locked, nullptr, 0))) {
      const auto* p = static_cast<const std::uint8_t*>(locked.pBits);
      mark = p ? p[2] : 0;  // B, G, R, A
      m_ReadBack->UnlockRect();
    }
  } else {
    LogMessage(4, "Selection preview: the picked pixel could not be read back");
  }
  dev->SetRenderTarget(oldColour, oldDepth);
  dev->SetViewport(&oldViewport);
  if (saved) {
    dev->ApplyStateBlock(states);
    dev->DeleteStateBlock(states);
  }
  if (oldColour) oldColour->Release();
  if (oldDepth) oldDepth->Release();
  return PreviewModelOfMark(mark, int(m_Actors.size()));
}

void ModelPreviewWidget::Draw(float dt) {
  if (m_Hidden) return;
  RenderStage(dt);
  if (!m_Shown) return;
  // The largest size that fits with the proportions kept, centred in the widget. WidgetToTarget
  // repeats this arithmetic, and clicks miss the soldiers if the two differ.
  const float scale = std::min(float(m_Width) / kPreviewTargetWidth, float(m_Height) / kPreviewTargetHeight);
  const float left = float(m_X) + (float(m_Width) - kPreviewTargetWidth * scale) / 2;
  const float top = float(m_Y) + (float(m_Height) - kPreviewTargetHeight * scale) / 2;
  UiRender().DrawSpriteScaled(m_Shown, left, top, scale, scale);
}

// ---- CharSelectScreen ----

CharSelectScreen::CharSelectScreen() {
  m_ScreenNumber = ScreenId::CharSelect;
  Specialisation() = -1;
  m_LoadingCaption = GetLocalString(901, "");
  m_NameLabel = GetLocalString(902, "");
  const float xs = UiScaleX(), ys = UiScaleY();
  UiRenderer& r = UiRender();
  m_Cursor = r.LoadBmpTexture("Menu\\Cursors\\CurMENUBullet.sqb", "HUD\\");
  constexpr const char* kFolder = "CreateCharHUD\\SelectCharHUD\\";
  auto part = [&](const char* name) { return std::string(kFolder) + name; };
  // Drawn in the order added, hit last added first: the stage and the
  // panels first, the buttons last.
  m_Preview = &Add<ModelPreviewWidget>(0, 0, int(800 * xs), int(400 * ys));
  m_Preview->m_Owner = this;
  // Backdrops take no press action, so they do not behave like buttons.
  Add(SelectPicture(0, 400, part("back.sqb").c_str(), nullptr, nullptr))->m_OnPress = Control::NoAction;
  Add(SelectPicture(188.28125f, 419.53125f, part("History_Back.sqb").c_str(), nullptr, nullptr))->m_OnPress =
      Control::NoAction;
  m_Scroller = &Add<Scroller>(int(476.5625f * xs), int(419.53125f * ys), part("scroller_back.sqb").c_str(), nullptr);
  m_Scroller->m_Vertical = 1;
  m_Scroller->m_Thumb = m_Scroller->m_GrabbedThumb = r.LoadBmpTexture(part("pimpa.sqb").c_str(), "HUD\\");
  m_SpecialisationArea = Add(SelectArea(19.53125f, 437.5f, 136.71875f, 129.6875f));
  m_SkillPanel = Add(SelectArea(521.875f, 417.96875f, 257.8125f, 132.8125f));
  SetControlHint(m_SkillPanel, GetLocalString(974, ""));
  m_Name = &Add<EditBox>(int(78.125f * xs), int(567.96875f * ys), 0, 0, int(100 * xs), nullptr, "BlinkCursor.ifl", 6,
                         0xff000000u);
  m_Name->m_Width = int(100 * xs);
  m_Name->m_Height = int(20 * ys);
  m_Name->m_MaxLength = kNameLength;
  m_Name->m_FileNameOnly = 1;  // no quote or backslash: the name goes into the hero's file
  m_Name->m_Disabled = 1;
  m_Test = Add(SelectPicture(518.75f, 560.9375f, part("Test.sqb").c_str(), part("Test_Pressed.sqb").c_str(),
                             part("Test_Disabled.sqb").c_str()));
  m_Start = Add(SelectPicture(607.8125f, 560.9375f, part("Start.sqb").c_str(), part("Start_Pressed.sqb").c_str(),
                              part("Start_Disabled.sqb").c_str()));
  m_Cancel = Add(
      SelectPicture(699.21875f, 560.9375f, part("Cancel.sqb").c_str(), part("Cancel_Pressed.sqb").c_str(), nullptr));
  // Gives the buttons their handlers and the owner those handlers look up. A hint number of 0
  // means the button has none.
  for (auto [c, release, hint] : {std::tuple{m_Test, &TestRelease, 976}, std::tuple{m_Start, &StartRelease, 977},
                                  std::tuple{m_Cancel, &CancelRelease, 0}}) {
    c->m_OnRelease = release;
    c->m_Owner = this;
    if (hint) SetControlHint(c, GetLocalString(hint, ""));
  }
  m_Test->m_Disabled = m_Start->m_Disabled = 1;
  // The list takes its size first and its position second, the reverse of the controls above.
  m_History = std::make_unique<TextList>(int(289.0625f * xs), int(178.125f * ys), int(188.28125f * xs),
                                         int(410.15625f * ys), 2);
  m_History->AttachScroller(m_Scroller);
  m_Specialisations = std::make_unique<TextList>(m_SpecialisationArea->m_Width, m_SpecialisationArea->m_Height,
                                                 m_SpecialisationArea->m_X, m_SpecialisationArea->m_Y, 2);
  // The last argument is the line's own index, matching the selection that PressTest passes on.
  for (int i = 0; i < 5; ++i) m_Specialisations->AddLine(kSpecialisationNames[i], kPanelTextColour, 2, i);

  m_Characters = LoadPreparedCharacters();
  // Held while the models load. LoadNextModel frees it after the last one, or the destructor does
  // if the screen goes earlier.
  MenuNeighbours().CaptureCursor(true);
  // A failure is only noted here; the first Draw shows the message and returns to the main menu.
  m_Failed = !m_Preview->CreateTargets();
}

CharSelectScreen::~CharSelectScreen() {
  // The preview's targets and the actors go before the controls.
  if (m_Preview) {
    // The widget keeps plain pointers to actors owned by m_Models, so its list has to be emptied
    // before they are destroyed.
    m_Preview->m_Actors.clear();
    m_Preview->ReleaseTargets();
  }
  m_Models.clear();
  // Replaced before its models were all made (the campaign's quick start):
  // the cursor it held goes free.
  if (!m_Ready) MenuNeighbours().CaptureCursor(false);
}

const char* CharSelectScreen::TypedName() const { return m_Name ? m_Name->Text() : ""; }

// Makes one soldier per call. Draw calls it once a frame, which lets the loading text advance
// between models. The equipment reader is opened on the first call and kept until the last, as the
// soldiers read from it in turn.
void CharSelectScreen::LoadNextModel() {
  const int n = m_Loaded;
  if (n == 0) {
    m_Equipment = std::make_unique<TextReader>();
    if (!m_Equipment->Open(kEquipmentFile, true))
      LogMessage(4, "%s cannot be read: the models carry nothing", kEquipmentFile);
  }
  if (n < int(m_Characters.size())) {
    m_Models.push_back(CreatePreviewActor(n, m_Characters[std::size_t(n)], m_Equipment.get()));
  }
  ++m_Loaded;
  // Fewer records than six show fewer models.
  if (m_Loaded >= kPreparedModels || m_Loaded >= int(m_Characters.size())) {
    m_Equipment.reset();
    m_Preview->m_Actors.clear();
    for (auto& a : m_Models) m_Preview->m_Actors.push_back(a.get());
    m_Ready = true;
    MenuNeighbours().CaptureCursor(false);
  }
}

// Refuses a choice while loading, an index outside the row, the soldier already chosen, and one
// whose action queue is not empty, such as a soldier still walking back.
bool PreviewSoldierChoosable(bool ready, int index, int selected,
                             const std::vector<std::unique_ptr<ZMonster>>& models) {
  if (!ready || index < 0 || index >= int(models.size()) || index == selected) return false;
  const ZMonster* a = models[std::size_t(index)].get();
  return a && a->QueuedActionCount() == 0;
}

void CharSelectScreen::Select(int index) {
  if (!PreviewSoldierChoosable(m_Ready, index, m_Selected, m_Models)) return;
  ZMonster* chosen = m_Models[std::size_t(index)].get();
  // m_Selected still holds the previous soldier here, so he can be sent to his own place in the
  // row. It must not be updated before this.
  if (m_Selected >= 0)
    if (ZMonster* old = m_Models[std::size_t(m_Selected)].get()) WalkPreviewActor(*old, PreviewRowPoint(m_Selected));
  WalkPreviewActor(*chosen, PreviewFrontPoint(index));
  // The widget needs its own copy so that RenderStage does not send the chosen soldier back to
  // idling.
  m_Selected = m_Preview->m_Selected = index;
  m_History->Clear();
  m_History->AddLine("", kHistoryColour, 2, 0);
  m_History->AddLine(m_Characters[std::size_t(index)].history.c_str(), kHistoryColour, 2, 0);
  m_History->AddLine("", kHistoryColour, 2, 0);
  m_History->AttachScroller(m_Scroller);
  m_Name->m_Disabled = 0;
}

void CharSelectScreen::ClickPreview() {
  if (!m_Ready) return;
  ControllerLink& ctl = UiController();
  int tx = 0, ty = 0;
  // A click on the margin beside the scaled picture ends here, without the cost of a read-back.
  if (!m_Preview->WidgetToTarget(ctl.CursorX(), ctl.CursorY(), tx, ty)) return;
  const int index = m_Preview->PickAt(tx, ty);
  if (index >= 0) Select(index);
}

void CharSelectScreen::PressTest() {
  if (m_Selected < 0 || !*TypedName()) return;
  // The first use of Test unlocks Start for good by writing the setting to the configuration. If
  // saving fails, the unlocked state still holds in memory.
  if (!gConfig.FastStartEnabled) {
    gConfig.FastStartEnabled = 1;
    if (!gConfig.Save(kConfigFileName)) LogMessage(5, "%s could not be written", kConfigFileName);
  }
  // Copies, not references into m_Characters or the edit box, so the arguments stay valid even if
  // this screen is replaced during the call.
  const PreparedCharacter chosen = m_Characters[std::size_t(m_Selected)];
  const std::string name = TypedName();
  StartWithQuestionnaire(chosen, name, m_Specialisations->m_Selected);
}

void CharSelectScreen::PressStart() {
  // Repeats the conditions of the button's state, because that state is only refreshed when the
  // screen is drawn.
  if (m_Selected < 0 || !*TypedName() || !gConfig.FastStartEnabled) return;
  QuickStart();
}

void CharSelectScreen::PressCancel() { ScreenManager::Open(ScreenId::MainMenu); }

bool CharSelectScreen::OnKey(InputCode code) {
  // Input is swallowed while the models load, so nothing can act on a half-built row.
  if (!m_Ready) return true;
  const int key = VirtualKey(code);
  if (code == InputCode::LeftClick) {
    ControllerLink& ctl = UiController();
    // The specialisation list is not one of the window's controls, so its clicks are caught here
    // before the window sees them.
    const int line = m_Specialisations->LineAt(ctl.CursorX(), ctl.CursorY());
    if (line >= 0) {
      m_Specialisations->SetSelection(line);
      return true;
    }
  }
  switch (key) {
    case 13:
      // The key goes through the button itself and therefore follows the same path as a click. It
      // counts as handled even when Test is disabled, so it does not reach the name box.
      if (!m_Test->m_Disabled) UiController().ClickWidget(m_Test);
      return true;
    case 27:
      UiController().ClickWidget(m_Cancel);
      return true;
    case 38:
      // The arrow keys act as half a wheel step, so the cursor's place decides whether they move
      // the camera or scroll the history.
      OnWheel(0.5f);
      return true;
    case 40:
      OnWheel(-0.5f);
      return true;
    default:
      break;
  }
  if (Window::OnKey(code)) return true;
  // The name box comes last and gets only what neither the screen nor the window has used.
  if (!m_Name->m_Disabled) return m_Name->OnChar(int(code));
  return false;
}

// Over the preview the wheel moves the camera; anywhere else it scrolls the history. An arrow
// key's 0.5 becomes 5 for the history.
void CharSelectScreen::OnWheel(float delta) {
  ControllerLink& ctl = UiController();
  const int x = ctl.CursorX(), y = ctl.CursorY();
  if (x >= m_Preview->m_X && y >= m_Preview->m_Y && x < m_Preview->m_X + m_Preview->m_Width &&
      y < m_Preview->m_Y + m_Preview->m_Height) {
    m_Preview->m_CameraDistance = WheelCameraDistance(m_Preview->m_CameraDistance, delta);
    return;
  }
  m_History->ScrollByWheel(delta * 10, m_Scroller);
}

void CharSelectScreen::DrawSkills() {
  if (m_Selected < 0) return;
  UiRenderer& r = UiRender();
  const float xs = UiScaleX(), ys = UiScaleY();
  int widest = 0;
  // The longest name sets where the column of values starts, so the values line up whatever the
  // names are. A skill without a name counts as empty text.
  for (int s : kPanelSkills) widest = std::max(widest, r.GetTextWidth(SkillName(s) ? SkillName(s) : "", 6));
  const int line = r.GetTextHeight("I", 6);
  const SkillSet& skills = m_Characters[std::size_t(m_Selected)].skills;
  for (int i = 0; i < 6; ++i) {
    const int y = int(423 * ys) + i * line;
    r.DrawText2D(int(522 * xs), y, SkillName(kPanelSkills[i]) ? SkillName(kPanelSkills[i]) : "", kPanelTextColour, 6);
    r.DrawText2D(int(522 * xs) + widest + int(50 * xs), y, std::to_string(skills[std::size_t(kPanelSkills[i])]).c_str(),
                 kPanelTextColour, 6);
  }
}

void CharSelectScreen::Draw(float dt) {
  if (m_Hidden) return;
  UiRenderer& r = UiRender();
  if (m_Failed) {
    // Cleared before the message opens, so the failure is reported once. Nothing more is drawn, as
    // the main menu has been requested.
    m_Failed = false;
    MessageBoxWindow::Show(GetLocalString(934, ""), mbOk);
    ScreenManager::Open(ScreenId::MainMenu);
    return;
  }
  if (!m_Ready) {
    // While loading, each frame makes one model and draws only the text, which already counts the
    // model just made.
    LoadNextModel();
    const std::string text = PreviewLoadingText(m_LoadingCaption, m_Loaded);
    const int w = r.GetTextWidth(text.c_str(), 2), h = r.GetTextHeight(text.c_str(), 2);
    r.DrawText2D((UiScreenWidth() - w) / 2, (UiScreenHeight() - h) / 2, text.c_str(), 0xffffffffu, 2);
    return;
  }
  // Worked out afresh every frame, since the name can change with any key press.
  const CharSelectControls on = CharSelectControlStates(m_Selected, TypedName(), gConfig.FastStartEnabled != 0);
  m_Test->m_Disabled = !on.test;
  m_Start->m_Disabled = !on.start;
  m_Name->m_Disabled = !on.name;
  if (on.name) m_Name->SetFocus(true);
  Window::Draw(dt);
  // The history and the specialisations are not among the window's controls, so they are drawn by
  // hand after it. The scroller's position is taken over first, so that a moved thumb shows in the
  // same frame.
  m_History->ScrollFromScroller(m_Scroller);
  m_History->Draw(dt);
  const float xs = UiScaleX(), ys = UiScaleY();
  r.DrawText2D(int(19 * xs), int(570 * ys), m_NameLabel.c_str(), kPanelTextColour, UiScreenWidth() > 800 ? 6 : 0);
  m_Specialisations->Draw(dt);
  DrawSkills();
  r.DrawText2D(int(20 * xs), int(420 * ys), kSpecialisationCaption, kPanelTextColour, 6);
}

std::unique_ptr<Window> CreateCharSelectScreen() { return std::make_unique<CharSelectScreen>(); }

namespace {

// Gives null unless the selection screen is the open one, so the two functions below do nothing on
// other screens.
CharSelectScreen* OpenSelectionScreen() {
  return ScreenManager::OpenScreen() == ScreenId::CharSelect ? dynamic_cast<CharSelectScreen*>(ScreenManager::Current())
                                                             : nullptr;
}

}  // namespace

// Has to run before a device reset, because the targets are in the default pool. The screen and
// its soldiers stay; RestoreSelectionPreview makes the targets again.
void ReleaseSelectionPreview() {
  if (CharSelectScreen* s = OpenSelectionScreen(); s && s->m_Preview) s->m_Preview->ReleaseTargets();
}

// Does nothing when the targets are still there. If they cannot be made, m_Failed lets the next
// Draw report it and leave the screen.
void RestoreSelectionPreview() {
  if (CharSelectScreen* s = OpenSelectionScreen(); s && s->m_Preview && !s->m_Preview->IsReady())
    s->m_Failed = !s->m_Preview->CreateTargets();
}
