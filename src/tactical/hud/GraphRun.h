// The run of an actor's behaviour graph the HUD shows: a parameter
// demonstration the player confirms with the HUD's Done button. One at a
// time; the HUD owns it while it runs (the main HUD window itself is made
// afresh at each opening of the tactical screen).
#pragma once
#include <memory>

namespace hud {

class GraphRunRecord {
 public:
  virtual ~GraphRunRecord() = default;
  // The Done button: the demonstrated orders are taken.
  virtual void Finish() = 0;
};

// The record shown (null: none). Setting one replaces and frees the old one.
GraphRunRecord* GraphRun();
void SetGraphRun(std::unique_ptr<GraphRunRecord> record);
std::unique_ptr<GraphRunRecord> TakeGraphRun();
// The Done button's release.
void GraphRunDone();

}  // namespace hud
