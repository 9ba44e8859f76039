/*
 * Builds a standalone copy of a character for the info screen and plays a fixed set of animations
 * on it. Build loads the body, hangs the held model on it and starts demonstration 0; Play and
 * Step then drive it, and Model hands it out for drawing. The body keeps a bare pointer to the
 * held model, so the two have to be released in the right order. Until Build succeeds, Model gives
 * null, State gives -1 and Step does nothing.
 */
#include "strategic/screens/PreviewBody.h"

#include <cmath>
#include <string>

#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "models/ModelRef.h"
#include "models/MotionData.h"
#include "models/PreviewActor.h"
#include "models/SceneModel.h"
#include "packages/PackArchive.h"
#include "strategic/CharacterList.h"

const int PreviewBody::kDemoStates[PreviewBody::kDemoCount] = {69, 135, 137, 102, 91, 90, 59};

// The stand-in body; what he wears is asked of the man himself while he
// is still on the list.
class PreviewBody::Body : public PreviewActor {
 public:
  int gumid = -1;
  // Kind 0 passes without asking anyone. Other kinds look the man up by GUMID on each call, so
  // once he has left the list they fail instead of touching a stale pointer.
  bool TestAnimCondition(int kind, int value) const override {
    if (kind == 0) return true;
    const CharacterEntry* e = FindCharacterByGUMID(gumid);
    return e && e->actor && e->actor->TestAnimCondition(kind, value);
  }
};

PreviewBody::PreviewBody() = default;
PreviewBody::~PreviewBody() = default;

bool PreviewBody::Build(const ZMonster& a) {
  // The body goes first because it points into the held model. A failed build therefore leaves
  // both empty, not the previous man.
  body_.reset();
  held_.reset();
  const std::string name = a.m_Model ? a.m_Model->Name() : std::string();
  auto body = std::make_unique<Body>();
  if (name.empty() || !body->Load("Actors\\" + name)) {
    LogMessage(4, "Personal info: no body for %s (model \"%s\")", a.Name ? a.Name : "?", name.c_str());
    return false;
  }
  body->gumid = a.GUMID;
  body->skinVariant = a.GetSkinVariant();
  body->handsType = a.GetHandsType();
  body->speedFactor = 1.0f / kAnimationSpeed;
  // What he holds: a model of its own, outside every level.
  if (a.InHandsModel && a.InHandsModel->IsLoaded() && !a.InHandsModel->IsMissing()) {
    const std::string path = "Actors\\" + a.InHandsModel->Name();
    PackArchive* pack = nullptr;
    // The packs are searched from the highest index down and the first one containing the path
    // wins; the pack stays null when none has it.
    for (int i = kModelPackCount - 1; i >= 0 && !pack; --i)
      if (ModelPack(i) && ModelPack(i)->Contains(path)) pack = ModelPack(i);
    held_ = std::make_unique<SceneModel>(pack, path, nullptr);
    body->HoldWeapon(held_.get());
    // The body may not have taken the weapon; the model is then dropped and the hands fields keep
    // their defaults.
    if (body->Weapon()) {
      body->handsItem = a.InHandsModel->Name();
      body->weaponKind = a.HeldWeaponKind();
    } else {
      held_.reset();
    }
  }
  body_ = std::move(body);
  Play(0);
  return true;
}

void PreviewBody::Play(int index) {
  // The second addition keeps negative indices in range: 7 gives 0, and -1 gives (-1 + 7) % 7 = 6.
  demo_ = ((index % kDemoCount) + kDemoCount) % kDemoCount;
  if (body_) body_->Play(kDemoStates[demo_]);
}

int PreviewBody::State() const { return body_ ? body_->currentState : -1; }

void PreviewBody::Step(float real) {
  if (!body_ || !std::isfinite(real) || real < 0) return;
  // Motion with no items left has run out, so the same state is started again before the step.
  if (body_->Motion() && body_->Motion()->ItemCount() == 0) body_->Play(kDemoStates[demo_]);
  body_->Step(real);
}

SceneModel* PreviewBody::Model() const { return body_ ? body_->BodyModel() : nullptr; }
