// The gauges of the main selected actor (portrait and action state, heart,
// health, concealment and wounds, combat skills, sight and hearing, pose
// arrow), the game-speed text, the cursor's order info and the item hover.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/OrderPreview.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ActorShooterFacts.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "core/Colour.h"
#include "core/LocalStrings.h"
#include "core/Maths.h"
#include "items/Item.h"
#include "items/WeaponRules.h"
#include "render/Overlay2D.h"
#include "rules/GameComplexity.h"
#include "tactical/hud/FireTrigger.h"
#include "tactical/hud/HudPictures.h"
#include "tactical/hud/HudText.h"
#include "tactical/hud/MainHud.h"
#include "tactical/hud/SkillNotes.h"
#include "ui/ControllerLink.h"
#include "ui/FacePictures.h"
#include "ui/LinkButton.h"
#include "ui/ScreenManager.h"
#include "ui/UiRender.h"

namespace {

// Caps the curve loop at 512 steps, one pixel each, however large the actor's sample count is.
constexpr int kMaxCurveSamples = 512;
constexpr std::uint32_t kLabel = 0xffb9c295u;

int FontChoice() { return UiScreenWidth() > 800 ? 6 : 0; }

// Walks the whole queue, so one action of another kind anywhere makes it false. An empty queue
// also gives true, which is why DrawActionState tests the head for null first.
bool OnlyAiming(const QueuedAction* q) {
  for (; q; q = q->next)
    if (q->WType != ActionKind::akAim) return false;
  return true;
}

}  // namespace

// Turns a burst setting into the count or range of rounds to expect. A length below 1 stands for
// everything loaded. With n 5, 30 rounds and a spread of 2 the text is "3-7 rounds"; with n 10, 4
// rounds and the same spread both ends meet at 4 and a single number is shown.
std::string hud::BurstText(int n, int rounds, int experience) {
  if (n < 1) n = rounds;
  const int s = FireTriggerSpread(n, rounds, experience);
  // The lower bound of 1 is applied before the cap by rounds, so an empty weapon yields 0 rather
  // than a made-up round. The low end is then capped by the high end, which keeps the range in
  // order.
  const int high = std::min(std::max(n + s, 1), rounds);
  // A burst longer than the rounds loaded fires them all.
  const int low = std::min(std::max(n - s, 1), high);
  if (low != high) return FormatLocal(250, "%d-%d rounds", low, high);
  if (high == 1) return GetLocalString(246, "1 round");
  const int id = (high % 10 == 1 && high > 20) ? 247 : (high % 10 == 2 || high % 10 == 3) ? 248 : 249;
  return FormatLocal(id, "%d rounds", high);
}

// Builds the text from the facts in ShotInfo alone and draws nothing; CursorInfo puts each
// returned line beside the cursor. The tests run in order of precedence: a named body part, then a
// blocked or too distant shot, then a lamp. An empty result means there is nothing to say.
std::vector<std::string> hud::ShotLines(const ShotInfo& shot) {
  const std::string prefix = GetLocalString(251, "Hit: ");
  if (shot.mode == 3 && shot.zone >= 0 && shot.zone <= 4) {
    static const char* const kParts[] = {"body", "head", "right arm", "left arm", "legs"};
    // The zone indexes both the string table and the fallback words, so the two must keep the same
    // order: zone 0 is id 443, the body, and zone 4 is id 447, the legs.
    std::vector<std::string> lines{prefix + GetLocalString(443 + shot.zone, kParts[shot.zone])};
    // A negative chance means none was worked out, and the line is left out; 0.37 reads "Chance
    // 37%".
    if (shot.chance >= 0) lines.push_back(FormatLocal(252, "Chance %.0f%%", double(shot.chance * 100)));
    if (shot.aimedHint) lines.push_back(GetLocalString(253, "Alt: aimed shot"));
    return lines;
  }
  if (shot.zone == -1) return {GetLocalString(254, "No line of fire")};
  if (shot.zone == -2) return {GetLocalString(255, "Out of range")};
  if (shot.lamp) return {prefix + GetLocalString(256, "a lamp")};
  return {};
}

std::string hud::GameSpeedText(float scale) {
  if (scale > 1) return FormatLocal(983, "Speed x%.1f", double(scale));
  // Slow motion is shown as a divisor, so 0.5 reads "/2.0". The test for a scale above zero guards
  // the division, and zero or less falls through to the normal-speed text.
  if (scale < 1 && scale > 0) return FormatLocal(984, "Speed /%.1f", double(1 / scale));
  return GetLocalString(985, "Normal speed");
}

// Full concealment puts the marker at 461 and none at all at 526, 65 units lower, before the
// vertical scale is applied.
int hud::ConcealmentY(float concealment, float sy) { return int(((1 - concealment) * 65 + 461) * sy); }

std::uint32_t hud::AdrenalineColour(float adrenaline, float flash, float flashLength) {
  // The level is squared against 6, so the colour changes slowly at first: level 3 gives only
  // 0.25. White loses its blue until r reaches 0.5, at a level of about 4.24, where it is pure
  // yellow; from there green fades until level 6 is pure red. Levels above 6 stay red because
  // green is held at zero.
  const float r = (adrenaline / 6) * (adrenaline / 6);
  int red = 255, green, blue;
  if (r < 0.5f) {
    green = 255;
    blue = int((1 - 2 * r) * 255);
  } else {
    blue = 0;
    green = int(std::max(0.0f, 2 - 2 * r) * 255);
  }
  // The flash overrides the base colour while its elapsed time is within its length; a length of
  // zero turns it off. The first 30% is solid blue, the rest blends back. With a length of 10,
  // time 3 is still blue, 6.5 gives k = 0.5, and 10 gives k = 1, the base colour again, so there
  // is no jump at the end.
  if (flashLength > 0 && flash <= flashLength) {
    if (flash <= 0.3f * flashLength) {
      red = green = 0;
      blue = 255;
    } else {
      const float k = (flash - 0.3f * flashLength) / (0.7f * flashLength);
      blue = int(float(blue) * k + (1 - k) * 255);
      // The base red is 255 in both branches above, so scaling 255 by k is the whole blend for
      // this channel.
      red = int(k * 255);
      green = int(float(green) * k);
    }
  }
  return 0xff000000u | std::uint32_t(std::clamp(red, 0, 255)) << 16 | std::uint32_t(std::clamp(green, 0, 255)) << 8 |
         std::uint32_t(std::clamp(blue, 0, 255));
}

// Picks the level, the elapsed flash time and the flash length out of slots 0, 5 and 6. Values
// that are not finite become 0 before AdrenalineColour turns them into integers, a conversion that
// is undefined for them in C++.
std::uint32_t hud::AdrenalineCurveColour(const std::array<float, 7>& block) {
  const float level = std::isfinite(block[0]) ? block[0] : 0.0f;
  const float elapsed = std::isfinite(block[5]) ? block[5] : 0.0f;
  const float length = std::isfinite(block[6]) ? block[6] : 0.0f;
  return AdrenalineColour(level, elapsed, length);
}

// ---- draw hooks of the left plate ----

void MainHud::DrawActionState(Control* c, float dt) {
  MainHud* h = Instance();
  ZMonster* a = MainSelected();
  if (!h || !a) return;
  UiRenderer& r = UiRender();
  const float sx = UiScaleX(), sy = UiScaleY();
  if (Texture* face = FacePicture(a->m_Identity.Face, FaceKind::Face))
    r.DrawSpriteScaled(face, 6 * sx, 422 * sy, 0.618f, 0.618f);
  const Control* bar = h->m_W[hwActionTimeBar];
  // The status text is centred in a strip 66 units wide that starts 52 units right of the bar's
  // left edge. At scale 1 a text 40 pixels wide begins 13 pixels into the strip.
  const int left = bar->m_X + int(52 * sx), width = int(66 * sx);
  auto centred = [&](const char* text, int font, float offset, std::uint32_t colour) {
    const int x = int(float(width - r.GetTextWidth(text, font)) * 0.5f + float(left));
    r.DrawText2D(x, int(offset + float(bar->m_Y)), text, colour, font);
  };
  const QueuedAction* head = a->m_Queue.Actions;
  // The order of the tests decides which state wins: unconscious hides dead, and a hit reaction
  // with a nonzero option counts as out of action. A queue of nothing but aiming still reads as
  // ready, since the actor can take an order at once.
  if (a->IsIncapacitated()) {
    centred(GetLocalString(167, "Unconscious"), 6, 6 * sy, kArgbRed);
  } else if (a->IsDead() || (head && head->WType == ActionKind::akHitReaction && head->Options.Int() != 0)) {
    centred(GetLocalString(168, "Out of action"), 6, 0, kArgbRed);
  } else if (!head || OnlyAiming(head)) {
    centred(GetLocalString(170, "Ready"), FontChoice(), 0, kArgbWhite);
  } else {
    const int id = hud::ActionNameId(*head);
    const char* name = id >= 0 ? GetLocalString(id, "") : "";
    centred(name, FontChoice(), 6 * sy, kLabel);
    // The second text is set below the action's name by that name's own height, so both use the
    // same font choice for measuring.
    centred(GetLocalString(169, "busy"), 5, float(r.GetTextHeight(name, FontChoice())) + 6 * sy, kArgbWhite);
  }
  // The hint is rebuilt on each draw, and sight or hearing is added only while it is below full;
  // 0.75 appears as 75%.
  std::string hint = GetLocalString(171, "");
  const float hearing = a->m_Perception.HearVisCam[1], sight = a->m_Perception.HearVisCam[2];
  if (sight < 1) hint += FormatLocal(889, " Sight %d%%", int(sight * 100));
  if (hearing < 1) hint += FormatLocal(890, " Hearing %d%%", int(hearing * 100));
  h->SetControlHint(c, hint.c_str());
  // The adrenaline curve, one pixel a sample, from white to red; blue while
  // a medikit calms him.
  const float x0 = float(int(float(c->m_X) + 10 * sx));
  const float baseY = float(c->m_Y + int(13 * sy));
  const std::uint32_t colour = hud::AdrenalineCurveColour(a->m_Vitals.Adrenaline);
  if (!a->m_Vitals.PulseSamples.empty() && a->m_Vitals.PulseSampleCount > 0) {
    int last = 0;
    for (int j = 0; j <= std::min(a->m_Vitals.PulseSampleCount, kMaxCurveSamples); ++j) {
      float e = a->m_Vitals.PulseSamples[j];
      // The test for a finite value has to come before the clamp, which would let a NaN through
      // into the integer conversion below.
      e = std::isfinite(e) ? std::clamp(e, -3.0f, 6.0f) : 0.0f;
      // Screen y grows downward, so a higher sample lies higher: 6 falls on baseY, 0 about 18.7
      // units below it and -3 at 28 units below.
      const int y = int((1 - e / 6) * sy * 18.666666f + baseY);
      // The first sample only sets the starting height, as a segment needs a point before it.
      if (j > 0) gOverlay.AddLine(int(x0) + j - 1, last, int(x0) + j, y, colour, colour);
      last = y;
    }
  }
  // The heart beats with the pulse.
  h->m_BeatPhase += a->BodyInfo.GetPulse() * dt / 60;
  h->m_BeatPhase -= std::floor(h->m_BeatPhase);
  // Without this reset one bad pulse value would stay in the sum for good. It comes after the
  // floor step because infinity minus infinity turns into NaN there, and both cases are caught
  // here.
  if (!std::isfinite(h->m_BeatPhase)) h->m_BeatPhase = 0;
  if (Texture* heart =
          HudPicture(h->m_BeatPhase <= 0.2f ? "bmp\\HUD\\Main\\Heart.sqb" : "bmp\\HUD\\Main\\HeartSmall.sqb"))
    r.DrawSprite(heart, float(int(x0 - 2 * sx)), float(int(baseY - 7 * sy)));
}

void MainHud::DrawHealth(Control* c, float) {
  MainHud* h = Instance();
  ZMonster* a = MainSelected();
  if (!h || !a) return;
  const float sx = UiScaleX(), sy = UiScaleY();
  a->BodyInfo.DrawHealthBar(int(float(c->m_X) + 4 * sx), int(float(c->m_Y) + 3.5f * sy), 1.0f, 1.0f);
  h->SetControlHint(c, FormatLocal(172, "Health %d of %d", int(a->BodyInfo.PH), int(a->BodyInfo.MaxPH)).c_str());
}

void MainHud::DrawSkills(Control* c, float dt) {
  MainHud* h = Instance();
  ZMonster* a = MainSelected();
  if (!h || !a) return;
  UiRenderer& r = UiRender();
  const float sx = UiScaleX(), sy = UiScaleY();
  // The blink runs on a cycle of about 0.6 s, dark in the first half and lit in the second. All
  // six rows share it and so flash together.
  h->m_SkillBlink += dt;
  if (h->m_SkillBlink > 0.6f) h->m_SkillBlink = 0;
  const bool on = h->m_SkillBlink > 0.3f;
  const int font = UiScreenHeight() >= 768 ? 1 : 0;
  // Sets the order of the rows from top to bottom. The skill's own number, not the row, picks its
  // value and its name at string 204 + skill, so rows can be reordered here without touching the
  // texts.
  static const int kRows[6] = {skShooting, skGunfighting, skSniping, skHeavyWeapons, skHandToHand, skThrowing};
  HudHost& host = TheHudHost();
  for (int i = 0; i < 6; ++i) {
    const int skill = kRows[i];
    const int y = int(float(c->m_Y) + 4 * sy + 8 * sy * float(i));
    // The highlighter is asked only in the lit half of the blink, because the test of "on" comes
    // first and cuts the call short.
    const bool lit =
        on && TheSkillHighlighter().Check(a, skill, 12.0f, true, nullptr, host.RealTime(), host.GameTime());
    char value[16];
    std::snprintf(value, sizeof value, "%d", a->SkillInfo.Get(skill));
    r.DrawText2D(int(float(c->m_X) + 33 * sx), y, GetLocalString(204 + skill, ""), lit ? kArgbYellow : kLabel, font);
    // Subtracting the text's width lines the numbers up on their right edge at 89 units.
    r.DrawText2D(int(float(c->m_X) + 89 * sx) - r.GetTextWidth(value, font), y, value, lit ? kArgbYellow : kArgbWhite,
                 font);
  }
  static const char* const kEars[] = {"bmp\\HUD\\Main\\EarRed.sqb", "bmp\\HUD\\Main\\EarYellow.sqb",
                                      "bmp\\HUD\\Main\\EarGreen.sqb"};
  static const char* const kEyes[] = {"bmp\\HUD\\Main\\EyeRed.sqb", "bmp\\HUD\\Main\\EyeYellow.sqb",
                                      "bmp\\HUD\\Main\\EyeGreen.sqb"};
  const float hearing = a->m_Perception.HearVisCam[1], sight = a->m_Perception.HearVisCam[2];
  // Three steps of a third each choose the picture: 0.2 is red, 0.5 yellow and 0.8 green. At full
  // hearing no ear is drawn, and the eye below follows the same rule. The clamp keeps a negative
  // value on the red picture.
  if (hearing < 1)
    if (Texture* t = HudPicture(kEars[std::clamp(int(3 * hearing), 0, 2)])) r.DrawSprite(t, 75 * sx, 493 * sy);
  if (sight < 1)
    if (Texture* t = HudPicture(kEyes[std::clamp(int(3 * sight), 0, 2)])) r.DrawSprite(t, 60 * sx, 493 * sy);
}

void MainHud::DrawConcealment(float dt) {
  ZMonster* a = MainSelected();
  if (!a) return;
  UiRenderer& r = UiRender();
  const float sx = UiScaleX(), sy = UiScaleY();
  float c = a->m_Perception.GetConcealment();
  // A NaN would pass through the clamp unchanged, so it is replaced first.
  if (!std::isfinite(c)) c = 0;
  c = std::clamp(c, 0.0f, 1.0f);
  Texture* ind = HudPicture("bmp\\HUD\\Main\\CamInd.sqb");
  const int y = hud::ConcealmentY(c, sy);
  if (ind) r.DrawSprite(ind, float(int(4 * sx)), float(y));
  std::string text = FormatLocal(173, "Concealment %d%%", int(c * 100));
  const BodyInfo& b = a->BodyInfo;
  // The order here must match kWoundPictures and the strings from 174 to 177, as one index serves
  // all three. The pictures are drawn at the same spot and so lie over each other on the figure.
  const bool wounds[4] = {b.m_LegsDamaged, b.m_LeftArmDamaged, b.m_RightArmDamaged, b.m_HeadDamaged};
  static const char* const kWoundPictures[] = {"Bmp\\HUD\\Main\\LegsDamaged.sqb", "Bmp\\HUD\\Main\\LeftHandDamaged.sqb",
                                               "Bmp\\HUD\\Main\\RightHandDamaged.sqb",
                                               "Bmp\\HUD\\Main\\HeadDamaged.sqb"};
  for (int i = 0; i < 4; ++i) {
    if (!wounds[i]) continue;
    text += GetLocalString(174 + i, "");
    if (Texture* t = HudPicture(kWoundPictures[i])) r.DrawSprite(t, 8 * sx, 541 * sy);
  }
  m_ConcealmentHint = text;
  // The pictures and m_ConcealmentHint are renewed on each call, while the hit test and the
  // control's hint below wait until two seconds have added up.
  m_HintTimer += dt;
  if (m_HintTimer < 2) return;
  m_HintTimer = 0;
  ControllerLink& ctl = UiController();
  const int cx = ctl.CursorX(), cy = ctl.CursorY();
  Control* figure = m_W[hwDamageFigure];
  const float w = ind ? PictureWidth(ind) : 0;
  // The pointer must be on the damage figure, within the marker's width and below its top; the
  // figure itself forms the lower limit. If the marker picture is missing the width is 0 and this
  // cannot be true, so the general hint is used.
  const bool over = HitTest(cx, cy, false, true) == figure && cx > int(4 * sx) && cy > y && float(cx) < 4 * sx + w;
  SetControlHint(figure, over ? text.c_str() : GetLocalString(178, ""));
}

void MainHud::DrawSpeedText(float dt) {
  const float s = TheHudHost().TimeScale();
  UiRenderer& r = UiRender();
  const float h = float(r.GetTextHeight("H", 6));
  const float step = 30 * dt;
  // The text slides through four states: 0 hidden above the screen, 1 moving down, 2 resting for
  // two seconds, 3 moving back up. Both slides run at 30 pixels a second. m_SpeedScale holds the
  // scale being shown, and a difference from the host's scale is what starts the text off.
  switch (m_SpeedState) {
    case 0:
      m_SpeedY = -h;
      if (s != m_SpeedScale) {
        m_SpeedScale = s;
        m_SpeedState = 1;
      }
      break;
    case 1:
      m_SpeedY += step;
      if (m_SpeedY >= 0) {
        m_SpeedY = 0;
        m_SpeedState = 2;
        m_SpeedTimer = 0;
      }
      m_SpeedScale = s;
      break;
    case 2:
      // A new speed while the text rests replaces it in place and starts the two seconds again.
      if (s != m_SpeedScale) {
        m_SpeedScale = s;
        m_SpeedTimer = 0;
      }
      m_SpeedTimer += dt;
      if (m_SpeedTimer >= 2) m_SpeedState = 3;
      break;
    default:
      m_SpeedY -= step;
      if (m_SpeedY < -h) {
        m_SpeedY = -h;
        m_SpeedState = 0;
        // A change made during the slide up is picked up only here, once the text is out of sight,
        // and sends it straight down again. Until then the old speed stays in the text.
        if (s != m_SpeedScale) {
          m_SpeedScale = s;
          m_SpeedState = 1;
        }
      }
      break;
  }
  if (m_SpeedState == 0) return;
  const std::string text = hud::GameSpeedText(m_SpeedScale);
  // The text ends at 557 units: its width is taken off before the horizontal scale is applied.
  r.DrawText2D(int(float(557 - r.GetTextWidth(text.c_str(), 6)) * UiScaleX()), int(m_SpeedY), text.c_str(), kArgbYellow,
               6);
}

void MainHud::DrawPoseArrow() {
  ZMonster* a = MainSelected();
  Texture* arrow = HudPicture("bmp\\HUD\\Main\\PoseSliderArrow.sqb");
  if (!a || !arrow || !m_PoseSlider) return;
  const int p = PosePosition(a->CurrentPose, a->m_CurWalkType);
  // Each pose position moves the arrow up by 25 units, so position 0 is at 138 and position 2 at
  // 88.
  UiRender().DrawSprite(arrow, float(m_PoseSlider->m_X) + UiScaleX(),
                        float(m_PoseSlider->m_Y) + float(138 - 25 * p) * UiScaleY());
}

// While the pause sign shows: a sign beside it when another member who has
// nothing to do but hold his aim sees a living, able enemy.
void MainHud::DrawEnemyMarker(Control* c, float) {
  ZMonster* main = MainSelected();
  const std::vector<LinkButton*> enemies = hud::HostilePortraits();
  for (ZMonster* a : hud::LocalMembers()) {
    if (a == main || a->IsIncapacitated()) continue;
    // Only the head of the queue is looked at; an empty queue, a hold or an aim leaves the member
    // free to be reported.
    if (a->m_Queue.Actions && a->m_Queue.Actions->WType != ActionKind::akHold &&
        a->m_Queue.Actions->WType != ActionKind::akAim)
      continue;
    bool sees = false;
    for (LinkButton* b : enemies) {
      auto* e = static_cast<ZMonster*>(b->m_Actor);
      if (e && !e->IsDead() && !e->IsIncapacitated() && a->m_Perception.CanSee(e, false)) {
        sees = true;
        break;
      }
    }
    if (!sees) continue;
    Texture* sign = HudPicture("BMP\\NewController\\NewEnemy.sqb");
    if (!sign) return;
    UiRender().DrawSprite(sign, float(c->m_X + c->m_Width),
                          float(c->m_Y) + float(c->m_Height) * 0.5f - PictureHeight(sign) * 0.5f);
    // One sign is enough, so the search ends with the first member who sees an enemy.
    return;
  }
}

void MainHud::InstallGauges() {
  // The four widgets must already exist, since their pointers are used unchecked. The hooks take
  // the HUD from Instance() and the actor from MainSelected() at each draw, so a change of
  // selection needs no new installation.
  m_W[hwPauseMessage]->m_AfterDraw = DrawEnemyMarker;
  m_W[hwAdrenalineBar]->m_AfterDraw = DrawActionState;
  m_W[hwHealthBar]->m_AfterDraw = DrawHealth;
  m_W[hwDamageFigure]->m_AfterDraw = DrawSkills;
}

// ---- hover services ----

void MainHud::CursorInfo() {
  // Cleared before any early return, so no lines from an earlier order remain when there is
  // nothing to show.
  m_CursorLines.clear();
  const OrderPreview* p = TheHudHost().LastPreview();
  ZMonster* a = MainSelected();
  if (!p || !a || p->Mode < 0) return;
  // The preview's own text wins; a negative id falls back to the name of the action's kind. If
  // that has none either, or the order is a hold, nothing is drawn.
  int id = p->TextId;
  if (id < 0) id = hud::ActionNameId(KindNumber(p->Kind));
  if (id < 0 || p->Kind == ActionKind::akHold) return;
  UiRenderer& r = UiRender();
  ControllerLink& ctl = UiController();
  const float sy = UiScaleY();
  const int w = UiScreenWidth(), h = UiScreenHeight();
  int hotX = 0, hotY = 0;
  Texture* cursor = ctl.CursorPicture(&hotX, &hotY);
  int x = int(float(ctl.CursorX() - hotX) + (cursor ? PictureWidth(cursor) : 0));
  int y = ctl.CursorY() - hotY;
  // M is the shift to the right and m the height used so far. The helper below moves m down after
  // each line, so the order of the calls is the order on the screen.
  int M = 0, m = 0;
  const auto line = [&](const std::string& text, std::uint32_t colour) {
    r.DrawText2D(x + M, y + m, text.c_str(), colour, 6);
    m_CursorLines.push_back(text);
    m += r.GetTextHeight(text.c_str(), 6);
  };
  const bool shot = p->Kind == ActionKind::akAim || p->Kind == ActionKind::akShot;
  if (shot && !CanFire(*a, false)) return;
  const int fireKind = a->m_Aim.CursorBurstType;
  // A shot with a burst type above 6 skips this block and the other branches as well, leaving only
  // the duration beside the cursor.
  if (shot && fireKind <= 6) {
    float k = 3 * 0.46f, range = 0;
    if (p->HasAim) {
      // Beside the aim point, nearer to it the farther it lies.
      const float c = std::max(p->CameraDistance, 0.1f);
      // k is the picture's scale, 1.38 at the start. At distance 50 it is 1.38 * 0.7, about 0.97,
      // and from about 167 on it is held at 0. The offset shrinks as well: at distance 4 on a
      // screen 1000 wide it is 100 pixels to the right.
      k = std::max(0.0f, k * (1 - 0.006f * c));
      x = int(p->AimScreenX) + int(0.4f / c * float(w));
      y = int(p->AimScreenY) - int(0.4f / c * float(h));
      range = Vec3Distance(a->m_Position, p->AimPoint);
    }
    x = std::clamp(x, 0, std::max(0, w - 1));
    y = std::clamp(y, 0, std::max(0, h - 1));
    static const char* const kBurst[] = {"Single.sqb", "CutOff.sqb", "Short.sqb", "FullAuto.sqb"};
    Texture* burst = r.LoadBmpTexture(kBurst[fireKind >= 1 && fireKind <= 3 ? fireKind : 0], "NewController\\");
    const float bw = burst ? float(PictureWidth(burst)) : 0;
    // The text column starts one scaled picture width to the right. With a picture 32 wide and k
    // 1.38 that is 44 pixels.
    M = int(k * float(int(bw)));
    const Item* item = a->BodyInfo.GetItemInHands();
    if (item && (fireKind == 2 || fireKind == 3))
      line(hud::BurstText(BurstLength(*a), item->GetRounds(), a->SkillInfo.Get(skExperience)), kArgbWhite);
    hud::ShotInfo info;
    info.mode = p->Mode;
    info.zone = p->Zone;
    info.lamp = p->LightOnLine;
    info.aimedHint = fireKind == 0 && p->Alt;
    // The chance is worked out only when complexity flag 6 is set and the preview has a target
    // object; otherwise info.chance keeps its default. The range is the distance to the aim point,
    // or 0 without one.
    if (ComplexityFlags[6] && p->Object) {
      ActorShooterFacts shooter(*a), target(*p->Object);
      float aimTime = 0;
      info.chance = GetHitChance(shooter, a->BodyInfo.GetItemInHands(), int(AimKindOrSnap(a->m_Aim.CursorAimingType)),
                                 &target, range, 1.0f, aimTime);
      // The clamp sends the negative zones for a blocked or distant shot to 0, the body, so that
      // the adjustment gets a zone from 0 to 4.
      AdjustHitChance(info.chance, target, std::clamp(p->Zone, 0, 4), -1, shooter);
      info.chance = std::clamp(info.chance, 0.0f, 1.0f);
    }
    for (const std::string& s : hud::ShotLines(info)) line(s, kArgbWhite);
    // Drawn after the lines, so the picture lies beneath them. M then grows by twice the unscaled
    // width, which puts the duration to its right, as k stays below 2.
    if (burst) {
      r.DrawSpriteScaled(burst, float(x + M), float(y + m), k, k);
      M += int(2 * bw);
    }
  } else if (!shot && p->Kind == ActionKind::akTalk && p->Mode == 21) {
    // Who the order walks up to, under what it does.
    line(GetLocalString(id, ""), p->Colour);
    if (p->Member && p->Member->Name) line(p->Member->Name, kArgbYellow);
    return;
  } else if (!shot) {
    x = std::clamp(x, 0, std::max(0, w - 1));
    y = std::clamp(y, 0, std::max(0, h - 1));
    const char* text = GetLocalString(id, "");
    r.DrawText2D(x, y, text, p->Colour, 6);
    m_CursorLines.push_back(text);
    // Leaves a gap of 4 units between the order's name and the duration drawn by the shared lines
    // below.
    m = r.GetTextHeight(text, 2) + int(4 * sy);
  }
  const std::string last = FormatLocal(258, "%.1f s", double(p->Duration));
  r.DrawText2D(x + M, y + m, last.c_str(), p->Colour, 6);
  m_CursorLines.push_back(last);
}

bool MainHud::ShowTargetInfo(Item* item, PocketData* pocket, float dt, bool immediate) {
  // The hover must rest on the same item and pocket for 0.1 s before it counts, and a change of
  // either restarts the wait. The delay is set again once it runs out, so a steady hover gets true
  // about every 0.1 s and false in between. An immediate call skips the wait and leaves its state
  // alone.
  if (!immediate) {
    if (item != m_LastItem || pocket != m_LastPocket) {
      m_LastItem = item;
      m_LastPocket = pocket;
      m_HoverDelay = 0.1f;
      return false;
    }
    m_HoverDelay -= dt;
    if (m_HoverDelay > 0) return false;
    m_HoverDelay = 0.1f;
  }
  // Already handled, so the hint is not set again; the result is still true.
  if (m_HoverItem == item && m_HoverPocket == pocket) return true;
  m_HoverItem = item;
  m_HoverPocket = pocket;
  // With nothing under the pointer the remembered pair is now empty, so coming back to the same
  // item sets its hint anew.
  if (!item && !pocket) return true;
  // The pocket's hint is the item's description.
  if (pocket) TheHudHost().SetPocketHint(pocket, item ? item->GetDescription().c_str() : nullptr);
  return true;
}
