// The name labels over the actors' heads: per actor the text drawn into a
// texture of its own and the label effect that shows it. The actors ask for
// theirs through ActorLabels; the shell writes a side's name over another
// side's soldiers (MakeLabel).
#pragma once
#include <cstdint>
#include <unordered_map>

#include "Monster/actors/ActorLabels.h"
#include "Monster/actors/ActorPictures.h"

struct EffItem;

class NameLabels : public ActorLabels {
 public:
  NameLabels() = default;
  NameLabels(const NameLabels&) = delete;
  NameLabels& operator=(const NameLabels&) = delete;
  ~NameLabels() override;

  void Rebuild(ZMonster& actor) override;
  void TakeDown(ZMonster& actor) override;
  void Place(ZMonster& actor) override;
  void OnSelected(ZMonster& actor) override;
  void OnDeselected(ZMonster& actor) override;

  // A label of that text and colour over the actor, in place of his own.
  void MakeLabel(ZMonster& actor, const char* text, std::uint32_t argb);
  // What the actor's own label shows: the name, or "CHEATER" for the main
  // character of a cheated game.
  static const char* LabelText(const ZMonster& actor);
  // The effect that shows the actor's label (null: none).
  EffItem* LabelEffect(const ZMonster& actor) const;
  bool IsLabel(const EffItem* item) const override;
  // The end of the run: the labels' pictures go, their effects are left to
  // the effect list's own clean-up.
  void Forget();

 private:
  struct Label {
    EffItem* effect = nullptr;
    TextLabel text;
  };
  std::unordered_map<const ZMonster*, Label> m_Labels;
};

// The game's labels.
NameLabels& TheNameLabels();
