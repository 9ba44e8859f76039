/*
 * Shows the actors a quest offers for hire and reports the chosen one as a quest event.
 * OpenHireScreen first fills a static list of slots from the names, then opens the screen, which
 * reads that list while drawing and selecting. The list stores actor ids, so each use looks the
 * actor up again and copes with one that has gone. Clicks reach the screen through static handlers
 * that find it by the control's m_Owner. Choosing raises the event and returns to the main screen.
 */
#include "menus/HireScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "inventory/pockets/PocketSet.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "platform/text/Encoding.h"
#include "quest/QuestEvents.h"
#include "render/ScreenScale.h"
#include "ui/FacePictures.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TextList.h"
#include "ui/UiRender.h"

namespace {

// Positions and sizes here are in unscaled layout units; the constructor and Draw both multiply
// them by the UI scale, so the clickable areas and the drawn faces stay aligned.
constexpr float kHireSlotX[kHireSlots] = {197, 266.5f, 336, 404, 473.5f, 543};
constexpr float kHireSlotY = 116.5f, kHireSlotW = 64, kHireSlotH = 125;
constexpr float kHireNameY = 192;
constexpr int kExperienceSkill = 12;
constexpr std::uint32_t kHireTextColour = 0xff000000u;

// A null name on either side matches nothing, so unnamed actors are passed over.
bool HireNamesMatch(const char* a, const char* b) { return a && b && plat::text::EqualNoCase(a, b); }

// Makes a picture at a scaled position that does nothing when clicked. Controls meant as buttons,
// such as OK and Cancel, must replace both handlers afterwards.
std::unique_ptr<Control> HirePicture(float x, float y, const char* normal, const char* pressed) {
  auto c = std::make_unique<Control>(int(x * UiScaleX()), int(y * UiScaleY()), normal, pressed, nullptr);
  c->m_OnPress = Control::NoAction;
  c->m_OnRelease = Control::NoAction;
  return c;
}

const char* HireSkillName(int skill) {
  const char* name = SkillName(skill);
  return name ? name : "";
}

// The cast holds only for controls whose m_Owner was set to a HireScreen, as the constructor does
// for the slots and OK.
HireScreen* HireOwner(Control* c) { return static_cast<HireScreen*>(c->m_Owner); }

void HireSlotRelease(Control* c) {
  Control::DefaultRelease(c);
  // The slot number is not stored in the control, so it is found by comparing pointers with
  // m_Slots.
  if (HireScreen* s = HireOwner(c))
    for (int i = 0; i < kHireSlots; ++i)
      if (s->m_Slots[i] == c) s->SelectCandidate(i);
}

void HireOkRelease(Control* c) {
  Control::DefaultRelease(c);
  if (HireScreen* s = HireOwner(c)) s->Choose();
}

// Cancel leaves already on the press.
void HireCancelPress(Control* c) {
  Control::DefaultPress(c);
  ScreenManager::Open(ScreenId::MainHud);
}

}  // namespace

ZMonster* HireCandidate::Actor() const { return gumid >= 0 ? FindActorByGUMID(gumid) : nullptr; }

std::array<HireCandidate, kHireSlots>& HireCandidates() {
  // Static, so the candidates exist before the screen is created and remain after it is destroyed.
  static std::array<HireCandidate, kHireSlots> candidates;
  return candidates;
}

std::string HireEquipmentText(const std::vector<std::string>& itemNames) {
  std::string text = GetLocalString(910, "");
  if (itemNames.empty()) {
    text += GetLocalString(911, "");
  } else {
    for (std::size_t i = 0; i < itemNames.size(); ++i) {
      if (i) text += ",";
      text += itemNames[i];
      // Stops adding once the limit is passed, and the cut below trims the rest. A text of 195
      // characters plus a comma and a 10-letter name reaches 206 and is cut to 199.
      if (text.size() > kHireEquipmentMax) break;
    }
  }
  if (text.size() > kHireEquipmentMax) text.resize(kHireEquipmentMax);
  return text;
}

// Sorts skill numbers, not values, so the caller can still look up both the name and the value. If
// skills 3 and 7 both stand at 50, skill 7 comes first.
std::array<int, 3> BestHireSkills(const int (&values)[26]) {
  std::vector<int> order;
  for (int s = 0; s < kSkillCount; ++s)
    if (s != kExperienceSkill) order.push_back(s);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (values[a] != values[b]) return values[a] > values[b];
    return a > b;
  });
  return {order[0], order[1], order[2]};
}

HireCandidate MakeHireCandidate(const char* name) {
  HireCandidate c;
  // Set before the search, so a name without an actor still takes up a slot. Its gumid stays -1
  // and Actor() gives null, which Draw and SelectCandidate treat as nobody there.
  c.present = true;
  ZMonster* found = nullptr;
  for (int i = 0, n = LiveActorCount(); i < n; ++i)
    if (ZMonster* a = LiveActor(i); a && HireNamesMatch(a->Name, name)) found = a;
  if (!found) {
    LogMessage(5, "Hire screen: no actor is named \"%s\"", name ? name : "");
    return c;
  }
  c.gumid = found->GUMID;
  std::vector<std::string> items;
  // An actor without an inventory leaves the list empty and so gets the text for carrying nothing.
  // Items without a definition have no name to show and are skipped.
  if (found->Inventory)
    for (Item* item : found->Inventory->CollectItems(false, true))
      if (item && item->This) items.push_back(item->This->DisplayName);
  c.equipment = HireEquipmentText(items);
  return c;
}

void HireScreen::SetCandidates(const char* const* names, int count) {
  auto& slots = HireCandidates();
  // Clears the previous offer first, so a shorter list leaves no old candidates in the later
  // slots.
  slots.fill(HireCandidate{});
  // Counts filled slots separately from the names read, so blanks leave no gap: "A", "", "B" go to
  // slots 0 and 1. Draw relies on this when it stops at the first slot that is not present.
  int next = 0;
  for (int i = 0; i < count && i < kHireSlots; ++i)
    if (names && names[i] && *names[i]) slots[std::size_t(next++)] = MakeHireCandidate(names[i]);
}

HireScreen::HireScreen() {
  m_ScreenNumber = ScreenId::Hire;
  const float xs = UiScaleX(), ys = UiScaleY();
  UiRenderer& r = UiRender();
  m_Cursor = r.LoadBmpTexture("Menu\\Cursors\\CurMENUBullet.sqb", "HUD\\");
  // Drawn in the order added and hit last added first: the panel and the
  // frames below, the face slots and the buttons on top.
  Add(HirePicture(153, 29, "HireCharHUD\\back.sqb", nullptr));
  Add(HirePicture(340, 260, "HireCharHUD\\HistoryFrame.sqb", nullptr));
  m_Scroller = &Add<Scroller>(int(597 * xs), int(277 * ys), "HireCharHUD\\scroller_back.sqb", nullptr);
  m_Scroller->m_Vertical = 1;
  // One picture serves the thumb both at rest and while grabbed.
  m_Scroller->m_Thumb = m_Scroller->m_GrabbedThumb = r.LoadBmpTexture("HireCharHUD\\scroller_pimpa.sqb", "HUD\\");
  for (int i = 0; i < kHireSlots; ++i) {
    // The slots have no picture of their own; they are only click areas over what Draw paints by
    // hand.
    auto* slot = &Add<Control>();
    slot->m_X = int(kHireSlotX[i] * xs);
    slot->m_Y = int(kHireSlotY * ys);
    slot->m_Width = int(kHireSlotW * xs);
    slot->m_Height = int(kHireSlotH * ys);
    // The press marks the slot, so that its release counts as a click.
    slot->m_OnPress = Control::DefaultPress;
    slot->m_OnRelease = HireSlotRelease;
    slot->m_Owner = this;
    m_Slots[i] = slot;
  }
  m_Ok = Add(HirePicture(450, 500, "HireCharHUD\\okup.sqb", "HireCharHUD\\okdown.sqb"));
  m_Ok->m_OnPress = Control::DefaultPress;
  m_Ok->m_OnRelease = HireOkRelease;
  m_Ok->m_Owner = this;
  m_Cancel = Add(HirePicture(535, 500, "HireCharHUD\\CancelUp.sqb", "HireCharHUD\\CancelDown.sqb"));
  m_Cancel->m_DisabledPic = m_Cancel->m_PressedPic;
  m_Cancel->m_OnPress = HireCancelPress;
  m_Cancel->m_OnRelease = Control::DefaultRelease;
  m_Equipment = std::make_unique<TextList>(int((143 - 10) * xs), int((183 - 10) * ys), int((195 + 5) * xs),
                                           int((276 + 5) * ys), 1);
  m_History = std::make_unique<TextList>(int(252 * xs), int(225 * ys), int(345 * xs), int(265 * ys), 2);
  // The history list shares this scroller with Draw, which reads the scroll position from it every
  // frame.
  m_History->AttachScroller(m_Scroller);
}

HireScreen::~HireScreen() = default;

void HireScreen::SelectCandidate(int slot) {
  if (slot < 0 || slot >= kHireSlots) return;
  const HireCandidate& c = HireCandidates()[std::size_t(slot)];
  ZMonster* actor = c.present ? c.Actor() : nullptr;
  // Returns before anything changes, so clicking an empty slot keeps the earlier selection and its
  // texts.
  if (!actor) return;
  m_Selected = slot;
  const std::string& history = actor->m_Identity.Biography;
  m_History->Clear();
  m_History->AddLine("^", kHireTextColour, 2, 0);
  m_History->AddLine(history.empty() ? GetLocalString(935, "") : history.c_str(), kHireTextColour, 2, 0);
  m_History->AddLine("^", kHireTextColour, 2, 0);
  m_History->AttachScroller(m_Scroller);
  m_Equipment->Clear();
  m_Equipment->AddLine(c.equipment.empty() ? GetLocalString(936, "") : c.equipment.c_str(), kHireTextColour, 1, 0);
}

void HireScreen::Choose() {
  // Nothing is selected before the first draw, and -1 must not be used as an index below.
  if (m_Selected < 0) return;
  const HireCandidate& c = HireCandidates()[std::size_t(m_Selected)];
  ZMonster* actor = c.present ? c.Actor() : nullptr;
  // The actor left the game while the screen was open: nobody to hire.
  if (!actor || !actor->Name) return;
  char event[128];
  // Quest scripts see exactly this text, so its wording is part of the interface. A name too long
  // for the buffer is cut short.
  std::snprintf(event, sizeof event, "%s selected", actor->Name);
  RaiseQuestEvent(event);
  ScreenManager::Open(ScreenId::MainHud);
}

void HireScreen::Draw(float dt) {
  if (m_Hidden) return;
  if (m_Selected < 0) {
    // Set even before the attempt, because SelectCandidate leaves m_Selected alone when slot 0 has
    // no actor, and the attempt would otherwise be repeated on each frame.
    m_Selected = 0;
    SelectCandidate(0);
  }
  Window::Draw(dt);
  // Takes over the scroller's position before the list is drawn, so the text follows the thumb in
  // the same frame.
  m_History->ScrollFromScroller(m_Scroller);
  m_History->Draw(dt);
  m_Equipment->Draw(dt);
  const float xs = UiScaleX(), ys = UiScaleY();
  UiRenderer& r = UiRender();
  if (!m_SelectionFrame) m_SelectionFrame = r.LoadBmpTexture("HireCharHUD\\FaceSel.sqb", "HUD\\");
  Texture* frame = m_SelectionFrame;
  const int lineHeight = r.GetTextHeight("I", 0);
  const auto& slots = HireCandidates();
  for (int i = 0; i < kHireSlots; ++i) {
    const HireCandidate& c = slots[std::size_t(i)];
    const float slotX = kHireSlotX[i] * xs, slotY = kHireSlotY * ys;
    const float slotW = kHireSlotW * xs, slotH = kHireSlotH * ys;
    // The frame goes down before the face and the text, so they appear on top of it.
    if (i == m_Selected && frame) r.DrawSprite(frame, slotX, slotY);
    if (!c.present) break;
    // A candidate whose actor is gone keeps an empty slot.
    ZMonster* actor = c.Actor();
    if (!actor) continue;
    if (Texture* face = FacePicture(actor->m_Identity.Face, FaceKind::Face)) {
      const float w = PictureWidth(face), h = PictureHeight(face);
      // Centred across the slot but only a quarter of the spare height from the top, which leaves
      // more room below for the text.
      r.DrawSprite(face, slotX + (slotW - w) / 2, slotY + (slotH - h) / 4);
    }
    // Centres a line within the slot: at scale 1, a text 40 wide in the first slot starts at 197 +
    // (64 - 40) / 2 = 209.
    auto centred = [&](const char* text, float y) {
      const int w = r.GetTextWidth(text, 0);
      r.DrawText2D(int(slotX + (slotW - float(w)) / 2), int(y), text, kHireTextColour, 0);
    };
    float y = kHireNameY * ys;
    centred(actor->Name ? actor->Name : "", y);
    // The extra 3 sets the name apart from the figures. At scale 1 with a line height of 10, the
    // name is at 192, experience at 205 and the skills at 215, 225 and 235.
    y += float(lineHeight + 3);
    char line[96];
    std::snprintf(line, sizeof line, "%s:%d", HireSkillName(kExperienceSkill), actor->SkillInfo.Get(kExperienceSkill));
    centred(line, y);
    int values[kSkillCount];
    for (int s = 0; s < kSkillCount; ++s) values[s] = actor->SkillInfo.Get(s);
    for (int s : BestHireSkills(values)) {
      y += float(lineHeight);
      std::snprintf(line, sizeof line, "%s:%d", HireSkillName(s), values[s]);
      centred(line, y);
    }
  }
}

void OpenHireScreen(const char* const* names, int count) {
  // The list must be filled before the screen opens, because the first draw selects slot 0 from
  // it.
  HireScreen::SetCandidates(names, count);
  ScreenManager::Open(ScreenId::Hire);
}

std::unique_ptr<Window> CreateHireScreen() { return std::make_unique<HireScreen>(); }
