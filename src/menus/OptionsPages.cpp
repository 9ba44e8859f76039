/*
 * Builds the four options screens (system, game, camera events and key bindings) on one base page
 * that supplies the tabs, Apply, Defaults, OK and Close. A control's callback finds its page
 * through m_Owner and changes the live settings at once; Apply writes them to disk. The System and
 * Events pages share a snapshot that outlives a change of tab: Apply renews it and Close restores
 * it. The Game page has a snapshot of its own and settles the difficulty in its destructor. A page
 * constructor adds its controls first and then calls Finish, which lays the pictures beneath them.
 */
#include "menus/OptionsPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "audio/MusicStreamPlayer.h"
#include "audio/SoundManager.h"
#include "audio/SoundObject.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/MathTypes.h"
#include "core/TextWriter.h"
#include "menus/MainMenu.h"
#include "menus/MenuHooks.h"
#include "menus/NewGameStart.h"
#include "packages/Package.h"
#include "platform/d3d/Device.h"
#include "render/RenderContext.h"
#include "rules/GameComplexity.h"
#include "tactical/camera/AutoCamera.h"
#include "ui/ControllerLink.h"
#include "ui/KeyBindList.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TableList.h"
#include "ui/TextList.h"
#include "world/ShadowMap.h"

namespace {

// Written by Apply of both the System and the Game page, each time with the whole of gConfig.
constexpr const char* kConfigFile = "Config.sqc";
constexpr std::uint32_t kRuleOffColour = 0xff55643cu;
// Pitch and clickable height of a rule row, in page units before UiScaleY. The difference, about
// 3.9 units, is a dead strip between rows. RuleAt and the Game page's Draw must use the same
// pitch, or clicks drift away from the names.
constexpr float kRuleStep = 25.7813f, kRuleHeight = 21.857f;

// The state that Close of the System and Events pages goes back to. It lives outside the pages
// because a screen change deletes them.
OptionsSnapshot g_shared;
// True when the next System page must take a new snapshot. It stays false while the player moves
// between tabs, so that edits not yet applied are not mistaken for the state to go back to.
bool g_takeSnapshot = true;
// Set when the gamma value changes and cleared by ApplyGammaRamp; the page itself never touches
// the device.
bool g_gammaChanged = false;

// The cast is unchecked: it holds only for controls whose m_Owner is an options page, which Add
// sees to. A null owner comes back as null, and the common button handlers test for that.
OptionsPage* PageOf(Control* c) { return static_cast<OptionsPage*>(c->m_Owner); }

// ---- the common buttons ----

void TabRelease(Control* c) {
  Control::DefaultRelease(c);
  OptionsPage* p = PageOf(c);
  // Same order as m_Tabs, which the OptionsPage constructor fills from an equal table; a change to
  // one needs the other.
  static const ScreenId kTabScreens[4] = {ScreenId::OptionsSystem, ScreenId::OptionsGame, ScreenId::OptionsEvents,
                                          ScreenId::OptionsControls};
  for (int i = 0; i < 4; ++i)
    if (p && p->m_Tabs[i] == c) ScreenManager::Open(kTabScreens[i]);
}
void ApplyRelease(Control* c) {
  Control::DefaultRelease(c);
  if (OptionsPage* p = PageOf(c)) p->Apply();
}
void DefaultsRelease(Control* c) {
  Control::DefaultRelease(c);
  if (OptionsPage* p = PageOf(c)) p->Defaults();
}
// The default release comes first because Close changes the screen, after which the control and
// its page may be gone.
void CloseRelease(Control* c) {
  Control::DefaultRelease(c);
  if (OptionsPage* p = PageOf(c)) p->Close();
}
// Apply has to be clicked before Close. On the System and Events pages Apply renews the shared
// snapshot, so the restore done by Close gives back the values just applied; the other way round
// it would throw the edits away.
void OkRelease(Control* c) {
  Control::DefaultRelease(c);
  OptionsPage* p = PageOf(c);
  if (!p) return;
  UiController().ClickWidget(p->m_Apply);
  UiController().ClickWidget(p->m_Close);
}

// Sets the logical state and the pressed look together, so that a button set from code looks the
// same as one the player switched. A null control is ignored.
void SetOn(Control* c, bool on) {
  if (c) c->m_On = c->m_PressedLook = on ? 1 : 0;
}

void ApplySoundVolumes() {
  if (gSoundManager) gSoundManager->ApplyVolumes();
}

// ---- System page handlers ----

OptionsSystemPage* SystemOf(Control* c) { return static_cast<OptionsSystemPage*>(c->m_Owner); }

// The scroller finishes its own release before the sample sound is played.
void EffectsSliderRelease(Control* c) {
  Scroller::Release(c);
  PlaySoundAt("GUI\\Reload.wav", Vec3{0, 12, 0}, 15.0f, 0.0f, nullptr);
}

// Draw has been copying the slider into gConfig during the drag, so the volumes only need to be
// passed on here, before the sample starts.
void AmbienceSliderRelease(Control* c) {
  Scroller::Release(c);
  ApplySoundVolumes();
  if (!gSoundManager) return;
  // The ambient group is silent outside a level: the test sound is let through.
  gSoundManager->SetAllGroupsOn(true);
  gSoundManager->PlayAmbient("Environment\\Night\\6.wav", false);
  gSoundManager->SetAllGroupsOn(false);
}

// Levels 1 to 3 need a shadow map, so the press first asks whether a size can be chosen for the
// level; only the yes or no counts, the size is dropped. Level 0 is not in the loop and is never
// refused. m_UserFlags[0] carries the refusal over to ShadowRelease.
void ShadowPress(Control* c) {
  OptionsSystemPage* p = SystemOf(c);
  for (int level = 1; level < 4; ++level)
    if (p->m_Shadows[level] == c) {
      int size = 0;
      if (!ShadowMapRenderer::ChooseMapSize(level, &size)) {
        MessageBoxWindow::Show(GetLocalString(85), mbOk);
        // Refused: the release that follows does not store it either.
        c->m_UserFlags[0] = 1;
        return;
      }
    }
  // Clears a refusal left from an earlier press, so that this one is stored on release.
  c->m_UserFlags[0] = 0;
  Control::DefaultPress(c);
}

void ShadowRelease(Control* c) {
  Control::DefaultRelease(c);
  OptionsSystemPage* p = SystemOf(c);
  // After a refused press the setting stays, and the four buttons are set from it again because
  // the default release has already run on the refused one.
  if (c->m_UserFlags[0]) {
    c->m_UserFlags[0] = 0;
    for (int i = 0; i < 4; ++i) SetOn(p->m_Shadows[i], gConfig.ShadowDetails == i);
    return;
  }
  for (int i = 0; i < 4; ++i)
    if (p->m_Shadows[i] == c) gConfig.ShadowDetails = i;
  // The four buttons act as one choice: only the one equal to the setting stays on.
  for (int i = 0; i < 4; ++i) SetOn(p->m_Shadows[i], gConfig.ShadowDetails == i);
}

void SizeRelease(Control* c) {
  Control::DefaultRelease(c);
  OptionsSystemPage* p = SystemOf(c);
  static const int kSizes[4][2] = {{800, 600}, {1024, 768}, {1280, 960}, {1600, 1200}};
  // The comma keeps both assignments under the condition; split into two statements without
  // braces, the height would be set for every button.
  for (int i = 0; i < 4; ++i)
    if (p->m_Sizes[i] == c) gConfig.ScreenSizeX = kSizes[i][0], gConfig.ScreenSizeY = kSizes[i][1];
  // The width alone tells the four sizes apart. With a configured width outside the table, no
  // button is lit.
  for (int i = 0; i < 4; ++i) SetOn(p->m_Sizes[i], gConfig.ScreenSizeX == kSizes[i][0]);
}

// m_On is read after the default release, so the value stored is the state that release leaves.
void SystemToggleRelease(Control* c) {
  Control::DefaultRelease(c);
  OptionsSystemPage* p = SystemOf(c);
  if (c == p->m_Highlights) gConfig.Highlights = c->m_On;
  if (c == p->m_Filtering) gConfig.Filtering = c->m_On;
  if (c == p->m_HiRes) {
    // Stored before the media packages are closed and reopened, so that code run by the reopening
    // finds the new value.
    gConfig.HiResTextures = c->m_On;
    CloseMediaPackages();
    OpenMediaPackages();
  }
}

// ---- Events page handlers ----

void CameraToggleRelease(Control* c) {
  Control::DefaultRelease(c);
  auto* p = static_cast<OptionsEventsPage*>(c->m_Owner);
  // Column order of the toggles: camera, select, pause, shortcut. SyncToggles has the same table,
  // and the picture names in the page's constructor follow it too.
  static const int kBits[4] = {cfMoveCamera, cfSelect, cfPause, cfDrawShortcut};
  for (int r = 0; r < 11; ++r)
    for (int k = 0; k < 4; ++k)
      if (p->m_Toggles[r][k] == c) {
        int* flags = TheAutoCameraFlags();
        // Rows count from 0 and events from 1, hence r + 1: the third toggle of the first row sets
        // or clears cfPause in flags[1]. The other bits of the event are kept.
        flags[r + 1] = c->m_On ? (flags[r + 1] | kBits[k]) : (flags[r + 1] & ~kBits[k]);
      }
}

// ---- Game page handlers ----

OptionsGamePage* GameOf(Control* c) { return static_cast<OptionsGamePage*>(c->m_Owner); }

// The index of a level button is the difficulty value itself. During a game the choice is refused,
// and SetButtons puts back the looks that the default release may have changed.
void LevelRelease(Control* c) {
  Control::DefaultRelease(c);
  OptionsGamePage* p = GameOf(c);
  if (MenuNeighbours().IsGameInProgress()) {
    p->SetButtons();
    return;
  }
  for (int i = 0; i < 4; ++i)
    if (p->m_Levels[i] == c) SetGameComplexity(i);
  p->SetButtons();
}

// The rules have no controls of their own; one invisible area covers them and the cursor position
// picks the row. A click in a gap or during a game changes nothing.
void RulePress(Control* c) {
  Control::DefaultPress(c);
  OptionsGamePage* p = GameOf(c);
  if (MenuNeighbours().IsGameInProgress()) return;
  ControllerLink& ctl = UiController();
  const int rule = p->RuleAt(ctl.CursorX(), ctl.CursorY());
  if (rule < 0) return;
  // Single rules belong to the custom difficulty, so its button is clicked first, which goes
  // through LevelRelease. The flip comes after it and so acts on the flags that the switch leaves
  // in place.
  if (GameComplexity != gcCustom) ctl.ClickWidget(p->m_Levels[gcCustom]);
  ComplexityFlags[rule] = !ComplexityFlags[rule];
}

void GameToggleRelease(Control* c) {
  Control::DefaultRelease(c);
  OptionsGamePage* p = GameOf(c);
  if (c == p->m_Slomo) gConfig.SlomoEnabled = c->m_On;
  // Switching the hourly save on also sets ASEnable. Switching it off clears only the interval,
  // since the combat saves may still need ASEnable.
  if (c == p->m_EveryHour) {
    gConfig.ASInterval = c->m_On ? 1 : 0;
    if (c->m_On) gConfig.ASEnable = 1;
  }
  if (c == p->m_CombatStart) gConfig.ASOnCombat = c->m_On;
  if (c == p->m_CombatEnd) gConfig.ASOnCombatEnd = c->m_On;
}

// Marks the page as confirmed already on the press, because the release may delete the page and
// its destructor reads the flag.
void GameOkPress(Control* c) {
  Control::DefaultPress(c);
  GameOf(c)->m_Confirmed = true;
}

// OK is Apply then Close; when the custom difficulty was chosen for a new
// campaign, that campaign starts in place of Close. It starts from the release,
// after Apply, since the screen change deletes this page: a start from the press
// left the release (and Apply) to a page already gone.
void GameOkRelease(Control* c) {
  Control::DefaultRelease(c);
  OptionsGamePage* p = GameOf(c);
  ControllerLink& ctl = UiController();
  ctl.ClickWidget(p->m_Apply);
  // Close would clear this flag and open the main menu, so it is clicked only when no campaign is
  // waiting to start.
  if (!CustomDifficultyFromNewGame()) {
    ctl.ClickWidget(p->m_Close);
    return;
  }
  // Nothing of the page is touched from here on.
  SetGameType(GameKind::Campaign);
  ScreenManager::Open(ScreenId::CharSelect);
  ClearChosenCharacter();
  QuickStart();
}

}  // namespace

// ---- rules ----

int VolumeFromSliderPosition(float position) {
  const float t = std::clamp((position + 10000.0f) / 10000.0f, 0.0f, 1.0f);
  return int(std::lround(-10000.0 + 10000.0 * std::log(1.0 + 999.0 * double(t)) / std::log(1000.0)));
}

// The inverse of VolumeFromSliderPosition: -1002 gives 1000^0.8998 = 500.5, then 499.5 / 999 =
// 0.5, so about -5000. If one curve changes, the other must follow, or the sliders will jump when
// a page opens.
float SliderPositionForVolume(float volume) {
  const double v = std::clamp(double(volume), -10000.0, 0.0);
  return float(-10000.0 + 10000.0 * (std::pow(1000.0, (v + 10000.0) / 10000.0) - 1.0) / 999.0);
}

void MakeGammaRamp(int gamma, std::uint16_t out[256]) {
  const double g = double(std::clamp(gamma, 0, 255));
  const double exponent = (2.0 - g / 255.0) / 2.0;
  for (int i = 0; i < 256; ++i) {
    const double v = std::pow(double(i) / 256.0, exponent) * 65536.0;
    out[i] = std::uint16_t(std::clamp(v, 0.0, 65535.0));
  }
}

// Computes the red ramp and copies it to green and blue, so the tint stays neutral. The change
// flag is cleared even when there is no device to set the ramp on.
void ApplyGammaRamp() {
  g_gammaChanged = false;
  plat::d3d::D3DGAMMARAMP ramp{};
  MakeGammaRamp(gConfig.GammaValue, ramp.red);
  std::copy(std::begin(ramp.red), std::end(ramp.red), ramp.green);
  std::copy(std::begin(ramp.red), std::end(ramp.red), ramp.blue);
  if (gRender.device) gRender.device->SetGammaRamp(plat::d3d::D3DSGR_CALIBRATE, &ramp);
}

// Stays true until ApplyGammaRamp runs; asking does not clear it.
bool GammaChanged() { return g_gammaChanged; }

// Writes one key per event, followed by a word for each bit set, and closes with END. Each word
// has a space on both sides, so an event with cfPause and cfMoveCamera gets " Pause  MoveCamera ".
// An event without bits is still written, as a bare key. Entry 0 of the flags is not used.
void WriteAutoCameraText(TextWriter& w, const int flags[kCameraEvents + 1]) {
  static const std::pair<int, const char*> kWords[4] = {
      {cfPause, "Pause"}, {cfSelect, "Select"}, {cfDrawShortcut, "DrawShortcut"}, {cfMoveCamera, "MoveCamera"}};
  for (int e = 1; e <= kCameraEvents; ++e) {
    w.WriteKey(CameraEventName(e));
    for (const auto& [bit, word] : kWords)
      if (flags[e] & bit) {
        w.WriteChar(' ');
        for (const char* c = word; *c; ++c) w.WriteChar(*c);
        w.WriteChar(' ');
      }
  }
  w.WriteKey("END");
}

bool WriteAutoCameraFile(const char* path, const int flags[kCameraEvents + 1]) {
  TextWriter w(path, false);
  WriteAutoCameraText(w, flags);
  // The file is closed before Failed is asked, so errors that show only on closing count as well.
  const bool ok = w.Close() && !w.Failed();
  if (!ok) LogMessage(5, "%s could not be written", path);
  return ok;
}

// Copies the whole configuration and kCameraEvents + 1 flags, as the events are numbered from 1
// and entry 0 goes along.
void OptionsSnapshot::Take() {
  config = gConfig;
  std::copy(TheAutoCameraFlags(), TheAutoCameraFlags() + kCameraEvents + 1, cameraFlags);
}

void OptionsSnapshot::Restore() const {
  gConfig = config;
  std::copy(cameraFlags, cameraFlags + kCameraEvents + 1, TheAutoCameraFlags());
}

// ---- the page base ----

OptionsPage::OptionsPage(ScreenId screen, const char* back, float backX, float backY) : MenuScreenBase(screen) {
  m_ShowLogos = false;
  m_Cursor = UiRender().LoadBmpTexture("Menu\\Cursors\\CurMENUBullet.sqb", "HUD\\");
  m_CursorHotX = m_CursorHotY = 0;
  static const char* const kTabs[4] = {"Menu\\GameSet\\SystemBut", "Menu\\GameSet\\GameBut", "Menu\\GameSet\\EventsBut",
                                       "Menu\\GameSet\\ControlsBut"};
  static const float kTabX[4] = {50, 186.71875f, 323.4375f, 460.15625f};
  static const ScreenId kTabScreens[4] = {ScreenId::OptionsSystem, ScreenId::OptionsGame, ScreenId::OptionsEvents,
                                          ScreenId::OptionsControls};
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::string(kTabs[i]) + ".sqb", sel = std::string(kTabs[i]) + "_Sel.sqb";
    m_Tabs[i] = Add(kTabX[i], 41.40625f, n.c_str(), sel.c_str(), TabRelease);
    // The page's own tab stands pressed.
    if (kTabScreens[i] == screen) m_Tabs[i]->m_Normal = m_Tabs[i]->m_PressedPic, SetOn(m_Tabs[i], true);
  }
  m_Apply = Add(337, 503, "Menu\\Options\\ApplyBtn.sqb", "Menu\\Options\\ApplyBtn_Sel.sqb", ApplyRelease);
  m_Defaults = Add(422, 503, "Menu\\Options\\DefaultsBtn.sqb", "Menu\\Options\\DefaultsBtn_Sel.sqb", DefaultsRelease);
  m_Ok = Add(566, 513, "Menu\\Options\\OkBtn.sqb", "Menu\\Options\\OkBtn_Sel.sqb", OkRelease);
  m_Close = Add(653, 513, "Menu\\Options\\CloseBtn.sqb", "Menu\\Options\\CloseBtn_Sel.sqb", CloseRelease);
  // The Events and Controls pages have no description box, so m_Description stays null there and
  // its users test for that.
  if (screen != ScreenId::OptionsEvents && screen != ScreenId::OptionsControls) {
    m_DescriptionBox = MakeControl(534.375f, 96.09375f, nullptr, nullptr, nullptr);
    m_DescriptionBox->m_Width = int(189 * UiScaleX());
    m_DescriptionBox->m_Height = int(139 * UiScaleY());
    // The text list takes its size and place from the box, so the box must have its scaled width
    // and height by now.
    m_Description = std::make_unique<TextList>(m_DescriptionBox->m_Width, m_DescriptionBox->m_Height,
                                               m_DescriptionBox->m_X, m_DescriptionBox->m_Y, 2);
  }
  m_BackPicture = back;
  m_BackX = backX, m_BackY = backY;
}

// Defined here, where TextList is a complete type, as its unique_ptr needs in order to delete it.
OptionsPage::~OptionsPage() = default;

// Coordinates are page units. Sets m_Owner, on which every handler relies, and falls back to the
// default release when none is given.
Control* OptionsPage::Add(float x, float y, const char* normal, const char* selected, ControlCallback release,
                          bool toggle) {
  Control* c = AddBelow(MakeOwnedControl(x, y, normal, selected, nullptr));
  c->m_Owner = this;
  c->m_OnRelease = release ? release : Control::DefaultRelease;
  c->m_Toggle = toggle ? 1 : 0;
  return c;
}

// To be called once, after the page has added its controls: each AddBelow goes under what is
// already there, so the order here runs from the description box down to the background.
void OptionsPage::Finish() {
  // The page's pictures lie under its controls.
  if (m_DescriptionBox) AddBelow(m_DescriptionBox);
  if (!m_BackPicture.empty()) AddBelow(MakeOwnedControl(m_BackX, m_BackY, m_BackPicture.c_str(), nullptr, nullptr));
  AddBelow(MakeOwnedControl(39, 29, "Menu\\Options\\GlobalBack.sqb", nullptr, nullptr));
  CreateBackground();
  if (m_Title) m_Title->Hide();
}

bool OptionsPage::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  // 27 is Escape. It clicks the Close button rather than calling Close, so the key and the mouse
  // take the same path. Other keys are reported as not handled.
  if (key != 27) return false;
  UiController().ClickWidget(m_Close);
  return true;
}

// Shows the hint of the control under the cursor. The list is rebuilt only when the text differs
// from the last one; no control or no hint gives an empty text, which just clears it.
void OptionsPage::UpdateDescription() {
  if (!m_Description) return;
  ControllerLink& ctl = UiController();
  Control* c = HitTest(ctl.CursorX(), ctl.CursorY(), true, true);
  std::string text = c && c->m_Hint ? c->m_Hint->m_Text : std::string();
  if (text != m_DescriptionText) {
    m_DescriptionText = text;
    m_Description->Clear();
    if (!text.empty()) m_Description->AddLine(text.c_str(), 0xff000000u, 6, 0);
  }
}

void OptionsPage::Draw(float dt) {
  if (m_Hidden) return;
  MenuScreenBase::Draw(dt);
  UpdateDescription();
  if (m_Description) m_Description->Draw(dt);
}

// Centres the string in a field given in page units. At scale 1 a 65 pixel text in a field of 105
// starts 20 pixels in; a text wider than the field sticks out on both sides.
void OptionsPage::DrawCaption(int stringId, float x, float y, float width) {
  UiRenderer& r = UiRender();
  const char* text = GetLocalString(stringId);
  const int w = r.GetTextWidth(text, 6);
  r.DrawText2D(int(x * UiScaleX()) + (int(width * UiScaleX()) - w) / 2, int(y * UiScaleY()), text, 0xff000000u, 6);
}

// ---- System page ----

OptionsSystemPage::OptionsSystemPage() : OptionsPage(ScreenId::OptionsSystem, "Menu\\Options\\Back.sqb", 59, 87) {
  const float xs = UiScaleX(), ys = UiScaleY();
  static const float kSliderY[4] = {118, 151, 184, 248};
  // Sliders in order: effects, music, ambience, gamma. The handlers, SetControls and Draw all go
  // by this index.
  for (int i = 0; i < 4; ++i) {
    auto* s = &MakeBelow<Scroller>(int(229 * xs), int(kSliderY[i] * ys), "Menu\\Options\\TrackBar.sqb", nullptr);
    s->m_Thumb = s->m_GrabbedThumb = UiRender().LoadBmpTexture("Menu\\Options\\TrackBarPimpa.sqb", "HUD\\");
    s->m_Integer = 1;
    s->m_Owner = this;
    s->SetHint(GetLocalString(74 + i));
    m_Sliders[i] = s;
  }
  // Only effects and ambience play a sample on release; a change of the music volume goes to the
  // running stream from Draw.
  m_Sliders[0]->m_OnRelease = EffectsSliderRelease;
  m_Sliders[2]->m_OnRelease = AmbienceSliderRelease;
  static const char* const kShadows[4] = {"Off", "Low", "Medium", "Full"};
  static const char* const kSizes[4] = {"800", "1024", "1280", "1600"};
  static const float kColumns[4] = {229, 294, 360, 426};
  for (int i = 0; i < 4; ++i) {
    std::string n = std::string("Menu\\Options\\") + kShadows[i] + "Btn";
    m_Shadows[i] = Add(kColumns[i], 281, (n + ".sqb").c_str(), (n + "_Sel.sqb").c_str(), ShadowRelease);
    m_Shadows[i]->m_OnPress = ShadowPress;
    m_Shadows[i]->SetHint(GetLocalString(78 + i));
    n = std::string("Menu\\Options\\") + kSizes[i] + "Btn";
    m_Sizes[i] = Add(kColumns[i], 315, (n + ".sqb").c_str(), (n + "_Sel.sqb").c_str(), SizeRelease);
  }
  m_Highlights =
      Add(228, 349, "Menu\\Options\\Highlights.sqb", "Menu\\Options\\Highlights_Sel.sqb", SystemToggleRelease, true);
  m_Filtering =
      Add(316, 349, "Menu\\Options\\Filtering.sqb", "Menu\\Options\\Filtering_Sel.sqb", SystemToggleRelease, true);
  m_HiRes = Add(406, 349, "Menu\\Options\\QualText.sqb", "Menu\\Options\\QualText_Sel.sqb", SystemToggleRelease, true);
  m_Highlights->SetHint(GetLocalString(82));
  m_Filtering->SetHint(GetLocalString(83));
  m_HiRes->SetHint(GetLocalString(84));
  Finish();
  // Taken before the first Draw, which copies the sliders back into gConfig and can alter it by
  // itself: a disabled sound has its slider at the bottom, so its stored volume becomes -10000.
  // The snapshot still holds the real one for Close.
  if (g_takeSnapshot) {
    g_shared.Take();
    g_takeSnapshot = false;
  }
  SetControls();
}

void OptionsSystemPage::SetControls() {
  // A disabled sound is shown as a slider at the bottom, whatever volume is stored for it.
  const float volumes[3] = {gConfig.FXSoundEnable ? gConfig.FXSoundVolume : -10000.0f,
                            gConfig.MusicEnable ? float(gConfig.MusicVolume) : -10000.0f,
                            gConfig.AmbientSoundEnable ? gConfig.AmbientSoundVolume : -10000.0f};
  for (int i = 0; i < 3; ++i) {
    m_Sliders[i]->m_Min = -10000;
    m_Sliders[i]->m_Max = 0;
    // Rounded to whole positions. The curve is steep at the quiet end, where one step from -10000
    // to -9999 already moves the volume to -9862, so a very low stored volume may come back
    // slightly different.
    m_Sliders[i]->m_Pos = std::round(SliderPositionForVolume(volumes[i]));
  }
  m_Sliders[3]->m_Min = 0;
  m_Sliders[3]->m_Max = 255;
  m_Sliders[3]->m_Pos = float(std::clamp(gConfig.GammaValue, 0, 255));
  // The layout follows the range and position, so it is updated once all of them are set.
  for (Scroller* s : m_Sliders) s->UpdateLayout();
  static const int kWidths[4] = {800, 1024, 1280, 1600};
  for (int i = 0; i < 4; ++i) {
    SetOn(m_Shadows[i], gConfig.ShadowDetails == i);
    SetOn(m_Sizes[i], gConfig.ScreenSizeX == kWidths[i]);
  }
  SetOn(m_Highlights, gConfig.Highlights != 0);
  SetOn(m_Filtering, gConfig.Filtering != 0);
  SetOn(m_HiRes, gConfig.HiResTextures != 0);
}

void OptionsSystemPage::Draw(float dt) {
  if (m_Hidden) return;
  // The sliders act on the live options at once.
  const int fx = VolumeFromSliderPosition(m_Sliders[0]->m_Pos);
  // Compared as whole numbers, so a stored fraction alone does not count as a change.
  if (fx != int(gConfig.FXSoundVolume)) gConfig.FXSoundVolume = float(fx);
  const int music = VolumeFromSliderPosition(m_Sliders[1]->m_Pos);
  if (music != gConfig.MusicVolume) {
    gConfig.MusicVolume = music;
    // The player is told only when the value changes, not on every frame.
    if (gMusicStreamPlayer) gMusicStreamPlayer->SetVolume(music, false);
  }
  const int ambience = VolumeFromSliderPosition(m_Sliders[2]->m_Pos);
  if (ambience != int(gConfig.AmbientSoundVolume)) gConfig.AmbientSoundVolume = float(ambience);
  const int gamma = std::clamp(int(std::lround(m_Sliders[3]->m_Pos)), 0, 255);
  if (gamma != gConfig.GammaValue) {
    gConfig.GammaValue = gamma;
    g_gammaChanged = true;
  }
  OptionsPage::Draw(dt);
  UiRenderer& r = UiRender();
  const float xs = UiScaleX(), ys = UiScaleY();
  static const float kBoxY[4] = {116, 148, 183, 248};
  for (int i = 0; i < 4; ++i) {
    char value[16];
    // The number shown is the place on the track, not the volume: -5000 reads as 50 although the
    // volume is -1002. Gamma is shown as its raw 0..255.
    const int shown = i < 3 ? int(std::lround(m_Sliders[i]->m_Pos / 100.0f + 100.0f)) : gamma;
    std::snprintf(value, sizeof value, "%d", shown);
    const int w = r.GetTextWidth(value, 5), h = r.GetTextHeight(value, 5);
    r.DrawText2D(int(457 * xs) + (int(34 * xs) - w) / 2, int(kBoxY[i] * ys) + (int(25 * ys) - h) / 2, value,
                 0xff000000u, 5);
  }
  DrawCaption(215, 100, 96.5f, 105);
  DrawCaption(216, 100, 228.5f, 105);
}

void OptionsSystemPage::Apply() {
  // The enable switches are derived from the volumes: a slider at the very bottom means off. This
  // comes before Save so that the file gets both.
  gConfig.FXSoundEnable = gConfig.FXSoundVolume > -10000.0f;
  gConfig.AmbientSoundEnable = gConfig.AmbientSoundVolume > -10000.0f;
  gConfig.SetMusicEnabled(gConfig.MusicVolume > -10000);
  if (!gConfig.Save(kConfigFile)) LogMessage(5, "%s could not be written", kConfigFile);
  // A reference into the shared snapshot, so the comparison must be made before Take below
  // overwrites it. The height is enough to notice a new screen size, since the four heights
  // differ.
  const Config& before = g_shared.config;
  if (gConfig.ScreenSizeY != before.ScreenSizeY || gConfig.ShadowDetails != before.ShadowDetails ||
      gConfig.Highlights != before.Highlights)
    MessageBoxWindow::Show(GetLocalString(86), mbOk);
  // From here on Close goes back to the applied values.
  g_shared.Take();
  ApplySoundVolumes();
}

void OptionsSystemPage::Defaults() {
  const Config d;
  gConfig.ScreenSizeX = d.ScreenSizeX;
  gConfig.ScreenSizeY = d.ScreenSizeY;
  gConfig.FXSoundEnable = d.FXSoundEnable;
  gConfig.FXSoundVolume = d.FXSoundVolume;
  gConfig.ShadowDetails = d.ShadowDetails;
  gConfig.SetMusicEnabled(d.MusicEnable != 0);
  // Compared before the value is overwritten; afterwards the difference could no longer be seen.
  if (gConfig.GammaValue != d.GammaValue) g_gammaChanged = true;
  gConfig.GammaValue = d.GammaValue;
  gConfig.MusicVolume = d.MusicVolume;
  ApplySoundVolumes();
  // The sliders must follow the new values, or the next Draw would copy their old positions back
  // over the defaults.
  SetControls();
}

// The settings are restored before the volumes are applied, so what is heard goes back too. The
// flag makes the next System page take a new snapshot.
void OptionsSystemPage::Close() {
  g_shared.Restore();
  g_takeSnapshot = true;
  ApplySoundVolumes();
  ScreenManager::Open(ScreenId::MainMenu);
}

// ---- Events page ----

OptionsEventsPage::OptionsEventsPage() : OptionsPage(ScreenId::OptionsEvents, "Menu\\CAMERA\\Back.sqb", 59, 89) {
  static const float kRows[11] = {116, 149, 183, 216, 250, 283, 316, 350, 383, 416, 449};
  static const float kColumns[4] = {226, 295, 362, 429};
  static const char* const kNames[4] = {"Camera", "Select", "Pause", "ShortCut"};
  for (int r = 0; r < 11; ++r)
    for (int k = 0; k < 4; ++k) {
      const std::string base = std::string("Menu\\CAMERA\\") + kNames[k];
      Control* t =
          Add(kColumns[k], kRows[r], (base + "Off.sqb").c_str(), (base + "On.sqb").c_str(), CameraToggleRelease, true);
      t->m_HoverPic = nullptr;
      m_Toggles[r][k] = t;
    }
  // An area without a picture, used for its scaled position and size when the label table is built
  // below.
  Control* area = AddBelow(MakeOwnedControl(81, 116, nullptr, nullptr, nullptr));
  area->m_Width = int(413 * UiScaleX());
  area->m_Height = int(367 * UiScaleY());
  SyncToggles();
  Finish();
  TableColumn column;
  column.width = 140 * UiScaleX();
  column.font = 6;
  m_Labels = std::make_unique<TableList>(1, &column, area->m_Width, area->m_Height, area->m_X + int(5 * UiScaleX()),
                                         area->m_Y + int(10 * UiScaleY()));
  // Close to the spacing of the toggles, which lie 333 units apart over ten steps, so each label
  // stays beside its row.
  m_Labels->SetRowHeight(33.5f * UiScaleY());
  // Dark on the page's paper.
  m_Labels->m_StateNormal = 0xff141414u;
  for (int e = 1; e <= 11; ++e) {
    // Strings 31 to 41 name events 1 to 11, in the order of the toggle rows.
    const TableCell cell(GetLocalString(30 + e));
    m_Labels->AddRow(&cell, m_Labels->m_StateNormal);
  }
}

OptionsEventsPage::~OptionsEventsPage() = default;

// Sets the toggles from the live flags; needed after anything but a click has changed them, as in
// Defaults.
void OptionsEventsPage::SyncToggles() {
  static const int kBits[4] = {cfMoveCamera, cfSelect, cfPause, cfDrawShortcut};
  const int* flags = TheAutoCameraFlags();
  for (int r = 0; r < 11; ++r)
    for (int k = 0; k < 4; ++k) SetOn(m_Toggles[r][k], (flags[r + 1] & kBits[k]) != 0);
}

void OptionsEventsPage::Draw(float dt) {
  if (m_Hidden) return;
  OptionsPage::Draw(dt);
  DrawCaption(49, 59 + 42, 89 + 7, 102);
  if (m_Labels) m_Labels->Draw(dt);
}

void OptionsEventsPage::Apply() {
  // A failed write is logged by the function itself, and the snapshot is renewed all the same.
  WriteAutoCameraFile("AutoCamera.cfg", TheAutoCameraFlags());
  g_shared.Take();
}

void OptionsEventsPage::Defaults() {
  // Changes only the flags in memory; the player's own file is not written until Apply.
  TheAutoCamera().Load("autocamera.def");
  SyncToggles();
}

void OptionsEventsPage::Close() {
  g_shared.Restore();
  g_takeSnapshot = true;
  ScreenManager::Open(ScreenId::MainMenu);
}

// ---- Game page ----

OptionsGamePage::OptionsGamePage() : OptionsPage(ScreenId::OptionsGame, "Menu\\GameSet\\Back.sqb", 59, 87) {
  static const char* const kLevels[4] = {"Easy", "Medium", "Hard", "Custom"};
  static const float kLevelY[4] = {116.40625f, 150, 182.8125f, 216.40625f};
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::string("Menu\\GameSet\\") + kLevels[i];
    m_Levels[i] = Add(81.25f, kLevelY[i], (n + ".sqb").c_str(), (n + "_Sel.sqb").c_str(), LevelRelease);
  }
  m_Slomo = Add(80.46875f, 374.21875f, "Menu\\Options\\Slomo.sqb", "Menu\\Options\\SlomoPressed.sqb", GameToggleRelease,
                true);
  m_Slomo->m_HoverPic = nullptr;
  m_Slomo->SetHint(GetLocalString(703));
  m_EveryHour = Add(228.90625f, 432.8125f, "Menu\\GameSet\\EveryHour.sqb", "Menu\\GameSet\\EveryHour_Sel.sqb",
                    GameToggleRelease, true);
  m_CombatStart = Add(317.1875f, 432.8125f, "Menu\\GameSet\\CombatStart.sqb", "Menu\\GameSet\\CombatStart_Sel.sqb",
                      GameToggleRelease, true);
  m_CombatEnd = Add(406.25f, 432.8125f, "Menu\\GameSet\\CombatEnd.sqb", "Menu\\GameSet\\CombatEnd_Sel.sqb",
                    GameToggleRelease, true);
  m_EveryHour->SetHint(GetLocalString(212));
  m_CombatStart->SetHint(GetLocalString(213));
  m_CombatEnd->SetHint(GetLocalString(214));
  m_RuleArea = AddBelow(MakeOwnedControl(228.90625f, 116.40625f, nullptr, nullptr, nullptr));
  m_RuleArea->m_Width = int(264.0625f * UiScaleX());
  m_RuleArea->m_Height = int(279.6875f * UiScaleY());
  m_RuleArea->m_Owner = this;
  m_RuleArea->m_OnPress = RulePress;
  AddBelow(MakeOwnedControl(81.25f, 432.8125f, "Menu\\GameSet\\AutoSave.sqb", nullptr, nullptr));
  AddBelow(MakeOwnedControl(70.3125f, 358.59375f, "Menu\\Options\\SlomoBack.sqb", nullptr, nullptr));
  m_Ok->m_OnPress = GameOkPress;
  m_Ok->m_OnRelease = GameOkRelease;
  Finish();
  // This page's own point of return for Close, renewed by Apply. The difficulty is not part of it
  // and is kept in m_LevelAtOpen.
  m_Snapshot = gConfig;
  m_LevelAtOpen = GameComplexity;
  SetButtons();
}

// A press of OK makes the difficulty final and saves it, with the custom rules if they are in use.
// Without it the level found on opening is put back, except during a game, when the handlers have
// refused changes anyway.
OptionsGamePage::~OptionsGamePage() {
  if (m_Confirmed) {
    SaveGameComplexity(GameComplexity);
    if (GameComplexity == gcCustom) SaveCustomComplexity();
  } else if (!MenuNeighbours().IsGameInProgress()) {
    SetGameComplexity(m_LevelAtOpen);
  }
}

void OptionsGamePage::SetButtons() {
  for (int i = 0; i < 4; ++i) SetOn(m_Levels[i], GameComplexity == i);
  SetOn(m_Slomo, gConfig.SlomoEnabled != 0);
  SetOn(m_EveryHour, gConfig.ASInterval != 0);
  SetOn(m_CombatStart, gConfig.ASOnCombat != 0);
  SetOn(m_CombatEnd, gConfig.ASOnCombatEnd != 0);
}

// Row of the rule under a screen point, or -1 outside the area and in the gaps. At scale 1, a
// point 30 pixels below the top is in row 1, as 30 / 25.78 is 1 and 30 is above that row's end at
// 47.6; 24 pixels is past row 0's end at 21.9 and gives -1.
int OptionsGamePage::RuleAt(int x, int y) const {
  const Control* a = m_RuleArea;
  if (x < a->m_X || x >= a->m_X + a->m_Width || y < a->m_Y || y >= a->m_Y + a->m_Height) return -1;
  const float below = float(y - a->m_Y) / UiScaleY();
  const int row = int(below / kRuleStep);
  if (row < 0 || row >= kComplexityFlagCount || below > float(row) * kRuleStep + kRuleHeight) return -1;
  return row;
}

// Rules are plain drawn text without hints, so their descriptions, strings 61 onwards, are looked
// up by row. Off the rules the base version takes over. Both share m_DescriptionText, so moving
// from a rule to a control refreshes the text properly.
void OptionsGamePage::UpdateDescription() {
  ControllerLink& ctl = UiController();
  const int rule = RuleAt(ctl.CursorX(), ctl.CursorY());
  if (rule < 0 || !m_Description) return OptionsPage::UpdateDescription();
  const std::string text = GetLocalString(61 + rule);
  if (text != m_DescriptionText) {
    m_DescriptionText = text;
    m_Description->Clear();
    m_Description->AddLine(text.c_str(), 0xff000000u, 6, 0);
  }
}

void OptionsGamePage::Draw(float dt) {
  if (m_Hidden) return;
  OptionsPage::Draw(dt);
  UiRenderer& r = UiRender();
  const float xs = UiScaleX(), ys = UiScaleY();
  for (int i = 0; i < kComplexityFlagCount; ++i) {
    const char* name = GetLocalString(50 + i);
    const int h = r.GetTextHeight(name, 5);
    // The text height is subtracted, so 135 is the bottom edge of the first name: 18.6 units below
    // the top of the rule area and inside row 0 as RuleAt sees it. The off rules are drawn in a
    // paler colour.
    r.DrawText2D(int(239 * xs), int((135 + float(i) * kRuleStep) * ys) - h, name,
                 ComplexityFlags[i] ? 0xff000000u : kRuleOffColour, 5);
  }
  DrawCaption(72, 100, 96.5f, 105);
  DrawCaption(73, 100, 412, 105);
  const char* slomo = "Slomo";
  r.DrawText2D(m_Slomo->m_X + (m_Slomo->m_Width - r.GetTextWidth(slomo, 5)) / 2,
               m_Slomo->m_Y + (m_Slomo->m_Height - r.GetTextHeight(slomo, 5)) / 2, slomo, 0xff000000u, 5);
}

void OptionsGamePage::Apply() {
  // Saves around combat need the general switch as well; it is set before Save so that the file
  // has it.
  if (gConfig.ASOnCombat || gConfig.ASOnCombatEnd) gConfig.ASEnable = 1;
  if (!gConfig.Save(kConfigFile)) LogMessage(5, "%s could not be written", kConfigFile);
  SaveGameComplexity(GameComplexity);
  if (GameComplexity == gcCustom) SaveCustomComplexity();
  m_Snapshot = gConfig;
}

// Resets the difficulty only; the slow motion and autosave buttons keep their state. Refused
// during a game, like any change of level.
void OptionsGamePage::Defaults() {
  if (MenuNeighbours().IsGameInProgress()) return;
  SetGameComplexity(gcMedium);
  SetButtons();
}

void OptionsGamePage::Close() {
  gConfig = m_Snapshot;
  // A campaign chosen with the custom difficulty starts only from this page's OK.
  CustomDifficultyFromNewGame() = false;
  ScreenManager::Open(ScreenId::MainMenu);
}

// ---- Controls page ----

OptionsControlsPage::OptionsControlsPage()
    : OptionsPage(ScreenId::OptionsControls, "Menu\\Controls\\LocalBack.sqb", 67.1875f, 92.1875f) {
  auto list = std::make_unique<KeyBindList>(82, 88, "Menu\\Controls\\top.sqb", "Menu\\Controls\\but.sqb",
                                            "Menu\\Controls\\cback.sqb", "Menu\\Controls\\line1.sqb",
                                            "Menu\\Controls\\line2.sqb", "Menu\\Controls\\line3.sqb",
                                            "Menu\\Controls\\line4.sqb");
  // Plain pointers for later use, taken before ownership is moved to the window by AddBelow.
  m_List = list.get();
  m_List->m_Owner = this;
  auto scroller =
      std::make_unique<Scroller>(int(478 * UiScaleX()), int(116 * UiScaleY()), "Menu\\Controls\\tbarback.sqb", nullptr);
  m_Scroller = scroller.get();
  m_Scroller->m_Vertical = 1;
  m_Scroller->m_Thumb = m_Scroller->m_GrabbedThumb = UiRender().LoadBmpTexture("Menu\\Controls\\pimpa.sqb", "HUD\\");
  m_Scroller->m_Min = 0;
  m_Scroller->m_Max = m_Scroller->m_Pos = 100;
  AddBelow(std::move(scroller));
  AddBelow(std::move(list));
  Finish();
  m_List->Build();
  m_List->AttachScroller(m_Scroller);
}

// The list sees the key first; if it takes Escape, the page does not close on it.
bool OptionsControlsPage::OnKey(InputCode code) {
  if (m_List && m_List->OnKey(code)) return true;
  return OptionsPage::OnKey(code);
}

// Drops the selected binding, then moves the scroller 20 per unit of delta within its range. From
// the starting 100, a delta of -1 gives 80, while +1 stays at 100.
void OptionsControlsPage::OnWheel(float delta) {
  if (m_List) m_List->m_Selected = -1;
  if (!m_Scroller) return;
  m_Scroller->m_Pos = std::clamp(m_Scroller->m_Pos + 20.0f * delta, m_Scroller->m_Min, m_Scroller->m_Max);
}

void OptionsControlsPage::Draw(float dt) {
  if (m_Hidden) return;
  OptionsPage::Draw(dt);
  DrawCaption(48, 100, 96.5f, 105);
}

void OptionsControlsPage::Apply() {
  if (m_List) m_List->Save();
}

void OptionsControlsPage::Defaults() {
  if (m_List) m_List->Defaults();
}

void OptionsControlsPage::Close() { ScreenManager::Open(ScreenId::MainMenu); }

// These functions hand a new page to the caller, who owns it.
std::unique_ptr<Window> CreateOptionsSystemPage() { return std::make_unique<OptionsSystemPage>(); }
std::unique_ptr<Window> CreateOptionsEventsPage() { return std::make_unique<OptionsEventsPage>(); }
std::unique_ptr<Window> CreateOptionsGamePage() { return std::make_unique<OptionsGamePage>(); }
std::unique_ptr<Window> CreateOptionsControlsPage() { return std::make_unique<OptionsControlsPage>(); }
