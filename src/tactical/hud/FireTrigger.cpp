/*
 * Works out which pairs of aim kind and fire kind the actor may use with the item in hands, and
 * lets the player choose one. UpdateFireTrigger is the hub: it fills the table rows, the panel
 * height and the indicators, and can replace a pair that is not allowed. OpenFireTrigger places
 * the frame from that height and has Layout build the sprites and slider, so the update must come
 * first. Clicks and keys write the pair into the actor's m_Aim and run the update again. The burst
 * length lives on the actor too, and the slider writes it back as it draws.
 */
#include "tactical/hud/FireTrigger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "core/Colour.h"
#include "core/LocalStrings.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "tactical/controller/Controller.h"
#include "tactical/hud/HudPictures.h"
#include "tactical/hud/MainHud.h"
#include "tactical/hud/ViewAreaOverlay.h"
#include "ui/ControllerLink.h"
#include "ui/ScreenManager.h"
#include "ui/TableList.h"
#include "ui/UiRender.h"

namespace {

Texture* Framed(const char* name) { return UiRender().LoadBmpTexture(name, "HUD\\FireTrigger\\"); }

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
int RoundHalfUp(float v) { return int(std::floor(v + 0.5f)); }

Item* InHands(const ZMonster& a) { return a.BodyInfo.GetItemInHands(); }

const WeaponInfo* WeaponOf(const Item* item) { return item ? item->WeaponInfoOf() : nullptr; }

// The class test is a range, so it relies on the firearm classes being numbered without a gap from
// wcPistol to wcMachinegun. A null item or one without weapon data is no firearm.
bool IsFirearm(const Item* item) {
  const WeaponInfo* w = WeaponOf(item);
  return w && w->Class >= wcPistol && w->Class <= wcMachinegun;
}

// The bayonet is tested before the null check because it needs no rounds. The single to automatic
// kinds count the weapon's own rounds, while the grenade and launcher kinds count those in the
// add-on, so an empty rifle can still have a launcher ready.
bool HasRounds(const Item* item, int fireKind) {
  if (fireKind == fkBayonet) return true;
  if (!item) return false;
  if (fireKind >= fkSingle && fireKind <= fkAutomatic) return item->GetRounds() > 0;
  if (fireKind == fkRifleGrenade || fireKind == fkLauncher) {
    const Item* addon = item->FindAddon(apILauncher);
    return addon && addon->GetRounds() > 0;
  }
  return false;
}

// The table column holding the weapon's attachment.
int AttachmentColumn(const Item* item) {
  const WeaponInfo* w = WeaponOf(item);
  if (!w) return fkNever;
  // The order decides when several apply: a launcher wins over another add-on in the apILauncher
  // slot, and both win over a bayonet, since the table has one column for attachments.
  if (LauncherFiresGrenade(item) || w->Class == wcLauncher) return fkLauncher;
  if (const Item* a = item->FindAddon(apILauncher); a && a->AddonInfoOf() && !a->AddonInfoOf()->IsLauncher)
    return fkRifleGrenade;
  if (item->FindAddon(apBayonet)) return fkBayonet;
  return fkNever;
}

// The panel keeps its rows by the aiming type's number.
WeaponAim RowAim(int aim) { return WeaponAimOr(aim, WeaponAim::None); }

bool Allowed(ZMonster& a, int aim, int fire) { return CanUseAimKind(a, RowAim(aim), fire); }

const char* AimPicture(int aim) {
  // Aim kinds start at 1, so slot 0 is a null filler that keeps the index equal to the aim number.
  static const char* const kNames[] = {nullptr,
                                       "bmp\\HUD\\Main\\FTSnap.sqb",
                                       "bmp\\HUD\\Main\\FTRough.sqb",
                                       "bmp\\HUD\\Main\\FTAimed.sqb",
                                       "bmp\\HUD\\Main\\FTOptic.sqb",
                                       "bmp\\HUD\\Main\\FTLauncher.sqb"};
  return aim >= 1 && aim <= 5 ? kNames[aim] : nullptr;
}

const char* FirePicture(int fire) {
  static const char* const kNames[] = {
      "bmp\\HUD\\Main\\FTSingle.sqb",
      "bmp\\HUD\\Main\\FTDouble.sqb",
      "bmp\\HUD\\Main\\FTShortAuto.sqb",
      "bmp\\HUD\\Main\\FTAuto.sqb",
      "bmp\\HUD\\FireTrigger\\FT_RUN_shotgun.sqb",
      "bmp\\HUD\\FireTrigger\\FT_RUN_launcher.sqb",
      "bmp\\HUD\\FireTrigger\\FT_RUN_bayonet.sqb",
  };
  return fire >= 0 && fire <= 6 ? kNames[fire] : nullptr;
}

const char* ActionPicture(int kind) {
  switch (kind) {
    case hakThrow:
    case hakPlace:
      return "bmp\\HUD\\FireTrigger\\FT_RUN_throw.sqb";
    case hakLaunch:
      return "bmp\\HUD\\FireTrigger\\FT_RUN_RPG.sqb";
    case hakHandToHand:
      return "bmp\\HUD\\FireTrigger\\FT_RUN_H2H.sqb";
    default:
      return nullptr;
  }
}

// Aim kinds 1 to 4 map to strings 157 to 160, right after the fire kinds 0 to 6 at 149 to 155.
// Other values give -1.
int AimString(int aim) { return aim >= 1 && aim <= 4 ? 156 + aim : -1; }
int FireString(int fire) { return fire >= 0 && fire <= 6 ? 149 + fire : -1; }

// Reuses the two indicator widgets that UpdateFireTrigger fills for a firearm: the action picture
// goes on hwFTSingle and hwFTSnap is blanked. It does nothing for hakFirearm or while another
// screen is open.
void ShowActionKind(int kind) {
  MainHud* h = MainHud::Instance();
  if (!h || kind == hakFirearm || ScreenManager::OpenScreen() != ScreenId::MainHud) return;
  Control* single = h->Widget(MainHud::hwFTSingle);
  single->SetPicture(ActionPicture(kind) ? HudPicture(ActionPicture(kind)) : nullptr);
  h->Widget(MainHud::hwFTSnap)->m_Normal = nullptr;
  single->m_Hidden = 0;
  // Indexed by action kind, and the string numbers are not in the same order: hakThrow (0) takes
  // 163 and hakPlace (1) takes 162.
  static const int kHints[] = {163, 162, 164, 165};
  const int hint = kind >= 0 && kind <= 3 ? kHints[kind] : 166;
  h->SetControlHint(h->Widget(MainHud::hwActionButton), GetLocalString(hint, ""));
}

}  // namespace

int FireTriggerSpread(int n, int roundsLoaded, int experience) {
  // A burst that uses up all the loaded rounds has no spread.
  if (n >= roundsLoaded) return 0;
  // The spread grows with the burst and shrinks with experience. For n = 10 and experience 50 the
  // factor is 0.2 - 0.095 = 0.105, so 1.05 + 1 is cut to 2. Above an experience of about 105 the
  // factor turns negative, and the max keeps a long burst from giving a negative spread.
  return std::max(0, int((0.2f - 0.0019f * float(experience)) * float(n) + 1));
}

int BurstLength(const ZMonster& a) { return a.m_Aim.m_BurstRecord.MyFTBurstLen; }

void SetBurstLength(ZMonster& a, int n) { a.m_Aim.m_BurstRecord.MyFTBurstLen = n; }

int ActionKindOf(const ZMonster& a) {
  const Item* item = InHands(a);
  const WeaponInfo* w = WeaponOf(item);
  // Hand to hand is what remains when no test below matches, which covers empty hands and a
  // non-firearm weapon without rounds.
  int kind = hakHandToHand;
  // The tests run from special to general: a wave launcher is taken before the firearm test, and
  // the last branch takes other weapons that have rounds. A non-null w implies a non-null item,
  // because WeaponOf returns null for a null item.
  if (item && LauncherFiresWave(item))
    kind = hakLaunch;
  else if (IsFirearm(item))
    kind = hakFirearm;
  else if (item && item->Family() == ifMine)
    kind = hakPlace;
  else if (w && w->Class == wcGrenade)
    kind = hakThrow;
  else if (w && item->GetRounds() > 0)
    kind = hakLaunch;
  return kind;
}

// Apart from answering, this changes the HUD for a non-firearm: the shared indicators and the
// action button's hint then show this actor's kind, whoever is selected.
bool RefreshActionKind(ZMonster& a) {
  // The kind follows from the item in hands, so it is worked out when asked.
  const int kind = ActionKindOf(a);
  if (kind == hakFirearm) return true;
  ShowActionKind(kind);
  return false;
}

Texture* FireTriggerCellPicture(ZMonster& a, int aim, int fire) {
  static const char* const kRows[] = {"Snap", "Rough", "Aim", "Launcher"};
  // The launcher kind has its own row of pictures whatever the aim. Otherwise aims 1 and 2 have a
  // row each and 3 and 4 share "Aim"; another aim yields no picture.
  int row = fire == fkLauncher ? 3 : aim == 1 ? 0 : aim == 2 ? 1 : (aim == 3 || aim == 4) ? 2 : -1;
  if (row < 0) return nullptr;
  // Two flags form the index: 1 for rounds present and 2 for the actor's current pair. A loaded,
  // chosen pair of aim 1 gives 3, hence "SnapS.sqb"; the same pair without rounds gives 2, hence
  // "SnapS_O.sqb".
  const int state = (HasRounds(InHands(a), fire) ? 1 : 0) +
                    (aim == int(a.m_Aim.CursorAimingType) && fire == a.m_Aim.CursorBurstType ? 2 : 0);
  static const char* const kStates[] = {"", "Hl", "S_O", "S"};
  char name[64];
  std::snprintf(name, sizeof name, "bmp\\HUD\\FireTrigger\\%s%s.sqb", kRows[row], kStates[state]);
  return HudPicture(name);
}

// ---- the burst slider ----

BurstSlider::BurstSlider(int x, int y)
    : Scroller(x, y, "FireTrigger\\FT_TBarBack.sqb", "FireTrigger\\FT_TBarBack.sqb") {
  const float sx = UiScaleX(), sy = UiScaleY();
  m_Thumb = m_GrabbedThumb = Framed("FT_TBar.sqb");
  m_Width = RoundHalfUp(128.125f * sx);
  m_Height = RoundHalfUp(13.28125f * sy);
  m_Integer = 1;
  // Placeholder range until FireTriggerPanel::Layout sets it from the weapon's rounds.
  m_Min = 1;
  m_Max = 1;
  m_Pos = 3;
  m_FillLeft = Framed("FT_RangeFill_l.sqb");
  m_FillRight = Framed("FT_RangeFill_r.sqb");
  m_CapLeft = Framed("FT_RangeLB.sqb");
  m_CapRight = Framed("FT_RangeRB.sqb");
  SetHint(GetLocalString(900, ""));
  m_OnPress = Scroller::Grab;
  // The scroller finishes its own release first, so the length stored on the actor is the final
  // position.
  m_OnRelease = [](Control* c) {
    Scroller::Release(c);
    if (ZMonster* a = MainSelected()) SetBurstLength(*a, int(static_cast<BurstSlider*>(c)->m_Pos));
  };
  UpdateLayout();
}

float BurstSlider::BandWidth() const {
  ZMonster* a = MainSelected();
  // With no rounds m_Max is 0, and the division below must not run.
  if (!a || m_Max <= 0.001f) return 0;
  const int s = FireTriggerSpread(int(m_Pos), int(m_Max), a->SkillInfo.Get(skExperience));
  // Scales the spread from rounds to pixels over the distance the thumb can travel. With a spread
  // of 2, 30 rounds and 90 pixels of travel, the band is 6 pixels wide on each side.
  return float(s) * float(m_Width - PictureWidth(m_Thumb)) / float(int(m_Max));
}

void BurstSlider::Draw(float dt) {
  if (m_Hidden) return;
  Scroller::Draw(dt);
  // The position is clamped before the thumb's origin, the bands, the printed number and the
  // stored burst length are taken from it.
  ClampPosition();
  UiRenderer& r = UiRender();
  float tx = 0, ty = 0;
  ThumbOrigin(&tx, &ty);
  const float w = std::round(BandWidth());
  const float bandH = float(RoundHalfUp(13.28125f * UiScaleY()));
  // Draws one side's band: a left one ends at from and a right one starts there, and the cap goes
  // on the end away from the thumb. A width of zero or less draws nothing, cap included.
  auto band = [&](Texture* fill, Texture* cap, float from, float width, bool left) {
    if (!fill || width <= 0) return;
    SpriteRect rect{0, width, 0, bandH};
    const float x = left ? from - width : from;
    r.DrawSpriteRect(fill, rect, x, float(m_Y));
    if (cap) r.DrawSprite(cap, left ? x - PictureWidth(cap) : x + width, float(m_Y));
  };
  const float capL = m_CapLeft ? PictureWidth(m_CapLeft) : 0, capR = m_CapRight ? PictureWidth(m_CapRight) : 0;
  const float thumbW = PictureWidth(m_Thumb);
  // The band is cut so that its cap still fits inside the slider. With m_X = 100, a cap of 4 and
  // the thumb at 110, a band of 10 is cut to 6, covers 104 to 110, and its cap starts at 100.
  if (tx > float(m_X) + capL) band(m_FillLeft, m_CapLeft, tx, std::min(tx - (float(m_X) + capL), w), true);
  const float right = tx + thumbW, limit = float(m_X + m_Width) - capR;
  if (right < limit) band(m_FillRight, m_CapRight, right, std::min(limit - right, w), false);
  char text[80];
  std::snprintf(text, sizeof text, "%i", int(m_Pos));
  r.DrawText2D(int(tx) + 3, m_Y + 1, text, kArgbWhite, 2);
  // Written on each draw, so the actor's burst length follows the thumb while it is still being
  // dragged.
  if (MainHud::Instance())
    if (ZMonster* a = MainSelected()) SetBurstLength(*a, int(m_Pos));
}

// ---- the panel ----

FireTriggerPanel::FireTriggerPanel(Control* back) : m_Back(back) {
  const float sx = UiScaleX(), sy = UiScaleY();
  m_RowHeight = 25.78125f * sy;
  m_BandHeight = 14.0625f * sy;
  m_MarginLeft = 7.03125f * sx;
  m_SliderInset = 20.3125f * sy;
  m_Bottom = 535.9375f * sy;
  m_Slider = &back->Add<BurstSlider>(0, 0);
  m_Slider->m_OffsetX = int(7.03125f * sx);
  m_Slider->m_OffsetY = int(float(back->m_Height) - m_SliderInset);
  // The frame's picture is dropped because its height varies with the rows; the sprites collected
  // by Layout form its background instead.
  back->m_Normal = nullptr;
}

// Needs m_Height, m_Columns and m_Available from UpdateFireTrigger and the frame's position from
// OpenFireTrigger, since sprites and table are placed in screen coordinates.
bool FireTriggerPanel::Layout(MainHud& hud, TableList& table) {
  ZMonster* a = MainSelected();
  if (!a) return false;
  const float sx = UiScaleX(), sy = UiScaleY();
  Control* back = m_Back;
  table.m_X = RoundHalfUp(float(back->m_X) + 32.8125f * sx);
  table.m_Y = RoundHalfUp(float(back->m_Y) + 17.1875f * sy) - 5;
  Item* item = InHands(*a);
  const bool burst = IsFirearm(item) && WeaponOf(item)->Burst;
  if (burst) {
    const int capacity = std::max(1, item->GetCapacity());
    // The actor's length is held to the magazine's capacity, whereas the slider's range below ends
    // at the rounds loaded. With 12 of 30 rounds left, a length of 20 passes this line unchanged.
    // The max above keeps the clamp's bounds in order when the capacity is 0.
    SetBurstLength(*a, std::clamp(BurstLength(*a), 1, capacity));
    m_Slider->m_Max = float(item->GetRounds());
    // With no rounds the minimum drops to 0 along with the maximum, so that the range is not
    // inverted.
    m_Slider->m_Min = m_Slider->m_Max < 1 ? m_Slider->m_Max : 1.0f;
    m_Slider->m_Pos = float(BurstLength(*a));
    m_Slider->m_Hidden = item->GetRounds() < 1;
  } else {
    m_Slider->m_Hidden = 1;
  }
  m_Slider->m_Disabled = 0;
  m_Slider->m_OffsetY = int(m_Height - m_SliderInset);
  m_Slider->UpdateLayout();

  m_Sprites.clear();
  // Without a firearm there is no table to frame, so the panel closes itself and asks for the
  // saved controller mode to be restored.
  if (!IsFirearm(item)) {
    hud.CloseFireTrigger(true);
    return false;
  }
  const float x = float(back->m_X);
  // The frame is stacked from the bottom up: y moves up by each strip's height before that strip
  // is added.
  float y = float(back->m_Y) + m_Height - 7.03125f * sy;
  // Pictures that are null are skipped, and the list stops growing at kMaxSprites.
  auto add = [&](Texture* t, float px, float py) {
    if (t && m_Sprites.size() < kMaxSprites) m_Sprites.push_back({t, px, py});
  };
  add(Framed("ft_bottom.sqb"), x, float(RoundHalfUp(y)));
  if (!m_Slider->m_Hidden) {
    y -= 13.28125f * sy;
    add(Framed("FT_TBarLine.sqb"), x, float(int(y)));
  }
  // Runs from 4 down to 1 because the stack goes upwards, which puts aim 1 at the top, the order
  // in which UpdateFireTrigger adds the table rows. Aims without a row take no space.
  for (int aim = 4; aim >= 1; --aim) {
    if (!m_Available[aim]) continue;
    y -= 25.78125f * sy;
    char name[32];
    std::snprintf(name, sizeof name, "FT_L%d.sqb", aim);
    add(Framed(name), x, float(int(y)));
  }
  y -= 10.15625f * sy;
  add(Framed("FT_BurstSel.sqb"), x, float(RoundHalfUp(y)));
  static const char* const kAttachments[] = {"FTA_ShotGun.sqb", "FTA_GrCup.sqb", "FTA_Bayonet.sqb"};
  // The picture is chosen by the distance from fkRifleGrenade, so kAttachments must stay in the
  // order of those fire kinds.
  if (m_Columns[3] >= fkRifleGrenade && m_Columns[3] <= fkBayonet)
    add(Framed(kAttachments[m_Columns[3] - fkRifleGrenade]), x + float(RoundHalfUp(110.15625f * sx)),
        float(RoundHalfUp(y + 1)));
  y -= 6.25f * sy;
  add(Framed("ft_top.sqb"), x, float(RoundHalfUp(y)));
  return true;
}

void FireTriggerPanel::DrawSprites() const {
  for (const Sprite& s : m_Sprites) UiRender().DrawSprite(s.picture, s.x, s.y);
}

// ---- MainHud's fire-trigger operations ----

void MainHud::MakeFireTrigger() {
  const float sx = UiScaleX(), sy = UiScaleY();
  Control* back = m_W[hwFireTriggerBack];
  // One column for each entry of FireTriggerPanel::m_Columns; the two must keep the same count.
  TableColumn columns[4];
  for (TableColumn& c : columns) {
    c.kind = 1;
    c.width = float(RoundHalfUp(25.78125f * sx));
  }
  m_FireTable = std::make_unique<TableList>(4, columns, back, int(30 * sx), int(17 * sy));
  m_FireTable->SetRowHeight(float(RoundHalfUp(25.78125f * sy)));
  m_FirePanel = std::make_unique<FireTriggerPanel>(back);
  back->m_Hidden = 1;
  // Sprites and table are drawn by hand after the frame control, as neither is a child of it.
  back->m_AfterDraw = [](Control*, float) {
    if (MainHud* h = MainHud::Instance()) h->DrawFireTrigger();
  };
  back->m_OnPress = [](Control* c) {
    if (!c->m_Greyed) Control::DefaultPress(c);
  };
  back->m_OnRelease = [](Control* c) {
    Control::DefaultRelease(c);
    ControllerLink& ctl = UiController();
    hud::ClickFireTable(ctl.CursorX(), ctl.CursorY());
  };
  m_W[hwFireTriggerBtn]->m_OnRelease = [](Control* c) {
    Control::DefaultRelease(c);
    MainHud* h = MainHud::Instance();
    if (!h || c->m_Greyed || c->m_Disabled) return;
    // An on button opens through ToggleFireTrigger, where the button being on also selects the
    // home position in OpenFireTrigger. An off button closes the panel and leaves the controller's
    // mode alone.
    if (c->m_On)
      h->ToggleFireTrigger();
    else
      h->CloseFireTrigger(false);
  };
  m_W[hwActionButton]->m_OnRelease = [](Control* c) {
    Control::DefaultRelease(c);
    ZMonster* a = MainSelected();
    if (!a || ScreenManager::OpenScreen() != ScreenId::MainHud) return;
    const int kind = ActionKindOf(*a);
    if (kind == hakThrow) {
      UiController().SetMode(kModeThrow, nullptr, false);
    } else if (kind == hakLaunch) {
      // The aim kind is set before the mode changes. UpdateFireTrigger replaces this value once a
      // firearm is in hands, because Launcher has no row in the table.
      a->m_Aim.CursorAimingType = WeaponAim::Launcher;
      UiController().SetMode(kModeLaunch, nullptr, false);
    } else {
      UiController().SetMode(kModeAim, nullptr, false);
    }
  };
  if (ZMonster* a = MainSelected()) UpdateFireTrigger(a, true);
}

bool MainHud::IsFireTriggerOpen() const { return !m_W[hwFireTriggerBack]->m_Hidden; }

// Rebuilds the panel's contents for the actor. With checkRules false each existing column is
// offered, and the actor's pair, the selected row and the indicators stay untouched. Returns
// false, changing nothing, for a null actor or one not on the local side.
bool MainHud::UpdateFireTrigger(ZMonster* a, bool checkRules) {
  if (!a || !a->IsOnLocalSide()) return false;
  FireTriggerPanel& p = *m_FirePanel;
  TableList& table = *m_FireTable;
  const float sy = UiScaleY();
  std::fill(std::begin(p.m_Available), std::end(p.m_Available), false);
  p.m_RowAim.clear();
  table.Clear();
  // The height of the fixed strips that Layout stacks: bottom 7.03125, burst selector 10.15625 and
  // top 6.25. Three rows of 25.78125 and the slider's 14.0625 would bring it to 114.84375 before
  // scaling.
  p.m_Height = 23.4375f * sy;
  Item* item = InHands(*a);
  p.m_Columns[3] = AttachmentColumn(item);
  if (RefreshActionKind(*a)) {
    // The fallback is the last aim kind with an allowed cell and the first allowed fire kind met.
    // If aims 1 to 3 allow kinds 0 and 1, it is aim 3 with kind 0. Both stay -1 when nothing is
    // allowed.
    int fallbackAim = -1, fallbackFire = -1;
    for (int aim = 1; aim <= 4; ++aim) {
      TableCell cells[4];
      // This picture also marks a cell without a usable pair: the loop further down compares
      // against it to decide which cells get hint text.
      Texture* forbidden = HudPicture("bmp\\HUD\\FireTrigger\\FT_Disabled.sqb");
      for (TableCell& c : cells) c.picture = forbidden;
      for (int c = 0; c < 4; ++c) {
        const int fire = p.m_Columns[c];
        if (fire == fkNever || (checkRules && !Allowed(*a, aim, fire))) continue;
        cells[c].picture = FireTriggerCellPicture(*a, aim, fire);
        p.m_Available[aim] = true;
        if (fallbackFire < 0) fallbackFire = fire;
        fallbackAim = aim;
      }
      if (!p.m_Available[aim]) continue;
      const int row = table.AddRow(cells, tcNormal) - 1;
      for (int c = 0; c < 4; ++c) {
        const int fire = p.m_Columns[c];
        if (cells[c].picture == forbidden) continue;
        char text[256];
        std::snprintf(text, sizeof text, "%s, %s", GetLocalString(FireString(fire), ""),
                      GetLocalString(AimString(aim), ""));
        table.SetCellData(row, c, text);
      }
      // Kept in step with the table rows, since aims without a cell are left out. With only aims 1
      // and 3 allowed it holds {1, 3}, and a click on row 1 means aim 3.
      p.m_RowAim.push_back(aim);
      p.m_Height += p.m_RowHeight;
    }
    if (checkRules) {
      // Launcher is tested by itself because the action button can leave it on the actor from an
      // earlier item.
      if (a->m_Aim.CursorAimingType == WeaponAim::Launcher ||
          !Allowed(*a, int(a->m_Aim.CursorAimingType), a->m_Aim.CursorBurstType)) {
        a->m_Aim.CursorAimingType = RowAim(fallbackAim);
        a->m_Aim.CursorBurstType = fallbackFire;
      }
      const auto at = std::find(p.m_RowAim.begin(), p.m_RowAim.end(), int(a->m_Aim.CursorAimingType));
      table.Select(at == p.m_RowAim.end() ? -1 : int(at - p.m_RowAim.begin()));
      const char* fire = FirePicture(a->m_Aim.CursorBurstType);
      const char* aim = AimPicture(int(a->m_Aim.CursorAimingType));
      // The fire kind's picture goes on hwFTSnap and the aim kind's on hwFTSingle.
      m_W[hwFTSnap]->SetPicture(fire ? HudPicture(fire) : nullptr);
      m_W[hwFTSingle]->SetPicture(aim ? HudPicture(aim) : nullptr);
    }
    // The same condition under which Layout shows the slider, so the height has room for it.
    // WeaponOf cannot be null here, as RefreshActionKind has just found a firearm.
    if (WeaponOf(item)->Burst && item->GetRounds() > 0) p.m_Height += p.m_BandHeight;
  }
  // An open panel is placed again because its height may have changed; false keeps the mode saved
  // when it was first opened.
  if (!m_W[hwFireTriggerBack]->m_Hidden) OpenFireTrigger(false);
  return true;
}

void MainHud::OpenFireTrigger(bool saveMode) {
  const float sx = UiScaleX(), sy = UiScaleY();
  FireTriggerPanel& p = *m_FirePanel;
  Control* back = m_W[hwFireTriggerBack];
  Control* button = m_W[hwFireTriggerBtn];
  // The bottom edge stays fixed and the panel grows upwards: at a scale of 1, a height of
  // 114.84375 puts the top at 421.
  back->m_HomeY = int(p.m_Bottom - p.m_Height);
  back->m_Height = int(p.m_Height);
  ControllerLink& ctl = UiController();
  if (button->m_On) {
    back->m_X = back->m_HomeX;
    back->m_Y = back->m_HomeY;
  } else {
    // Opened by a key: at the cursor, kept on the screen.
    button->m_On = button->m_PressedLook = 1;
    const int maxX = int(float(UiScreenWidth()) - 40 * sx) - back->m_Width;
    const int maxY = int(float(UiScreenHeight()) - 106 * sy) - back->m_Height;
    // The outer max comes last, so a panel too large for the screen starts at 0 instead of off the
    // left or top edge.
    back->m_X = std::max(0, std::min(ctl.CursorX(), maxX));
    back->m_Y = std::max(0, std::min(ctl.CursorY(), maxY));
  }
  // CloseFireTrigger reads the saved mode back, so it is taken only on a real opening and not on a
  // refresh.
  if (saveMode) {
    m_SavedMode = ctl.Mode();
    m_SavedCursorX = ctl.CursorX();
    m_SavedCursorY = ctl.CursorY();
  }
  p.Layout(*this, *m_FireTable);
}

// Hides the panel and resets its button in each case. The mode is restored only on request, with a
// main actor, on the main HUD and for the listed saved modes.
void MainHud::CloseFireTrigger(bool restoreMode) {
  m_W[hwFireTriggerBack]->m_Hidden = 1;
  Control* button = m_W[hwFireTriggerBtn];
  if (button->m_On) button->m_On = button->m_PressedLook = 0;
  ZMonster* a = MainSelected();
  if (!restoreMode || !a || ScreenManager::OpenScreen() != ScreenId::MainHud) return;
  ControllerLink& ctl = UiController();
  const int saved = m_SavedMode;
  if (saved != 2 && saved != 4 && saved != 9 && saved != kModeTarget) return;
  ctl.PushMode();
  // The new mode follows the fire kind just chosen, so the choice must be on the actor before this
  // call. A bayonet sets no mode, a launcher sets kModeLaunch, and the rest return to target mode
  // if it was saved, else to aim mode.
  if (a->m_Aim.CursorBurstType == fkBayonet) return;
  if (a->m_Aim.CursorBurstType == fkLauncher)
    ctl.SetMode(kModeLaunch, nullptr, false);
  else
    ctl.SetMode(saved == kModeTarget ? kModeTarget : kModeAim, nullptr, false);
}

void MainHud::ToggleFireTrigger() {
  ZMonster* a = MainSelected();
  if (!a || !RefreshActionKind(*a)) return;
  Control* back = m_W[hwFireTriggerBack];
  if (back->m_Hidden) {
    TheHudHost().TutorialEvent("FireTrigger");
    // The frame is shown last: while it is hidden, UpdateFireTrigger does not lay it out itself,
    // and OpenFireTrigger(true) does so once and saves the mode.
    UpdateFireTrigger(a, true);
    OpenFireTrigger(true);
    back->m_Hidden = 0;
  } else {
    CloseFireTrigger(false);
  }
}

void MainHud::DrawFireTrigger() {
  Control* back = m_W[hwFireTriggerBack];
  if (back->m_Hidden) return;
  // The sprites are the background and have to go down before the table.
  m_FirePanel->DrawSprites();
  m_FireTable->Draw(0);
  // The hint over the table is the cell's pair.
  ControllerLink& ctl = UiController();
  const char* cell = FireCellHint(ctl.CursorX(), ctl.CursorY());
  SetControlHint(back, cell ? cell : GetLocalString(192, ""));
}

const char* MainHud::FireCellHint(int x, int y) const {
  const int row = m_FireTable->HitRow(x, y), column = m_FireTable->HitColumn(x, y);
  if (row < 0 || column < 0) return nullptr;
  return m_FireTable->FindCellData(row, column);
}

// ---- key and click handlers ----

void hud::ClickFireTable(int x, int y) {
  MainHud* h = MainHud::Instance();
  ZMonster* a = MainSelected();
  if (!h || !a || ScreenManager::OpenScreen() != ScreenId::MainHud) return;
  TableList& table = h->FireTable();
  const int row = table.HitRow(x, y);
  // A miss on the columns counts as column 0, unlike in FireCellHint, where it means no cell.
  const int column = std::max(0, table.HitColumn(x, y));
  const FireTriggerPanel& p = h->FirePanel();
  if (row < 0 || row >= int(p.m_RowAim.size()) || column > 3) return;
  const int aim = p.m_RowAim[std::size_t(row)], fire = p.m_Columns[column];
  // Checked again because forbidden cells are drawn in the table and can be clicked.
  if (fire == fkNever || !Allowed(*a, aim, fire)) return;
  a->m_Aim.CursorAimingType = RowAim(aim);
  a->m_Aim.CursorBurstType = fire;
  hud::InvalidateViewArea();
  // Closing comes last, since CloseFireTrigger picks the controller mode from the fire kind stored
  // above.
  h->UpdateFireTrigger(a, true);
  h->CloseFireTrigger(true);
}

// Returns false and leaves the pair as it was when it is not allowed, which lets AimFireKey try a
// second pair.
bool hud::SetAimAndFireKind(int aim, int fire) {
  MainHud* h = MainHud::Instance();
  ZMonster* a = MainSelected();
  if (!h || !a || !Allowed(*a, aim, fire)) return false;
  a->m_Aim.CursorAimingType = RowAim(aim);
  a->m_Aim.CursorBurstType = fire;
  hud::InvalidateViewArea();
  h->UpdateFireTrigger(a, true);
  return true;
}

void hud::CycleFireKind(int step) {
  ZMonster* a = MainSelected();
  if (!a) return;
  int fire = a->m_Aim.CursorBurstType;
  // Three tries cover the other three kinds: from 0 with step -1 they are 3, 2 and 1. If none is
  // allowed, SetAimAndFireKind refuses the last one and the pair stays. A starting kind of 5 lands
  // on 0 in either direction.
  for (int tries = 0; tries < 3; ++tries) {
    fire += step;
    if (fire < 0) fire = 3;
    if (fire > 3) fire = 0;
    if (Allowed(*a, int(a->m_Aim.CursorAimingType), fire)) break;
  }
  SetAimAndFireKind(int(a->m_Aim.CursorAimingType), fire);
}

// Writes the kind without asking whether it is allowed and relies on UpdateFireTrigger to replace
// a pair the rules refuse.
void hud::SetAimOrFireKindByKey(BoundAction action, bool all) {
  MainHud* h = MainHud::Instance();
  ZMonster* main = MainSelected();
  if (!h || !main) return;
  for (ZMonster* a : all ? LocalMembers() : std::vector<ZMonster*>{main}) {
    switch (action) {
      case BoundAction::FireAutomatic:
        a->m_Aim.CursorBurstType = fkAutomatic;
        break;
      case BoundAction::FireSingle:
        a->m_Aim.CursorBurstType = fkSingle;
        break;
      case BoundAction::FireCutOff:
        a->m_Aim.CursorBurstType = fkCutOff;
        break;
      case BoundAction::AimRough:
        a->m_Aim.CursorAimingType = WeaponAim::Snap;
        break;
      case BoundAction::AimAimed:
        a->m_Aim.CursorAimingType = WeaponAim::Aimed;
        break;
      default:
        return;
    }
    // The table and indicators are shared, so each update overwrites them. The main actor is left
    // out here and updated last, so that the HUD ends up showing him.
    if (a != main) h->UpdateFireTrigger(a, true);
  }
  h->UpdateFireTrigger(main, true);
}
