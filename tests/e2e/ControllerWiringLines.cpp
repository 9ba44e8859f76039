// The controller's orders that reach other subsystems' builders, as
// "./run --level DEMO" gives them: a first aid kit's right click and a click
// on a patient, a fist against a raider, a charge laid where the cursor
// points, and a click on Sergeant Kade that walks up and opens his dialogue
// (answered with keys while it waits). Window events only; pixels from the
// actors projected through the game's camera. One game for every line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include <SDL.h>

#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "Monster/senses/SenseCommon.h"
#include "app/AppControllerHooks.h"
#include "app/AppUiHooks.h"
#include "core/Maths.h"
#include "effects/EffectManager.h"
#include "effects/SpriteEffect.h"
#include "game/GameModes.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/PocketTypes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "platform/window/Window.h"
#include "quest/TalkScreen.h"
#include "quest/script/Interpreter.h"
#include "render/Texture.h"
#include "rules/GameComplexity.h"
#include "tactical/controller/Controller.h"
#include "tactical/controller/ControllerSprites.h"
#include "tactical/hud/HudText.h"
#include "tactical/hud/MainHud.h"
#include "tactical/hud/NameLabels.h"
#include "ui/Control.h"
#include "ui/LinkButton.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"
#include "ui/Window.h"
#include "world/World.h"

namespace {

using namespace e2e;
namespace win = plat::window;

const QueuedAction* FindQueued(const ZMonster* a, ActionKind kind) {
  for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next)
    if (n->WType == kind) return n;
  return nullptr;
}

// Hale alone and idle at `at` (his own place when null), the camera behind him.
ZMonster* HaleAloneAt(Game& g, const Vec3* at = nullptr) {
  ZMonster* hale = Actor("Hale");
  if (!hale) return nullptr;
  if (at) PutActorAt(hale, *at);
  SelectOnly(hale);
  int aside = 0;
  senses::ForEachActor([&](ZMonster* a) {
    if (a != hale && Vec3LengthSq(a->m_Position - hale->m_Position) < 64.0f)
      PutActorAt(a, hale->m_Position + Vec3(6.0f + 1.5f * float(aside++), 0, -6));
  });
  hale->m_Queue.ClearActions(false);
  g.Seconds(1);
  const Vec3 p = hale->m_Position;
  char line[128];
  std::snprintf(line, sizeof line, "dev_camera %.2f %.2f %.2f 0 -50", double(p.x), double(p.y + 9), double(p.z - 8));
  g.Say(line);
  g.Frames(2);
  return hale;
}

// A point on the ground ahead of the actor (+z), and the actor's middle.
Vec3 Ahead(const ZMonster* a, float metres) {
  const Vec3 p = a->m_Position + Vec3(0, 0, metres);
  return {p.x, GroundBelow(p + Vec3(0, 1, 0)), p.z};
}
Vec3 Middle(const ZMonster* a) { return a->m_Position + Vec3(0, 0.9f, 0); }

void Hover(Game& g, const Vec3& p) {
  int x = 0, y = 0;
  ASSERT_TRUE(Pixel(p, &x, &y));
  MoveMouse(x, y);
  g.Frames(3);
}

// A right click on the ground ahead and aside (clear of the actor): the
// item in hands chooses the mode.
void RightClickAhead(Game& g, const ZMonster* a, float metres) {
  int x = 0, y = 0;
  ASSERT_TRUE(Pixel(Ahead(a, metres) + Vec3(2.5f, 0, 0), &x, &y));
  MoveMouse(x, y);
  g.Frames(2);
  RightClick(x, y);
  g.Frames(3);
}

// Steps a quarter second at a time until `done` holds, for at most `seconds`.
template <class Done>
void Until(Game& g, float seconds, Done done) {
  for (float t = 0; t < seconds && !done(); t += 0.25f) g.Seconds(0.25f);
}

// Back to the walk with nothing saved, the pointer in a corner.
void SettleController(Game& g) {
  while (TheController()->PopMode()) {
  }
  TheController()->SetMode(kModeMove, nullptr, false);
  MoveMouse(5, 5);
  g.Frames(3);
}

// While the dialogue waits, its frames press the keys (again every few
// seconds should one be lost); a dialogue that never ends asks the game to
// quit rather than wait for ever.
class AnsweringUi : public AppUiHooks {
 public:
  AnsweringUi(std::initializer_list<int> keys) : keys_(keys.begin(), keys.end()) {}
  void FrameStep() override {
    if (OpenTalkScreen()) {
      opened_ = true;
      if (talkFrames_ % 90 == 0)
        for (int k : keys_) {
          win::PostMessage(win::WM_KEYDOWN, win::WPARAM(k), 0);
          win::PostMessage(win::WM_KEYUP, win::WPARAM(k), 0);
        }
      if (++talkFrames_ > 900) win::PostQuitMessage(0);
    }
    AppUiHooks::FrameStep();
  }
  bool Opened() const { return opened_; }

 private:
  std::vector<int> keys_;
  bool opened_ = false;
  int talkFrames_ = 0;
};

constexpr int kKadeTalkStage = 35;  // the demo program's variable for Kade's talk
constexpr int kEnterKey = 0x0d;

// The centre of a HUD control the pointer can rest on.
bool ControlCentre(int* x, int* y) {
  Window* w = ScreenManager::Current();
  if (!w) return false;
  for (ControlLink* n = w->m_Controls; n; n = n->next) {
    Control* c = n->control;
    if (!c || c == w->m_Default || c->IsHidden() || c->m_Width < 8 || c->m_Height < 8) continue;
    const int cx = c->m_X + c->m_Width / 2, cy = c->m_Y + c->m_Height / 2;
    Control* hit = w->HitTest(cx, cy, true, true);
    if (hit && hit != w->m_Default) {
      *x = cx, *y = cy;
      return true;
    }
  }
  return false;
}

// The middle of the (child) control whose pocket shows the item there.
void FindPocketOf(ControlLink* list, const Item* item, int* x, int* y) {
  for (ControlLink* n = list; n && *x < 0; n = n->next) {
    Control* c = n->control;
    if (!c || c->IsHidden()) continue;
    FindPocketOf(c->m_Children, item, x, y);
    const int cx = c->m_X + c->m_Width / 2, cy = c->m_Y + c->m_Height / 2;
    if (*x < 0 && c->m_Pocket && static_cast<PocketData*>(c->m_Pocket)->ItemAt(cx, cy) == item) *x = cx, *y = cy;
  }
}

const Line kControllerWiringLines[] = {
    // The controller's own frame (the pointer read, the idle tick) a
    // thousand times, the pointer on a HUD control and off it by turns:
    // every hover pushes and pops, nothing piles up.
    {"AThousandFramesOnAndOffAControlLeaveTheStackShallow",
     [](Game& g) {
       ZMonster* hale = HaleAloneAt(g);
       ASSERT_NE(hale, nullptr);
       int cx = 0, cy = 0;
       ASSERT_TRUE(ControlCentre(&cx, &cy)) << "no HUD control to hover";
       int gx = 0, gy = 0;
       ASSERT_TRUE(Pixel(Ahead(hale, 3) + Vec3(2, 0, 0), &gx, &gy));
       Controller* c = TheController();
       std::size_t deepest = 0;
       bool sawControl = false, sawMove = false;
       for (int frame = 0; frame < 1000; ++frame) {
         const bool on = (frame / 3) % 2 == 0;
         win::SetCursorPos(on ? cx : gx, on ? cy : gy);
         c->HandleMouse(false);
         c->HandleInput(InputCode::ButtonRelease);
         deepest = std::max(deepest, c->StackDepth());
         sawControl |= c->Mode() == kModeControl;
         sawMove |= c->Mode() == kModeMove;
       }
       EXPECT_TRUE(sawControl && sawMove) << "the pointer never changed the mode";
       EXPECT_LE(deepest, 2u);
       SettleController(g);
     }},

    {"TheRingUnderTheMainMercFollowsTheSelection",
     [](Game& g) {
       for (const char* name : {"Hale", "Quist"}) {
         ZMonster* a = Actor(name);
         ASSERT_NE(a, nullptr);
         SelectOnly(a);
         g.Frames(3);
         EffItem* ring = TheController()->UnderSelectedMarker();
         ASSERT_NE(ring, nullptr) << "no ring";
         EXPECT_EQ(ring->List(), 0) << "the ring does not run";
         const Vec3 at = static_cast<const SpriteEffect*>(ring->data)->position;
         EXPECT_LT(std::sqrt(Vec3LengthSq(at - a->m_Position)), 0.1f) << "the ring is not under " << name;
       }
     }},

    {"AKitsRightClickThenAClickOnQuistQueuesFirstAid",
     [](Game& g) {
       ZMonster* hale = HaleAloneAt(g);
       ASSERT_NE(hale, nullptr);
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(quist, nullptr);
       const std::vector<std::string> out = g.Say("dev_give Hale \"First Aid Kit\"");
       ASSERT_TRUE(hale->m_Queue.IsHoldingUsableMedikit()) << Joined(out);
       PutActorAt(quist, hale->m_Position + Vec3(-3.5f, 0, 0));
       g.Frames(2);
       RightClickAhead(g, hale, 2);
       ASSERT_EQ(TheController()->Mode(), kModeMedikitAim);
       Hover(g, Middle(quist));
       ASSERT_EQ(TheController()->Mode(), kModeMedikit) << "no patient under the cursor";
       ClickAt(g, Middle(quist));
       const QueuedAction* treat = FindQueued(hale, ActionKind::akFirstAid);
       ASSERT_NE(treat, nullptr) << "no first aid was queued";
       EXPECT_EQ(treat->Options.AsActor(), quist);
       EXPECT_NEAR(treat->Destination.x, quist->m_Position.x, 0.5f);
       // Standing, he gets up again once the wound is dressed.
       ASSERT_EQ(hale->CurrentPose, 2);
       ASSERT_NE(treat->next, nullptr) << "nothing after the first aid";
       EXPECT_EQ(treat->next->WType, ActionKind::akPose);
       const auto near = [&] { return std::sqrt(Vec3LengthSq(hale->m_Position - quist->m_Position)) < 1.6f; };
       Until(g, 4, near);
       EXPECT_TRUE(near()) << "Hale did not walk up";
       SettleController(g);
     }},

    // Beside her, a click with the kit treats Quist at once; the kit's
    // calming shows as her adrenaline curve turning blue on the HUD.
    {"AKitsTreatmentTurnsThePatientsAdrenalineCurveBlue",
     [](Game& g) {
       ZMonster* hale = HaleAloneAt(g);
       ASSERT_NE(hale, nullptr);
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(quist, nullptr);
       const std::vector<std::string> out = g.Say("dev_give Hale \"First Aid Kit\"");
       ASSERT_TRUE(hale->m_Queue.IsHoldingUsableMedikit()) << Joined(out);
       PutActorAt(quist, hale->m_Position + Vec3(-1.1f, 0, 0));
       quist->m_Vitals.Adrenaline[5] = quist->m_Vitals.Adrenaline[6] = 0;
       g.Frames(2);
       EXPECT_NE(hud::AdrenalineCurveColour(quist->m_Vitals.Adrenaline), 0xff0000ffu);
       RightClickAhead(g, hale, 2);
       ASSERT_EQ(TheController()->Mode(), kModeMedikitAim);
       Hover(g, Middle(quist));
       ASSERT_EQ(TheController()->Mode(), kModeMedikit) << "no patient under the cursor";
       ClickAt(g, Middle(quist));
       ASSERT_NE(FindQueued(hale, ActionKind::akFirstAid), nullptr) << "no first aid was queued";
       Until(g, 3, [&] { return quist->m_Vitals.Adrenaline[6] > 0; });
       ASSERT_GT(quist->m_Vitals.Adrenaline[6], 0) << "the kit did not calm her";
       SettleController(g);
       SelectOnly(quist);
       g.Frames(2);
       EXPECT_EQ(hud::AdrenalineCurveColour(quist->m_Vitals.Adrenaline), 0xff0000ffu) << "her curve is not blue";
       // The calming runs out and the curve has its own colour again.
       Until(g, 12, [&] { return !(quist->m_Vitals.Adrenaline[6] > 0); });
       EXPECT_NE(hud::AdrenalineCurveColour(quist->m_Vitals.Adrenaline), 0xff0000ffu);
       hale->m_Queue.ClearActions(false);
       SelectOnly(hale);
       g.Frames(2);
     }},

    // Quist, standing and bleeding 4 m away: Hale walks up to her and the
    // treatment runs; she is not in the way of the walk that brings him, nor
    // of his standing up after.
    {"AKitsClickOnAStandingBleedingComradeFourMetresAwayTreatsHer",
     [](Game& g) {
       ZMonster* hale = HaleAloneAt(g);
       ASSERT_NE(hale, nullptr);
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(quist, nullptr);
       const std::vector<std::string> out = g.Say("dev_give Hale \"First Aid Kit\"");
       ASSERT_TRUE(hale->m_Queue.IsHoldingUsableMedikit()) << Joined(out);
       const ItemUsage* kit = hale->BodyInfo.GetItemInHands()->Usage();
       ASSERT_NE(kit, nullptr);
       const float usesBefore = kit->NumOfUsages;
       const Vec3 haleWas = hale->m_Position, quistWas = quist->m_Position;
       PutActorAt(quist, hale->m_Position + Vec3(-4, 0, 0));
       quist->m_Queue.ClearActions(false);
       g.Frames(2);
       ASSERT_EQ(quist->CurrentPose, 2) << "Quist is not standing";
       Wound* wound = quist->BodyInfo.AddWound(nullptr, 1, 2, 0, 2.0f);
       ASSERT_NE(wound, nullptr);
       RightClickAhead(g, hale, 2);
       ASSERT_EQ(TheController()->Mode(), kModeMedikitAim);
       Hover(g, Middle(quist));
       ASSERT_EQ(TheController()->Mode(), kModeMedikit) << "no patient under the cursor";
       ClickAt(g, Middle(quist));
       ASSERT_NE(FindQueued(hale, ActionKind::akFirstAid), nullptr) << "no first aid was queued";
       Until(g, 15, [&] { return !hale->m_Queue.Actions; });
       EXPECT_EQ(kit->NumOfUsages, usesBefore + 1) << "the kit was never used";
       EXPECT_EQ(wound->bleed, 0) << "her wound still bleeds";
       EXPECT_LT(std::sqrt(Vec3LengthSq(hale->m_Position - quist->m_Position)), 1.5f) << "Hale did not walk up";
       // He knelt beside her and gets up again: she is no obstacle to that.
       EXPECT_EQ(hale->CurrentPose, 2) << "Hale stays kneeling after treating her";
       // Closed, the wound is left as it is unless it is her only one.
       if (quist->BodyInfo.wounds == wound && !wound->next) quist->BodyInfo.ClearWounds();
       // Both go back for the lines after this one.
       PutActorAt(quist, quistWas);
       PutActorAt(hale, haleWas);
       hale->m_Queue.ClearActions(false);
       hale->m_Queue.SetPose(2, 0, true);
       Until(g, 3, [&] { return hale->CurrentPose == 2 && !hale->m_Queue.Actions; });
       ASSERT_EQ(hale->CurrentPose, 2) << "Hale did not stand up";
       SettleController(g);
     }},

    {"BareHandsOverARaiderFightHandToHandWithHimAsTheTarget",
     [](Game& g) {
       ZMonster* hale = HaleAloneAt(g);
       ASSERT_NE(hale, nullptr);
       ZMonster* pike = Actor("Raider Pike");
       ASSERT_NE(pike, nullptr);
       const Vec3 pikeWas = pike->m_Position;
       const int burst = hale->m_Aim.CursorBurstType;
       hale->m_Aim.CursorBurstType = 6;  // the fire kind of hand to hand
       PutActorAt(pike, Ahead(hale, 5));
       pike->m_Queue.ClearActions(false);
       g.Frames(2);
       Hover(g, Middle(pike));
       EXPECT_EQ(TheController()->Mode(), kModeHandToHand);
       // Pike is the controller's target, which his portrait reads.
       EXPECT_EQ(GetPortraitHooks().CurrentTarget(), pike);
       ClickAt(g, Middle(pike));
       EXPECT_NE(FindQueued(hale, ActionKind::akHandToHand), nullptr) << "no blow was queued";
       Hover(g, Ahead(hale, 3) + Vec3(2.5f, 0, 0));
       EXPECT_EQ(GetPortraitHooks().CurrentTarget(), nullptr) << "a target over the ground";
       hale->m_Aim.CursorBurstType = burst;
       hale->m_Queue.ClearActions(false);
       PutActorAt(pike, pikeWas);
       SettleController(g);
     }},

    {"AChargeInHandsIsLaidWhereTheCursorPoints",
     [](Game& g) {
       ZMonster* hale = HaleAloneAt(g);
       ASSERT_NE(hale, nullptr);
       const std::vector<std::string> out = g.Say("dev_give Hale \"Remote Charge\"");
       ASSERT_TRUE(Has(out, "Remote Charge") || hale->BodyInfo.GetItemInHands()) << Joined(out);
       RightClickAhead(g, hale, 3);
       ASSERT_EQ(TheController()->Mode(), kModePlace);
       ClickAt(g, Ahead(hale, 3));
       const QueuedAction* lay = FindQueued(hale, ActionKind::akSetTrap);
       ASSERT_NE(lay, nullptr) << "no mine was queued";
       EXPECT_NE(TheController()->Mode(), kModePlace) << "the place mode stayed";
       // The walk there (through the doorway) and the laying itself, 1.3 s.
       Until(g, 8, [&] { return hale->BodyInfo.GetItemInHands() == nullptr; });
       EXPECT_EQ(hale->BodyInfo.GetItemInHands(), nullptr) << "the charge was not laid";
       SettleController(g);
     }},

    {"AClickOnKadeWalksUpAndHisDialogueOpensAndEnds",
     [](Game& g) {
       ZMonster* kade = Actor("Kade");
       ASSERT_NE(kade, nullptr);
       PutActorAt(kade, {3, GroundBelow({3, 3, -26}), -26});  // his place at the gate
       kade->m_Queue.ClearActions(false);
       // Kade would take cover from a soldier coming near while the raiders
       // are about: the computer sides rest for this talk.
       RestComputerSides(g);
       const Vec3 at = Ahead(kade, 9);
       ZMonster* hale = HaleAloneAt(g, &at);
       ASSERT_NE(hale, nullptr);
       // Look back at the gate from beside Hale.
       char line[128];
       std::snprintf(line, sizeof line, "dev_camera %.2f %.2f %.2f 180 -35", double(at.x + 5), double(at.y + 7),
                     double(at.z + 6));
       g.Say(line);
       g.Frames(2);
       Hover(g, Middle(kade));
       ASSERT_EQ(TheController()->Mode(), kModeTalk) << "Kade is not a partner to talk to";
       UiHooks* before = &GetUiHooks();
       AnsweringUi answering({'2', kEnterKey});
       SetUiHooks(&answering);
       ClickAt(g, Middle(kade));
       // The controller only queues the talk action; it walks and talks.
       const QueuedAction* talk = FindQueued(hale, ActionKind::akTalk);
       ASSERT_NE(talk, nullptr) << "no talk was queued";
       EXPECT_EQ(talk->Options.AsActor(), kade);
       Until(g, 8, [&] { return answering.Opened() && !FindQueued(hale, ActionKind::akTalk); });
       g.Frames(2);
       SetUiHooks(before);
       EXPECT_TRUE(answering.Opened()) << "the dialogue never opened";
       EXPECT_LT(std::sqrt(Vec3LengthSq(hale->m_Position - kade->m_Position)), 4.5f);
       EXPECT_EQ(GameQuestScript().IntVariable(kKadeTalkStage), 1) << "the answer did not reach the program";
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       EXPECT_EQ(FindQueued(hale, ActionKind::akTalk), nullptr);
       g.Say("dev_ai 0");
     }},

    // The world marks of the modes follow the pointer (and outlive the
    // effects' reset of a level change): the end of a walk, the cross of a
    // kit, the spot where a held item goes down and the give pointer over a
    // member near enough.
    {"TheModesMarksFollowThePointerAndAMemberNearbyIsGivenTheItem",
     [](Game& g) {
       for (int i : {csEndPath2, csDisabled, csNoAmmo, csSpotRed, csSpotGreen, csTarget, csThrow}) {
         const Texture* t = GetControllerSprite(i).texture;
         ASSERT_NE(t, nullptr) << "sprite " << i;
         EXPECT_FALSE(t->LoadFailed()) << "sprite " << i << " is not painted";
       }
       ZMonster* hale = HaleAloneAt(g);
       ASSERT_NE(hale, nullptr);
       Controller* c = TheController();
       const auto near = [](EffItem* e, const Vec3& p, float d) {
         if (!e || e->List() != 0) return false;
         const Vec3 at = static_cast<const SpriteEffect*>(e->data)->position;
         return std::fabs(at.x - p.x) < d && std::fabs(at.z - p.z) < d;
       };
       const Vec3 ground = Ahead(hale, 4) + Vec3(1.5f, 0, 0);
       Hover(g, ground);
       ASSERT_EQ(c->Mode(), kModeMove);
       EXPECT_TRUE(near(c->ModeMarker(Controller::mkMain), ground, 0.3f)) << "no walk's end under the pointer";
       EXPECT_FALSE(near(c->ModeMarker(Controller::mkDisabled), ground, 0.3f));
       // A level change's reset of the effects keeps the mode's marks.
       EffItem* end = c->ModeMarker(Controller::mkMain);
       ASSERT_TRUE(c->IsModeSubject(end));
       EXPECT_FALSE(c->IsModeSubject(TheNameLabels().LabelEffect(*hale)));
       gEffectManager->Reset();
       Hover(g, ground + Vec3(0.5f, 0, 0));
       EXPECT_EQ(c->ModeMarker(Controller::mkMain), end) << "the walk's end went with the level's effects";
       EXPECT_TRUE(near(end, ground + Vec3(0.5f, 0, 0), 0.3f));

       const std::vector<std::string> out = g.Say("dev_give Hale \"First Aid Kit\"");
       Item* kit = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(kit, nullptr) << Joined(out);
       RightClickAhead(g, hale, 2);
       ASSERT_EQ(c->Mode(), kModeMedikitAim);
       Hover(g, ground);
       EXPECT_TRUE(near(c->ModeMarker(Controller::mkMain), ground, 0.3f)) << "no cross under the pointer";
       SettleController(g);

       // The kit on the pointer: a green spot on the ground, the give pointer over Quist beside Hale.
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(quist, nullptr);
       PutActorAt(quist, hale->m_Position + Vec3(-1.2f, 0, 0.3f));
       g.Frames(2);
       hale->BodyInfo.ClearHandsModel();
       hale->BodyInfo.RemoveItem(kit);
       c->TakeItem(kit, nullptr);
       Hover(g, ground);
       ASSERT_EQ(c->Mode(), kModeItemOnCursor);
       EXPECT_TRUE(near(c->ModeMarker(Controller::mkSpot), ground, 0.3f)) << "no drop spot under the pointer";
       EXPECT_EQ(c->CursorPicture(nullptr, nullptr), nullptr) << "a pointer over the held item";
       Hover(g, Middle(quist));
       EXPECT_EQ(c->GiveTargetUnderCursor(), quist);
       EXPECT_NE(c->CursorPicture(nullptr, nullptr), nullptr) << "no give pointer over Quist";
       EXPECT_FALSE(near(c->ModeMarker(Controller::mkSpot), quist->m_Position, 2.0f)) << "the spot shows while giving";
       ClickAt(g, Middle(quist));
       EXPECT_EQ(MainSelected(), quist) << "Quist did not take the kit";
       EXPECT_EQ(c->CursorItem() ? c->CursorItem()->item : nullptr, kit);
       // Put back: the kit goes to her hands as the mode ends.
       SettleController(g);
       SelectOnly(hale);
       g.Frames(2);
     }},

    // Full automatic: a press in the aim mode starts a line, the pointer
    // draws it out and the release sweeps the burst along it.
    {"AFullAutomaticPressDragAndReleaseSweepsTheBurst",
     [](Game& g) {
       ZMonster* hale = HaleAloneAt(g);
       ASSERT_NE(hale, nullptr);
       g.Say("dev_give Hale \"Falcon AR\" Loaded \"5.56 Ball\" 30");
       const int burst = hale->m_Aim.CursorBurstType;
       hale->m_Aim.CursorBurstType = 3;
       Controller* c = TheController();
       RightClickAhead(g, hale, 6);
       ASSERT_EQ(c->Mode(), kModeAim);
       int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
       ASSERT_TRUE(Pixel(Ahead(hale, 6) + Vec3(-2, 0, 0), &x0, &y0));
       ASSERT_TRUE(Pixel(Ahead(hale, 6) + Vec3(2, 0, 0), &x1, &y1));
       MoveMouse(x0, y0);
       g.Frames(2);
       Button(x0, y0, true);
       g.Frames(2);
       EXPECT_EQ(c->Mode(), kModeSweep) << "the press started no sweep";
       MoveMouse(x1, y1);
       g.Frames(2);
       Button(x1, y1, false);
       g.Frames(1);
       EXPECT_NE(c->Mode(), kModeSweep) << "the sweep mode stayed";
       std::vector<float> xs;
       for (const QueuedAction* n = hale->m_Queue.Actions; n; n = n->next)
         if (n->WType == ActionKind::akShot) xs.push_back(n->Destination.x);
       ASSERT_GE(xs.size(), 3u) << "no burst was queued";
       EXPECT_GT(std::fabs(xs.back() - xs.front()), 1.0f) << "the rounds were not spread along the line";
       hale->m_Aim.CursorBurstType = burst;
       hale->m_Queue.ClearActions(false);
       SettleController(g);
     }},

    // The cursor info over a raider in fire mode: the burst, the part the
    // rounds would strike and the chance of a hit (on Easy; Medium hides it).
    {"PikeUnderTheCursorInFireModeShowsTheHitChance",
     [](Game& g) {
       const int shown = ComplexityFlags[6];
       ComplexityFlags[6] = 1;
       ZMonster* hale = HaleAloneAt(g);
       ASSERT_NE(hale, nullptr);
       // A loaded rifle (the sweep's, when it ran before: a second one
       // would fill the slots the next line needs).
       const Item* held = hale->BodyInfo.GetItemInHands();
       if (!held || !held->Weapon() || held->GetRounds() < 2)
         g.Say("dev_give Hale \"Falcon AR\" Loaded \"5.56 Ball\" 30");
       ZMonster* pike = Actor("Raider Pike");
       ASSERT_NE(pike, nullptr);
       const Vec3 pikeWas = pike->m_Position;
       const int burst = hale->m_Aim.CursorBurstType;
       hale->m_Aim.CursorBurstType = 2;
       PutActorAt(pike, Ahead(hale, 6));
       pike->m_Queue.ClearActions(false);
       g.Frames(2);
       Hover(g, Middle(pike));
       ASSERT_EQ(TheController()->Mode(), kModeTarget);
       const OrderPreview& p = TheController()->LastPreview();
       EXPECT_EQ(p.Object, pike) << "the preview's shot has no target";
       EXPECT_GE(p.Zone, 0) << "the shot would not reach";
       const std::vector<std::string>& lines = MainHud::Instance()->CursorLines();
       std::string all;
       for (const std::string& l : lines) all += "[" + l + "] ";
       EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
         return std::regex_match(l, std::regex(R"(\d+(-\d+)? rounds)"));
       })) << all;
       EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
         return l.rfind("Hit: ", 0) == 0;
       })) << all;
       EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
         return std::regex_match(l, std::regex(R"(Chance [1-9]\d*%)"));
       })) << all;
       EXPECT_EQ(hale->m_Queue.Actions, nullptr) << "the preview left actions";
       ComplexityFlags[6] = shown;
       hale->m_Aim.CursorBurstType = burst;
       PutActorAt(pike, pikeWas);
       SettleController(g);
     }},

    // Last: the doll's panels stay open on the screen. A jammed, loaded
    // rifle's menu: Unload puts its magazine on the pointer; planned, the
    // action is also recorded and runs again with the plan; Drop drops it.
    {"ARightClickOnTheHandsItemOpensItsMenuUnloadsAndDrops",
     [](Game& g) {
       ZMonster* hale = HaleAloneAt(g);
       ASSERT_NE(hale, nullptr);
       g.Say("dev_give Hale \"Falcon AR\" Loaded \"5.56 Ball\" 30");
       Item* rifle = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(rifle, nullptr);
       ASSERT_NE(rifle->Weapon(), nullptr);
       ASSERT_NE(rifle->Weapon()->Clip, nullptr) << "the rifle came unloaded";
       rifle->Weapon()->Jammed = true;
       const std::vector<std::string> out = g.Say("dev_inv Hale");
       ASSERT_TRUE(Has(out, "open")) << Joined(out);
       g.Frames(2);
       // The control that shows the hands pocket, by the item under its middle.
       int x = -1, y = -1;
       FindPocketOf(ScreenManager::Current()->m_Controls, rifle, &x, &y);
       ASSERT_GE(x, 0) << "no pocket shows the rifle";
       Controller* c = TheController();
       const auto choose = [&](int action) { ChooseMenuEntry(g, x, y, action); };
       constexpr int kUnload = 1, kInfo = 12, kUnjam = 45, kUnfold = 47, kFold = 48, kDrop = 50;
       const std::vector<int> rows = c->BuildItemMenu(hale, rifle);
       ASSERT_GE(rows.size(), 5u);
       EXPECT_EQ(rows.front(), kUnload);
       EXPECT_EQ(rows[1], kFold) << "the rifle has a folded form";
       EXPECT_EQ(std::vector<int>(rows.end() - 2, rows.end()), (std::vector<int>{kDrop, kInfo}));
       EXPECT_NE(std::find(rows.begin(), rows.end(), kUnjam), rows.end());
       Item* clip = rifle->Weapon()->Clip;
       hale->m_Queue.m_PlanningState = 1;
       choose(kUnload);
       hale->m_Queue.m_PlanningState = 0;
       // The magazine comes out with the rifle's own sound, at Hale.
       EXPECT_EQ(WavesRead("Sounds\\Weapons\\RifleClipOut"), 1);
       ASSERT_NE(c->CursorItem(), nullptr) << "nothing on the pointer";
       EXPECT_EQ(c->CursorItem()->item, clip);
       EXPECT_EQ(rifle->Weapon()->Clip, nullptr);
       // Planned orders wait in the plan's list.
       const QueuedAction* planned = hale->m_Queue.m_PlannedList;
       while (planned && planned->WType != ActionKind::akDeferred) planned = planned->next;
       ASSERT_NE(planned, nullptr) << "the planned unload was not recorded";
       const ContextActionOrder* order = planned->Options1.AsRecord<ContextActionOrder>();
       ASSERT_NE(order, nullptr);
       EXPECT_EQ(order->Action, kUnload);
       // The plan runs: the rifle loaded again gives its magazine to the plan.
       const ContextActionOrder replay = *order;
       FreeActionList(&hale->m_Queue.m_PlannedList);
       hale->m_Queue.m_PlannedTail = nullptr;
       c->CursorItem()->item = nullptr;
       SettleController(g);
       ASSERT_TRUE(rifle->PlugIn(clip));
       GetItemUseHooks().ContextAction(hale, &replay);
       EXPECT_EQ(rifle->Weapon()->Clip, nullptr) << "the recorded unload did not run";
       ASSERT_NE(hale->m_Queue.m_PendingUse, nullptr);
       EXPECT_EQ(static_cast<PendingUse*>(hale->m_Queue.m_PendingUse)->item, clip);
       ASSERT_TRUE(rifle->PlugIn(clip));
       hale->m_Queue.SetPendingUse(nullptr, nullptr);
       // Recorded for a cell where nothing lies now: the rest of the plan goes.
       ContextActionOrder gone = replay;
       gone.CellX += 7;
       hale->m_Queue.QueueMoveTo(Ahead(hale, 3), 0, 0);
       ASSERT_NE(hale->m_Queue.Actions, nullptr);
       GetItemUseHooks().ContextAction(hale, &gone);
       EXPECT_EQ(hale->m_Queue.Actions, nullptr) << "the plan went on without its item";
       // The stock folds and unfolds: the same rifle, another form, still in hand.
       choose(kFold);
       EXPECT_EQ(rifle->This->Name, "Falcon AR Folded");
       EXPECT_EQ(hale->BodyInfo.GetItemInHands(), rifle);
       choose(kUnfold);
       EXPECT_EQ(rifle->This->Name, "Falcon AR");
       choose(kDrop);
       EXPECT_NE(c->Mode(), kModeMenu) << "the menu stayed open";
       Until(g, 2, [&] { return hale->BodyInfo.GetItemInHands() != rifle; });
       EXPECT_NE(hale->BodyInfo.GetItemInHands(), rifle) << "the rifle is still in his hands";
       // A rifle in hand is put away into the first free weapon slot.
       constexpr int kPutAway = 53;
       g.Say("dev_give Hale \"Longbow SR\"");
       Item* longbow = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(longbow, nullptr);
       g.Frames(2);
       x = y = -1;
       FindPocketOf(ScreenManager::Current()->m_Controls, longbow, &x, &y);
       ASSERT_GE(x, 0) << "no pocket shows the rifle";
       choose(kPutAway);
       EXPECT_EQ(hale->BodyInfo.GetItemInHands(), nullptr) << "the rifle is still in his hands";
       const PocketData* slot = hale->Inventory->FindPocketOf(longbow);
       ASSERT_NE(slot, nullptr) << "the rifle left his pockets";
       EXPECT_TRUE(slot->m_Type == ptShoulderLeft || slot->m_Type == ptShoulderRight || slot->m_Type == ptNeck)
           << slot->m_Type;
       // Every slot taken: nothing to put the next one away into. The
       // put-away key does it once the slot is free again.
       g.Say("dev_give Hale \"Ranger 12\"");
       Item* shotgun = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(shotgun, nullptr);
       EXPECT_FALSE(HolsterHandsItem(hale, true)) << DescribePocketSet(*hale->Inventory);
       const std::vector<int> full = c->BuildItemMenu(hale, shotgun);
       EXPECT_EQ(std::find(full.begin(), full.end(), kPutAway), full.end());
       delete const_cast<PocketData*>(slot)->RemoveItem(longbow);
       Key(SDL_SCANCODE_X, SDLK_x);
       g.Frames(3);
       EXPECT_EQ(hale->BodyInfo.GetItemInHands(), nullptr) << "X left the shotgun in his hands";
       EXPECT_EQ(hale->Inventory->FindPocketOf(shotgun), slot);
       // A full machine-gun belt pours into two ammunition boxes: it becomes
       // one, the other rides the pointer.
       constexpr int kToBoxes = 46;
       g.Say("dev_give Hale \"Anvil Belt\" Loaded \"7.62 Ball\" 100");
       Item* belt = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(belt, nullptr);
       ASSERT_EQ(belt->GetRounds(), 100);
       g.Frames(2);
       x = y = -1;
       FindPocketOf(ScreenManager::Current()->m_Controls, belt, &x, &y);
       ASSERT_GE(x, 0) << "no pocket shows the belt";
       choose(kToBoxes);
       EXPECT_EQ(belt->This->Name, "7.62 Box");
       EXPECT_EQ(belt->GetRounds(), 50);
       ASSERT_NE(c->CursorItem(), nullptr) << "no second box on the pointer";
       Item* second = c->CursorItem()->item;
       ASSERT_NE(second, nullptr);
       EXPECT_EQ(second->This->Name, "7.62 Box");
       EXPECT_EQ(second->GetRounds(), 50);
       c->CursorItem()->item = nullptr;
       delete second;
       SettleController(g);
     }},

    // What the pointer is over, by kind: a member, a raider in sight, his
    // corpse, the house door (its switch); the world pick under a still
    // pointer follows the camera.
    {"UnderThePointerAMemberARaiderTheDoorAndACorpse",
     [](Game& g) {
       ZMonster* hale = HaleAloneAt(g);
       ASSERT_NE(hale, nullptr);
       Controller* c = TheController();
       ZMonster* quist = Actor("Quist");
       ZMonster* dunn = Actor("Raider Dunn");
       ASSERT_NE(quist, nullptr);
       ASSERT_NE(dunn, nullptr);
       PutActorAt(quist, Ahead(hale, 4) + Vec3(-2, 0, 0));
       PutActorAt(dunn, Ahead(hale, 5) + Vec3(2, 0, 0));
       dunn->m_Queue.ClearActions(false);
       g.Frames(3);
       CursorTarget t;
       const auto under = [&](const Vec3& p) -> int {
         int x = 0, y = 0;
         t = CursorTarget{};
         if (!Pixel(p, &x, &y)) return ckNothing;
         MoveMouse(x, y);
         g.Frames(2);
         c->ClassifyUnderCursor(x, y, &t);
         return t.kind;
       };
       EXPECT_EQ(under(Middle(quist)), ckOwnActor);
       EXPECT_EQ(t.actor, quist);
       EXPECT_EQ(under(Middle(dunn)), ckHostileActor);
       EXPECT_EQ(t.actor, dunn);
       g.Say("dev_kill \"Raider Dunn\"");
       g.Seconds(2);
       ASSERT_TRUE(dunn->IsDead());
       EXPECT_EQ(under(dunn->m_Position + Vec3(0, 0.2f, 0)), ckDeadActor);
       EXPECT_EQ(t.actor, dunn);

       // The world point under a pointer that stays put moves with the camera.
       Vec3 before, after;
       ASSERT_TRUE(under(Ahead(hale, 2)) == ckNothing && c->PickWorldPoint(&before, 0, false));
       const Vec3 p = hale->m_Position;
       char line[128];
       std::snprintf(line, sizeof line, "dev_camera %.2f %.2f %.2f 0 -50", double(p.x + 3), double(p.y + 9),
                     double(p.z - 8));
       g.Say(line);
       g.Frames(1);
       ASSERT_TRUE(c->PickWorldPoint(&after, 0, false));
       EXPECT_GT(Vec3LengthSq(after - before), 1.0f) << "the pick kept the old camera's point";

       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       Vec3 lo, hi;
       ASSERT_TRUE(w->SwitchObjectBox(1, lo, hi));
       PutActorAt(hale, Vec3((lo.x + hi.x) / 2, 0, lo.z - 5));
       g.Say("dev_camera 8.5 3 -2 0 -12");
       g.Frames(1);
       EXPECT_EQ(under((lo + hi) * 0.5f), ckSwitch);
       EXPECT_EQ(t.value, 1);

       SettleController(g);
     }},

    // The grenade's pin pulled from its menu: the message goes round player
    // 0 (this machine) and the grenade lies armed at his feet.
    {"APulledPinLetsTheGrenadeGoArmedAtHisFeet",
     [](Game& g) {
       ZMonster* hale = HaleAloneAt(g);
       ASSERT_NE(hale, nullptr);
       g.Say("dev_give Hale \"Defensive Hand Grenade M61\"");
       Item* grenade = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(grenade, nullptr);
       ASSERT_NE(grenade->Grenade, nullptr);
       g.Frames(2);
       int x = -1, y = -1;
       FindPocketOf(ScreenManager::Current()->m_Controls, grenade, &x, &y);
       if (x < 0) {
         g.Say("dev_inv Hale");
         g.Frames(2);
         FindPocketOf(ScreenManager::Current()->m_Controls, grenade, &x, &y);
       }
       ASSERT_GE(x, 0) << "no pocket shows the grenade";
       constexpr int kPullPin = 51;
       ChooseMenuEntry(g, x, y, kPullPin);
       Until(g, 1, [&] { return hale->BodyInfo.GetItemInHands() != grenade; });
       EXPECT_NE(hale->BodyInfo.GetItemInHands(), grenade) << "the grenade is still in his hands";
       EXPECT_EQ(hale->m_Queue.ItemUse, nullptr);
       EXPECT_TRUE(grenade->Grenade->Armed) << "the pin is in";
       WorldObject* lying = grenade->Grenade->Grenade;
       ASSERT_NE(lying, nullptr) << "the grenade is on no ground object";
       EXPECT_LT(Vec3Distance(lying->m_Position, hale->m_Position), 1.5f);
     }},
};

}  // namespace

SQ_E2E_LINES(ControllerWiringLines, kControllerWiringLines, "--level", "DEMO");
