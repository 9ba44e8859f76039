/*
 * Keeps a map from actor to floating name label, each entry holding the text's picture and the
 * effect that shows it. Rebuild decides who has a label, Place moves it and switches it on or off,
 * and the selection handlers switch it between Place calls. Effects belong to ActorNeighbours and
 * can end on their own, so an entry may outlive its effect.
 */
#include "tactical/hud/NameLabels.h"

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorPictures.h"
#include "Monster/actors/ZMonster.h"
#include "rules/Cheats.h"

namespace {
constexpr std::uint32_t kOwnLabelColour = 0xFFFFFF00u;
// The label floats this far above the top of the collision box when made,
// and this far above the head point while it follows the actor.
constexpr float kLabelLift = 0.33f;
constexpr float kLabelHeadLift = 0.375f;

Vec3 LabelAnchor(ZMonster& a) { return a.m_Position + Vec3(0, a.GetCollisionBox()->max.y + kLabelLift, 0); }
}  // namespace

NameLabels::~NameLabels() { Forget(); }

void NameLabels::TakeDown(ZMonster& actor) {
  auto it = m_Labels.find(&actor);
  if (it == m_Labels.end()) return;
  ActorHooks& h = ActorNeighbours();
  // Before the erase: the effect was given a raw pointer to the picture this entry owns.
  if (EffItem* e = it->second.effect; e && h.IsEffectAlive(e)) h.DestroyEffect(e);
  m_Labels.erase(it);
}

void NameLabels::Rebuild(ZMonster& a) {
  // The null test on Name also guards LabelText, which returns it unchecked.
  const bool qualifies = a.Name && (a.m_Identity.QuestSide == ZMonster::kFirstQuestSide || a.IsOnLocalSide());
  // A label stays only while its actor qualifies: one that left the player's
  // side takes its label down instead of leaving it drawn.
  TakeDown(a);
  if (qualifies) MakeLabel(a, LabelText(a), kOwnLabelColour);
}

// Read only when a label is made, so a later change of the cheat flag shows after the next
// Rebuild.
const char* NameLabels::LabelText(const ZMonster& a) { return Cheats().used && a.GUMID == 0 ? "CHEATER" : a.Name; }

void NameLabels::MakeLabel(ZMonster& actor, const char* text, std::uint32_t argb) {
  TakeDown(actor);
  Label l;
  l.text = MakeTextLabel(text, argb);
  if (!l.text.picture) return;
  l.effect = ActorNeighbours().SpawnLabelEffect(LabelAnchor(actor), l.text.picture.get(), &actor);
  m_Labels[&actor] = std::move(l);
}

void NameLabels::Place(ZMonster& a) {
  auto it = m_Labels.find(&a);
  if (it == m_Labels.end() || !it->second.effect) return;
  ActorHooks& h = ActorNeighbours();
  EffItem*& effect = it->second.effect;
  if (!h.IsEffectAlive(effect)) {
    // The reference writes into the map: the entry keeps its picture, from which OnDeselected can
    // spawn a new effect.
    effect = nullptr;
    return;
  }
  // Head height is used as a world y: 1.6 puts the label at 1.975.
  h.SetEffectPosition(effect, {a.m_Position.x, a.GetHeadHeight() + kLabelHeadLift, a.m_Position.z});
  h.SetEffectRunning(effect, a.IsOnLocalSide() ? a.Selected != 0 : a.IsVisible());
}

void NameLabels::OnSelected(ZMonster& actor) {
  auto it = m_Labels.find(&actor);
  if (it != m_Labels.end() && it->second.effect) ActorNeighbours().SetEffectRunning(it->second.effect, true);
}

void NameLabels::OnDeselected(ZMonster& actor) {
  auto it = m_Labels.find(&actor);
  if (it == m_Labels.end() || !it->second.text.picture) {
    if (actor.IsOnLocalSide()) Rebuild(actor);
    return;
  }
  ActorHooks& h = ActorNeighbours();
  EffItem*& effect = it->second.effect;
  if (!effect || !h.IsEffectAlive(effect))
    effect = h.SpawnLabelEffect(LabelAnchor(actor), it->second.text.picture.get(), &actor);
  if (effect) h.SetEffectRunning(effect, false);
}

EffItem* NameLabels::LabelEffect(const ZMonster& actor) const {
  auto it = m_Labels.find(&actor);
  return it == m_Labels.end() ? nullptr : it->second.effect;
}

bool NameLabels::IsLabel(const EffItem* item) const {
  // Entries whose effect ended hold null, so a null item would otherwise match them.
  if (!item) return false;
  for (const auto& [actor, label] : m_Labels)
    if (label.effect == item) return true;
  return false;
}

void NameLabels::Forget() { m_Labels.clear(); }

NameLabels& TheNameLabels() {
  static NameLabels labels;
  return labels;
}
