#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/Options.h"
#include "game/GameModes.h"
#include "platform/d3d/RecordingDevice.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "ui/BasicController.h"
#include "ui/Control.h"
#include "ui/ItemGrid.h"
#include "ui/ScreenManager.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace {

class ControlTest : public UiTest {};

struct Tracked : Control {
  explicit Tracked(int* deaths) : deaths_(deaths) {}
  ~Tracked() override { ++*deaths_; }
  int* deaths_;
};

// A 20 x 10 picture: left half opaque, right half nearly transparent (alpha 0x10).
FakePicture* HalfPicture(FakeRenderer& r, const std::string& name) {
  FakePicture* p = r.Define(name, 20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) p->texels[std::size_t(y * 20 + x)] = 0x10ffffffu;
  return p;
}

TEST_F(ControlTest, ListsAppendInsertRemoveAndFree) {
  int deaths = 0;
  ControlLink* list = nullptr;
  auto* a = new Tracked(&deaths);
  auto* b = new Tracked(&deaths);
  auto* c = new Tracked(&deaths);
  InsertControlAfter(list, a, nullptr, true);  // into an empty list: the only node
  AppendControl(list, b, true);
  InsertControlAfter(list, c, b, true);  // after the last: once, at the end
  ASSERT_EQ(list->control, a);
  ASSERT_EQ(list->next->control, b);
  ASSERT_EQ(list->next->next->control, c);
  EXPECT_EQ(list->next->next->next, nullptr);
  EXPECT_EQ(list->next->next->prev->control, b);

  ControlLink* node = RemoveControl(list, b, false);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->owned, 0);
  EXPECT_EQ(node->next, nullptr);
  EXPECT_EQ(node->prev, nullptr);
  EXPECT_EQ(list->next->control, c);
  EXPECT_EQ(deaths, 0);
  AppendControlNode(list, node);  // a prepared node, not owned now

  EXPECT_EQ(RemoveControl(list, a, true), nullptr);  // owned: deleted
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(list->control, c);
  EXPECT_EQ(FindControlNode(list, b), list->next);
  FreeControlList(list);  // c owned and deleted, b not owned
  EXPECT_EQ(deaths, 2);
  delete b;
}

TEST_F(ControlTest, ControlsMadeByTheirOwnerGoWithIt) {
  int deaths = 0;
  {
    Window w;
    Tracked& below = w.Add<Tracked>(&deaths);
    Tracked* handed = w.Add(std::make_unique<Tracked>(&deaths));
    Tracked& top = w.Add<Tracked>(&deaths);
    Tracked& first = below.Add<Tracked>(&deaths);
    Tracked* second = below.AddChild(std::make_unique<Tracked>(&deaths));
    EXPECT_EQ(below.AddChild(std::unique_ptr<Tracked>()), nullptr);

    // The window's list in the order made (the last on top), each owned.
    ControlLink* n = w.m_Controls;
    for (Control* expected :
         {static_cast<Control*>(&below), static_cast<Control*>(handed), static_cast<Control*>(&top)}) {
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(n->control, expected);
      EXPECT_EQ(n->owned, 1);
      n = n->next;
    }
    EXPECT_EQ(n, nullptr);
    // Children go first in their parent's list and know their parent.
    ASSERT_NE(below.m_Children, nullptr);
    EXPECT_EQ(below.m_Children->control, second);
    ASSERT_NE(below.m_Children->next, nullptr);
    EXPECT_EQ(below.m_Children->next->control, &first);
    EXPECT_EQ(below.m_Children->next->next, nullptr);
    EXPECT_EQ(first.m_Parent, &below);
    EXPECT_EQ(second->m_Parent, &below);
    EXPECT_EQ(below.m_Children->owned, 1);

    // A list outside a window owns what is made in it too.
    ControlLink* list = nullptr;
    Tracked& alone = AddControl<Tracked>(list, &deaths);
    EXPECT_EQ(list->control, &alone);
    FreeControlList(list);
    EXPECT_EQ(deaths, 1);
  }
  EXPECT_EQ(deaths, 6);  // the window took its controls and their children along, once each
}

struct HitCase {
  const char* name;
  int x, y;  // screen point
  bool useMask, boxOnly;
  bool hit;
};

TEST_F(ControlTest, HitTestReadsTexelsOfPictureAndMask) {
  HalfPicture(render_, "bmp\\HUD\\half.bmp");
  // The mask is opaque only in its top half.
  FakePicture* mask = render_.Define("bmp\\HUD\\mask.bmp", 20, 10, 0);
  for (int x = 0; x < 20 * 5; ++x) mask->texels[std::size_t(x)] = 0xffffffffu;
  Control plain(100, 50, "half.bmp", nullptr, nullptr);
  Control masked(100, 50, "half.bmp", nullptr, "mask.bmp");
  ASSERT_EQ(plain.m_Width, 20);
  ASSERT_EQ(plain.m_Height, 10);

  const HitCase plainCases[] = {
      {"opaque texel", 105, 55, false, false, true},
      {"transparent texel", 115, 55, false, false, false},
      {"transparent texel, box only", 115, 55, false, true, true},
      {"outside left", 99, 55, false, true, false},
      {"outside right edge", 120, 55, false, true, false},
      {"last column", 119, 59, false, true, true},
  };
  for (const HitCase& c : plainCases)
    EXPECT_EQ(plain.HitTest(c.x, c.y, c.useMask, c.boxOnly) == &plain, c.hit) << c.name;

  const HitCase maskCases[] = {
      {"mask opaque over transparent picture", 115, 52, true, true, true},
      {"mask transparent over opaque picture", 105, 57, true, true, false},
      {"without use-mask the picture decides", 105, 57, false, false, true},
  };
  for (const HitCase& c : maskCases)
    EXPECT_EQ(masked.HitTest(c.x, c.y, c.useMask, c.boxOnly) == &masked, c.hit) << c.name;

  // A control without pictures is hit on its whole box.
  Control bare;
  bare.m_X = 10;
  bare.m_Y = 10;
  bare.m_Width = 5;
  bare.m_Height = 5;
  EXPECT_EQ(bare.HitTest(14, 14, false, false), &bare);
  EXPECT_EQ(bare.HitTest(15, 14, false, false), nullptr);
}

TEST_F(ControlTest, HitTestFormatsScalesSubPicturesAndRotation) {
  // A4R4G4B4: opaque when the alpha nibble is above 2.
  FakePicture* small = render_.Define("bmp\\HUD\\a4.bmp", 4, 1);
  small->format = TexelFormat::kA4R4G4B4;
  small->texels = {0x3fffu, 0x2fffu, 0x0000u, 0xf000u};
  Control a4(0, 0, "a4.bmp", nullptr, nullptr);
  EXPECT_EQ(a4.HitTest(0, 0, false, false), &a4);
  EXPECT_EQ(a4.HitTest(1, 0, false, false), nullptr);
  EXPECT_EQ(a4.HitTest(2, 0, false, false), nullptr);
  EXPECT_EQ(a4.HitTest(3, 0, false, false), &a4);

  // Any other format misses and clears the pressed look.
  small->format = TexelFormat::kOther;
  a4.m_PressedLook = 1;
  a4.m_On = 1;
  EXPECT_EQ(a4.HitTest(0, 0, false, false), nullptr);
  EXPECT_EQ(a4.m_PressedLook, 0);

  // Display scale 2: screen offset 14 reads texel 7 (transparent half starts at 10 -> opaque).
  FakePicture* scaled = HalfPicture(render_, "bmp\\HUD\\scaled.bmp");
  scaled->width = 40;
  scaled->height = 20;
  scaled->scaleX = scaled->scaleY = 2;
  Control big(0, 0, "scaled.bmp", nullptr, nullptr);
  ASSERT_EQ(big.m_Width, 40);
  EXPECT_EQ(big.HitTest(14, 3, false, false), &big);
  EXPECT_EQ(big.HitTest(24, 3, false, false), nullptr);

  // A sub-picture 8 texels wide starting at x 6 of the master: local 3 is texel 9
  // (opaque), local 5 is texel 11 (transparent).
  FakePicture* master = HalfPicture(render_, "bmp\\HUD\\master.bmp");
  FakePicture* sub = render_.Define("bmp\\HUD\\sub.sqb", 8, 10);
  sub->sub = true;
  sub->originX = 6;
  sub->master = master;
  Control part(0, 0, "sub.sqb", nullptr, nullptr);
  EXPECT_EQ(part.HitTest(3, 5, false, false), &part);
  EXPECT_EQ(part.HitTest(5, 5, false, false), nullptr);

  // Rotated by a quarter turn about its centre (10, 5): the opaque left half
  // of the picture now lies at the top of the turned picture.
  HalfPicture(render_, "bmp\\HUD\\half.bmp");
  Control turned(100, 100, "half.bmp", nullptr, nullptr);
  turned.m_Angle = float(M_PI / 2);
  // Screen (110, 101): offset from the centre (0, -4) turns back to (-4, 0): texel (6, 5), opaque.
  EXPECT_EQ(turned.HitTest(110, 101, false, false), &turned);
  // Screen (110, 109): offset (0, 4) turns back to (4, 0): texel (14, 5), transparent.
  EXPECT_EQ(turned.HitTest(110, 109, false, false), nullptr);
}

TEST_F(ControlTest, SlidingHiddenAndDisabledControlsAreNeverHit) {
  Control c(0, 0, "any.bmp", nullptr, nullptr);
  EXPECT_EQ(c.HitTest(5, 5, true, true), &c);
  c.m_SlideMode = smLeft;
  EXPECT_EQ(c.HitTest(5, 5, true, true), nullptr);
  c.m_SlideMode = smNone;
  c.m_Disabled = 1;
  EXPECT_EQ(c.HitTest(5, 5, true, true), nullptr);
  c.m_Disabled = 0;
  c.m_Greyed = 1;  // drawn disabled, still hit
  EXPECT_EQ(c.HitTest(5, 5, true, true), &c);
  c.Hide();
  EXPECT_EQ(c.HitTest(5, 5, true, true), nullptr);
}

TEST_F(ControlTest, WindowHitsTopmostFirstChildrenBeforeParentAndDefaultOtherwise) {
  Window w;
  w.m_Hidden = 0;
  auto* under = new Control(0, 0, "a.bmp", nullptr, nullptr);
  auto* over = new Control(10, 0, "a.bmp", nullptr, nullptr);
  auto* child = new Control(0, 0, "small.bmp", nullptr, nullptr);
  render_.Define("bmp\\HUD\\small.bmp", 4, 4);
  child->SetPicture(FakeRenderer::Tex(render_.Find("bmp\\HUD\\small.bmp")));
  child->m_OffsetX = 2;
  child->m_OffsetY = 2;
  over->AddChild(child, true);
  AppendControl(w.m_Controls, under, true);
  AppendControl(w.m_Controls, over, true);
  w.Draw(0);  // places the child
  EXPECT_EQ(child->m_X, 12);
  EXPECT_EQ(w.HitTest(20, 5, true, true), over);   // both cover it: the last appended wins
  EXPECT_EQ(w.HitTest(13, 3, true, true), child);  // a child before its parent
  EXPECT_EQ(w.HitTest(5, 5, true, true), under);
  Control catcher;
  w.m_Default = &catcher;
  EXPECT_EQ(w.HitTest(500, 500, true, true), &catcher);
  w.m_Hidden = 1;
  EXPECT_EQ(w.HitTest(5, 5, true, true), nullptr);
  // Drawn first to last.
  render_.draws.clear();
  w.m_Hidden = 0;
  w.Draw(0);
  ASSERT_EQ(render_.Calls("sprite").size(), 3u);
  EXPECT_EQ(render_.Calls("sprite")[0].x, 0);
  EXPECT_EQ(render_.Calls("sprite")[1].x, 10);
  EXPECT_EQ(render_.Calls("sprite")[2].x, 12);
}

// The world's view test asks whether a HUD control shows at a pixel: the
// answer follows the mask, children count, the default catcher does not,
// and asking marks nothing (no hover, no pressed look).
TEST_F(ControlTest, CoversAnswersByTheMaskAndMarksNothing) {
  HalfPicture(render_, "bmp\\HUD\\half.bmp");
  Window w;
  w.m_Hidden = 0;
  auto* button = new Control(100, 50, "half.bmp", nullptr, nullptr);
  auto* child = new Control(0, 0, "half.bmp", nullptr, nullptr);
  child->m_OffsetX = 30;
  button->AddChild(child, true);
  AppendControl(w.m_Controls, button, true);
  w.Draw(0);  // places the child at (130, 50)
  Control catcher;
  w.m_Default = &catcher;
  struct Case {
    const char* name;
    int x, y;
    bool covered;
  };
  const Case kCases[] = {
      {"opaque half", 105, 55, true},
      {"clear half", 115, 55, false},
      {"child's opaque half", 132, 55, true},
      {"outside everything", 500, 500, false},
  };
  button->m_On = 1;
  button->m_PressedLook = 0;
  button->m_Hover = 1;
  for (const Case& c : kCases) {
    EXPECT_EQ(w.Covers(c.x, c.y), c.covered) << c.name;
    EXPECT_EQ(button->m_Hover, 1) << c.name << ": asking changed the hover mark";
    EXPECT_EQ(button->m_PressedLook, 0) << c.name << ": asking changed the pressed look";
  }
  // The hit test agrees where it marks.
  for (const Case& c : kCases) EXPECT_EQ(w.HitTest(c.x, c.y, true, false) != &catcher, c.covered) << c.name;
  child->Hide();
  EXPECT_FALSE(w.Covers(132, 55));
  w.m_Hidden = 1;
  EXPECT_FALSE(w.Covers(105, 55));
}

TEST_F(ControlTest, ToggleKeepsPressedLookAndPlainButtonLosesItWhenLeft) {
  Control toggle(0, 0, "a.bmp", nullptr, nullptr);
  toggle.m_Toggle = 1;
  Control::DefaultPress(&toggle);
  Control::DefaultRelease(&toggle);
  EXPECT_EQ(toggle.m_PressedLook, 1);
  EXPECT_EQ(toggle.m_On, 1);
  toggle.HitTest(500, 500, true, true);  // leaving keeps the on-state look
  EXPECT_EQ(toggle.m_PressedLook, 1);
  Control::DefaultPress(&toggle);
  Control::DefaultRelease(&toggle);
  EXPECT_EQ(toggle.m_PressedLook, 0);

  Control plain(0, 0, "a.bmp", nullptr, nullptr);
  plain.m_PressedLook = 1;  // pressed look without being held
  plain.HitTest(500, 500, true, true);
  EXPECT_EQ(plain.m_PressedLook, 0);
  Control::DefaultPress(&plain);  // held: the look stays while the cursor is away
  plain.HitTest(500, 500, true, true);
  EXPECT_EQ(plain.m_PressedLook, 1);
}

TEST_F(ControlTest, PictureChoiceAndBlinking) {
  Control c(0, 0, "normal.bmp", "pressed.bmp", nullptr);
  c.m_BlinkPic = FakeRenderer::Tex(render_.Define("blink", 40, 20));
  c.m_HoverPic = FakeRenderer::Tex(render_.Define("hover", 40, 20));
  c.m_DisabledPic = FakeRenderer::Tex(render_.Define("disabled", 40, 20));
  auto drawn = [&](float dt) {
    render_.draws.clear();
    c.Draw(dt);
    return render_.draws.empty() ? std::string() : render_.draws.back().what;
  };
  c.m_Greyed = 1;
  c.m_PressedLook = 1;
  EXPECT_EQ(drawn(0), "disabled");
  c.m_Greyed = 0;
  EXPECT_EQ(drawn(0), "bmp\\HUD\\pressed.bmp");
  c.m_PressedLook = 0;
  c.m_Hover = 1;
  EXPECT_EQ(drawn(0), "hover");
  c.m_Hover = 0;

  // Blinking 2 s with a period of 1 s: one second of the blink picture, one
  // without, then the normal picture for good.
  c.m_BlinkPhase = c.m_BlinkPeriod;
  c.m_BlinkTimeLeft = 2.0f;
  int blinkFrames = 0, firstNormal = -1;
  for (int frame = 0; frame < 60; ++frame) {
    const bool blink = drawn(0.125f) == "blink";
    if (blink) {
      ++blinkFrames;
      EXPECT_LT(frame, 8) << "blink after the first second";
    } else if (firstNormal < 0) {
      firstNormal = frame;
    }
  }
  EXPECT_EQ(blinkFrames, 7);  // frames of the first second whose phase is still above 0
  EXPECT_EQ(firstNormal, 7);
}

TEST_F(ControlTest, SlideStepsAndClipping) {
  Control c(100, 0, "a.bmp", nullptr, nullptr);  // 40 x 20
  c.m_SlideMode = smLeft;
  c.m_X = 130;  // home 100
  EXPECT_FALSE(c.StepSlide(20));
  EXPECT_EQ(c.m_X, 110);
  EXPECT_FALSE(c.StepSlide(20));
  EXPECT_EQ(c.m_X, 100);  // not below home
  EXPECT_TRUE(c.StepSlide(20));
  EXPECT_EQ(c.m_SlideMode, smNone);

  // Clip side 0 behind a limit at 120: only the columns left of it show.
  c.m_SlideMode = smRight;
  c.m_SlideLimit = 120;
  c.m_X = 100;
  SpriteRect r;
  int x, y;
  c.GetDrawRect(&r, &x, &y);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 20);
  EXPECT_EQ(x, 100);
  // Clip side 1: the columns right of the limit, drawn from the limit.
  c.m_ClipSide = 1;
  c.GetDrawRect(&r, &x, &y);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.right, 40);
  EXPECT_EQ(x, 120);
  // Vertical, clip side 0, limit above the control: nothing shows, nothing is drawn.
  c.m_SlideMode = smDown;
  c.m_ClipSide = 0;
  c.m_SlideLimit = -5;
  render_.draws.clear();
  c.Draw(0);
  EXPECT_TRUE(render_.draws.empty());
}

class FakePocketSet : public PocketSetView {
 public:
  bool IsFirstPanelVisible() override { return visible; }
  Control* CloseControl() override { return &close; }
  bool visible = true;
  Control close;
};

void CountClick(Control* c) { ++c->m_UserFlags[0]; }

TEST_F(ControlTest, EscapeClosesAnOpenInventoryPanelOnly) {
  ScreenManager::Open(ScreenId::MainMenu);
  Window* screen = ScreenManager::Current();
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->OnKey(KeyCode(27)));  // no panel
  FakePocketSet set;
  set.close.m_OnRelease = CountClick;
  screen->m_PocketSet = &set;
  EXPECT_FALSE(screen->OnKey(KeyCode(13)));
  EXPECT_TRUE(screen->OnKey(KeyCode(27)));
  EXPECT_EQ(set.close.m_UserFlags[0], 1);
  set.visible = false;
  EXPECT_FALSE(screen->OnKey(KeyCode(27)));
  screen->m_PocketSet = nullptr;
}

// The real picture path: textures of the rendering core on the recording
// device, hit-tested through the texels they keep in memory.
TEST_F(ControlTest, HitTestOnRenderingCoreTextures) {
  plat::d3d::RecordingDevice* dev = plat::d3d::CreateRecordingDevice(64, 64);
  gRender.device = dev;
  const int savedFormat = gConfig.TextureFormat;
  gConfig.TextureFormat = fmtA8R8G8B8;
  SetUiRenderer(nullptr);

  Texture* master = Texture::CreateBlank(16, 8, 1);
  ASSERT_NE(master->deviceTexture, nullptr);
  {
    plat::d3d::D3DLOCKED_RECT locked{};
    ASSERT_TRUE(plat::d3d::Succeeded(master->deviceTexture->LockRect(0, &locked, nullptr, 0)));
    for (int y = 0; y < 8; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
      for (int x = 0; x < 16; ++x) row[x] = x < 8 ? 0xff102030u : 0x1e102030u;  // right half: alpha at the limit
    }
    master->deviceTexture->UnlockRect(0);
  }
  Texture* sub = Texture::CreateSubPicture(master, 4, 12, 0, 8);  // columns 4..11

  Control whole;
  whole.SetPicture(master);
  Control part;
  part.SetPicture(sub);
  part.m_X = 100;
  EXPECT_EQ(whole.m_Width, 16);
  EXPECT_EQ(whole.HitTest(7, 3, false, false), &whole);
  EXPECT_EQ(whole.HitTest(8, 3, false, false), nullptr);
  EXPECT_EQ(part.m_Width, 8);
  EXPECT_EQ(part.HitTest(103, 3, false, false), &part);    // master column 7
  EXPECT_EQ(part.HitTest(104, 3, false, false), nullptr);  // master column 8

  delete sub;
  master->Release();
  delete master;
  gRender.device = nullptr;
  dev->Release();
  gConfig.TextureFormat = savedFormat;
}

}  // namespace

namespace {

class GridHooks : public ItemGridHooks {
 public:
  Texture* Picture(const ItemDef*, bool) override { return picture; }
  void CellSize(float* w, float* h) override {
    *w = cellW;
    *h = cellH;
  }
  void SetCellSize(float w, float h) override {
    cellW = w;
    cellH = h;
    sizes.push_back(w);
  }
  void DrawItemIcon(const ItemEntry*, float, float y) override { icons.push_back(y); }
  Texture* picture = nullptr;
  float cellW = 30, cellH = 30;
  std::vector<float> sizes;
  std::vector<float> icons;
};

TEST_F(ControlTest, ItemListsAreClippedToTheVisibleRows) {
  GridHooks grid;
  grid.picture = FakeRenderer::Tex(render_.Define("item", 46, 46));  // two cells high
  SetItemGridHooks(&grid);
  Control frame(100, 200, "frame.bmp", nullptr, nullptr);
  ItemEntry d{nullptr, false, 0, 3, nullptr};  // below the three visible rows
  ItemEntry c{nullptr, false, 2, 2, &d};       // its lower half hidden
  ItemEntry b{nullptr, false, 1, 0, &c};       // whole
  ItemEntry a{nullptr, false, 0, -1, &b};      // its upper half above the frame
  DrawClippedItemList(&frame, &a, 3, 0);
  EXPECT_EQ(grid.sizes, (std::vector<float>{23, 30}));  // 23 x 23 for the call, then restored
  const auto whole = render_.Calls("sprite");
  const auto cut = render_.Calls("rect");
  ASSERT_EQ(whole.size(), 1u);  // b
  EXPECT_EQ(whole[0].x, 100 + 23);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_FLOAT_EQ(cut[0].rect.top, 23);
  EXPECT_FLOAT_EQ(cut[0].y, 200);
  EXPECT_FLOAT_EQ(cut[1].rect.bottom, 23);
  EXPECT_FLOAT_EQ(cut[1].y, 200 + 46);
  EXPECT_EQ(grid.icons.size(), 3u);
  SetItemGridHooks(nullptr);
}

// The counter runs up and down between 0 and 150: whole units of rate x
// time, the rest of the time kept; past an end it stops there, turns and
// starts its time count again.
TEST(PingPongCounterTest, StepsBounceAndKeepTheRest) {
  struct Case {
    const char* name;
    int value;
    float rate, accumulated, dt;
    int wantValue;
    float wantRate, wantAccumulated;
  } cases[] = {
      {"whole units", 0, 100, 0, 0.05f, 5, 100, 0},
      {"too short for a unit", 0, 100, 0, 0.005f, 0, 100, 0.005f},
      {"the rest counts", 0, 100, 0.007f, 0.005f, 1, 100, 0.002f},
      {"down", 10, -100, 0, 0.03f, 7, -100, 0},
      {"past the top", 148, 100, 0, 0.05f, 150, -100, 0.05f},
      {"at the top stays up", 145, 100, 0, 0.05f, 150, 100, 0},
      {"past zero", 2, -100, 0, 0.05f, 0, 100, 0.05f},
      {"still", 40, 0, 0, 1.0f, 40, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PingPongCounter p;
    p.value = c.value;
    p.rate = c.rate;
    p.accumulated = c.accumulated;
    p.Step(c.dt);
    EXPECT_EQ(p.value, c.wantValue);
    EXPECT_FLOAT_EQ(p.rate, c.wantRate);
    EXPECT_NEAR(p.accumulated, c.wantAccumulated, 1e-6f);
  }
}

TEST(PingPongCounterTest, AHugeOrBrokenStepKeepsTheCounterInRange) {
  PingPongCounter p;
  p.rate = 1e30f;
  p.Step(1e30f);
  EXPECT_GE(p.value, 0);
  EXPECT_LE(p.value, PingPongCounter::kTop);
  const int before = p.value;
  p.Step(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(p.value, before);
}

}  // namespace
