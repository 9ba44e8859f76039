// The modeler's parameter dialog: edits a copy of one node's sub-action data
// and writes it back on OK; Cancel leaves the node as it was. Its controls
// go on the modeler's own control list after the screen's, so a click over
// the dialog reaches it first.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ai/graph/ActionNodes.h"
#include "ui/InputCode.h"

class Control;
class EditBox;
class Scroller;
class TableList;
class Texture;
struct ControlLink;

namespace modeler {

class ActionParamDialog {
 public:
  // Null when the node has no data a dialog can edit.
  static std::unique_ptr<ActionParamDialog> Open(graph::StandartAction& node, ControlLink*& controls);
  ~ActionParamDialog();
  ActionParamDialog(const ActionParamDialog&) = delete;
  ActionParamDialog& operator=(const ActionParamDialog&) = delete;

  graph::StandartAction* Node() const { return node_; }
  int NodeAUID() const { return auid_; }
  graph::SAData& Copy() const { return *copy_; }

  // OK: the time typed for a look-around is read first; a time that is not
  // a number above 0 keeps the dialog open (false, with the message).
  bool Confirm(std::string* why);
  // The node's data becomes a copy of the edited one.
  void Apply();
  // Keys while the dialog is open: a look-around's time box takes the typing.
  bool OnKey(InputCode code);

  // The button the player let go of last (read and cleared by the screen,
  // which closes the dialog outside the control's own callback).
  enum Request { rqNone, rqOk, rqCancel };
  Request TakeRequest();
  void Ask(Request r) { request_ = r; }

  // The values the controls hand to the copy (their release callbacks).
  void TillDefeatedChanged();
  void TrackChanged(Scroller* track);
  // A release on the fire-type table: the cell under the pixel gives the aim
  // kind (its row among the offered ones) and the fire mode (its column
  // less one); outside the table nothing changes.
  void ClickFireTable(int x, int y);
  // The plate, under the dialog's controls.
  void DrawBack();
  // The dialog's own drawing over its controls (the fire-type table).
  void Draw(float dt);

  Control* Background() const { return background_; }
  Control* OkButton() const { return ok_; }
  Control* CancelButton() const { return cancel_; }
  Control* TillDefeated() const { return toggle_; }
  Scroller* DistanceTrack() const { return distance_; }
  Scroller* RoleTrack() const { return role_; }
  Scroller* RangeTrack() const { return range_; }
  EditBox* TimeBox() const { return time_; }
  TableList* FireTable() const { return fireTable_.get(); }

 private:
  ActionParamDialog(graph::StandartAction& node, std::unique_ptr<graph::SAData> copy, ControlLink*& controls);
  void Build();
  void FillFireTable();
  Control* Add(Control* c);

  graph::StandartAction* node_;
  int auid_;
  std::unique_ptr<graph::SAData> copy_;
  ControlLink*& controls_;
  Request request_ = rqNone;
  Control* background_ = nullptr;
  Texture* backPicture_ = nullptr;
  Control* ok_ = nullptr;
  Control* cancel_ = nullptr;
  Control* label_ = nullptr;
  Control* toggle_ = nullptr;
  Scroller* distance_ = nullptr;
  Scroller* role_ = nullptr;
  Scroller* range_ = nullptr;
  EditBox* time_ = nullptr;
  Control* fireFrame_ = nullptr;
  std::unique_ptr<TableList> fireTable_;
  std::vector<int> offeredAims_;  // the aim kind of each table row
  std::vector<Control*> owned_;
};

// The current dialog's owner answers "Apply changes?" (Yes applies); the
// game asks the player in a message box.
using ApplyQuestion = bool (*)(const char* text);
void SetApplyQuestion(ApplyQuestion ask);
bool AskApplyChanges();

}  // namespace modeler
