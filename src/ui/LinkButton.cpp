/*
 * Rebuilds one actor's portrait on every Draw call from the answers of the PortraitHooks table, so
 * a change in the game shows up without any notification to the button. Draw splits on the side of
 * the actor: the local side gets the full portrait and returns, while a hostile side gets a
 * distance measured from the main selected actor. EnemyUnderFire supplies the condition for the
 * warning marker, and HitTest extends the clickable area to the event icons.
 */
#include "ui/LinkButton.h"

#include "core/HookTable.h"

#include <cstdio>

#include "MultiPlayer/SideView.h"
#include "core/LocalStrings.h"
#include "core/Maths.h"
#include "game/GameModes.h"
#include "rules/Cheats.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"
#include "ui/Window.h"

namespace {

constexpr std::uint32_t kRed = 0xffff0000u, kGreen = 0xff00ff00u, kYellow = 0xffffff00u, kWhite = 0xffffffffu;
constexpr int kHitReaction = 27;

void DrawCentred(const char* text, int x, int width, int y, std::uint32_t colour, int font) {
  UiRenderer& r = UiRender();
  // Text wider than the field sticks out equally on both sides: a width of 20 and a text of 30
  // start at x - 5.
  r.DrawText2D(x + (width - r.GetTextWidth(text, font)) / 2, y, text, colour, font);
}

}  // namespace

PortraitHooks& GetPortraitHooks() { return HookSlot<PortraitHooks>::Get(); }

void SetPortraitHooks(PortraitHooks* hooks) { HookSlot<PortraitHooks>::Set(hooks); }

// The line of fire runs from the enemy to the given actor, not the other way. It is asked last, so
// only for enemies that are known and able to act.
bool EnemyUnderFire(WorldObject* actor) {
  const int local = LocalSideIndex();
  PortraitHooks& h = GetPortraitHooks();
  return AnyHostileMember(local, [&](WorldObject* enemy) {
    return h.KnowsOf(local, enemy) && !h.IsDead(enemy) && !h.IsIncapacitated(enemy) && h.HasLineOfFire(enemy, actor);
  });
}

LinkButton::LinkButton(int x, int y, WorldObject* actor) : m_Actor(actor) {
  m_X = m_HomeX = x;
  m_Y = m_HomeY = y;
  m_Toggle = m_On = m_PressedLook = m_Hidden = 0;
  // Asked once here and not refreshed by Draw.
  m_Owner = GetPortraitHooks().RosterRecord(actor);
}

Control* LinkButton::HitTest(int x, int y, bool useMask, bool boxOnly) {
  // Draw shows event icons only for the local side, so only there can a point on an icon count as
  // a hit on the button.
  if (m_Actor && GetPortraitHooks().SideIndex(m_Actor) == LocalSideIndex() &&
      GetPortraitHooks().EventIconAt(m_Actor, x, y))
    return this;
  return Control::HitTest(x, y, useMask, boxOnly);
}

void LinkButton::Draw(float dt) {
  Window* screen = ScreenManager::Current();
  if (m_Hidden || (screen && screen->m_Hidden)) return;
  Control::Draw(dt);
  if (!m_Actor) return;
  PortraitHooks& h = GetPortraitHooks();
  UiHooks& ui = GetUiHooks();
  UiRenderer& r = UiRender();
  const float xs = UiScaleX(), ys = UiScaleY();
  WorldObject* main = ui.MainSelectedActor();
  const int local = LocalSideIndex();
  const int side = h.SideIndex(m_Actor);
  const bool isMain = m_Actor == main;
  char text[64];

  if (side == local) {
    Texture* face = h.Face(m_Actor, isMain || h.IsSelected(m_Actor));
    const float faceX = float(m_X) + 6 * xs, faceY = float(m_Y) - ys;
    if (face) r.DrawSprite(face, faceX, faceY);
    if (ScreenManager::OpenScreen() != ScreenId::RecorderPanel) h.DrawEventIcons(m_Actor, m_X, m_Y);
    const PortraitHooks::Queue q = h.QueueOf(m_Actor);
    const bool dead = h.IsDead(m_Actor), out = h.IsIncapacitated(m_Actor);
    // Red takes priority over the other name colours and also hides the time text. Writing !(PH >
    // 0) covers zero and negative values alike.
    const bool red = out || !(h.PH(m_Actor) > 0) || dead || (q.firstKind == kHitReaction && q.firstOption == 1);
    const int fieldX = m_X + int(41 * xs), fieldW = int(20 * xs), fieldY = m_Y + int(4 * ys);
    // allHold is also true for an empty queue, so the idle label below needs the separate test of
    // q.any.
    if (q.allHold) {
      if (!dead && !out && h.PendingActions(m_Actor) < 1) {
        if (!q.any && h.IsMarkedIdle(m_Actor))
          DrawCentred(GetLocalString(264, "Idle"), fieldX, fieldW, fieldY, red ? kRed : kWhite, 0);
        if (!isMain && EnemyUnderFire(m_Actor)) {
          Texture* marker = r.LoadBmpTexture("NewController\\NewEnemy.sqb", "");
          // The marker ends flush with the lower right corner of the face: a face 40 wide and a
          // marker 16 wide give an offset of 28, and 28 plus the scaled 12 is 40.
          if (marker)
            r.DrawSpriteScaled(marker, faceX + PictureWidth(face) - 0.75f * PictureWidth(marker),
                               faceY + PictureHeight(face) - 0.75f * PictureHeight(marker), 0.75f, 0.75f);
        }
      }
    } else if (!red) {
      std::snprintf(text, sizeof(text), "%4.1f s.", double(q.time));
      DrawCentred(text, fieldX, fieldW, fieldY, kGreen, 0);
    }
    h.DrawHealthBar(m_Actor, float(m_X) + 49 * xs, float(m_Y) + 22 * ys, 0.59f, 0.36f);

    // The first match wins, so a selected actor with queued actions is yellow, not green.
    std::uint32_t colour = kWhite;
    if (red)
      colour = kRed;
    else if (isMain || h.IsSelected(m_Actor))
      colour = kYellow;
    else if (q.any)
      colour = kGreen;
    const char* name = h.Name(m_Actor);
    if (Cheats().used && isMain && h.Id(m_Actor) == 0) {
      static const char kLabel[] = {'C', 'H', 'E', 'A', 'T', 'E', 'D', 0};
      name = kLabel;
    }
    const int nameH = r.GetTextHeight(name ? name : "", 0);
    DrawCentred(name ? name : "", m_X + int(6 * xs), int(37 * xs), m_Y + m_Height - int(4 * ys) - nameH, colour, 0);
    // There is room for one character, so m_Digit must stay within 0 to 9; 10 would print a colon.
    const char digit[2] = {char('0' + m_Digit), 0};
    r.DrawText2D(m_X + int(4 * xs), m_Y + int(2 * ys), digit, isMain ? kYellow : kWhite, 7);
    return;
  }

  if (local != kNoSide && IsHostileSide(local, side) && main) {
    // The recorded sighting is checked first, and CanSee is asked only when the record names
    // someone else.
    const bool inSight = h.SeenBy(local, m_Actor) == main || h.CanSee(main, m_Actor);
    Vec3 a, b;
    // The distance stays 0.0 when either position is unavailable, since a and b are filled only if
    // both calls succeed.
    const float distance = h.Position(main, &a) && h.Position(m_Actor, &b) ? Vec3Distance(a, b) : 0.0f;
    SetPicture(r.LoadBmpTexture(inSight ? "Main\\EnemyFrame.sqb" : "Main\\GreyEnemyFrame.sqb", "HUD\\"));
    std::snprintf(text, sizeof(text), "%4.1f m", double(distance));
    const std::uint32_t colour = h.CurrentTarget() == m_Actor && h.TargetHighlight() < 0 ? kYellow : kWhite;
    const int tw = r.GetTextWidth(text, 1), th = r.GetTextHeight(text, 1);
    r.DrawText2D(m_X + (m_Width - tw) / 2, m_Y + (m_Height - th) / 2, text, colour, 1);
  }
}
