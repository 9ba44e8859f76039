// Pocket sets: the pockets of one container (the body doll, a vest, a belt,
// a pouch, a bag, the plug places of the information view), built from a
// fixed layout by kind. A set owns ordinary pockets and pins; a pin holds one
// container item whose own set is shown nested at the pin and is searched,
// weighed and saved through it. Every set has a main panel (the inventory
// window) and may have a quick panel (the quick-slot bar of the HUD); the
// layout flag chooses which one is on screen.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "inventory/pockets/PocketData.h"

class PinPocket;

class PocketSet : public ControlAttachment {
 public:
  explicit PocketSet(int kind);
  ~PocketSet() override;
  PocketSet(const PocketSet&) = delete;
  PocketSet& operator=(const PocketSet&) = delete;

  // A panel of the set has drawn itself and its children.
  void Draw(float dt) override { DrawExtras(dt); }
  virtual void DrawExtras(float dt);
  // Pins first, then the nested sets of occupied pins, then the pockets.
  virtual bool AutoPlace(Item* item);

  // The held item let go over the set: the first pin or pocket with a free
  // cell for it takes it there.
  bool AutoPut(ControllerLink* controller);
  bool DropHeld() override;
  // The information window (kind InfoScreen): the item it shows, laid out
  // again after a part came off or went on (a freed item's model goes with
  // it: the window forgets every freed item).
  virtual Item* ShownItem() const { return nullptr; }
  virtual void ShowAgain() {}
  // Whether the shown item lies in a pocket (a shop item on the desk does not).
  virtual bool ShownItemInPocket() const { return true; }
  // The drag of its panel ended: the set goes on the screen again.
  void EndPanelDrag() override { AttachAll(); }
  // The main panel and the nested sets' panels ride the cursor (mode 11);
  // they stay on the screen meanwhile.
  void BeginDrag(ControllerLink* controller);

  // ---- Layout and screen ----
  void UseMainLayout(bool quick);
  void UseAltLayout(bool quick);
  void Refresh();
  void AttachAll();
  void AttachWidgets(ControlLink*& list, bool topOnly, bool quick);
  void DetachWidgets(ControlLink*& list, bool topOnly, bool quick);
  Control* CurrentPanel() const { return m_AltLayout ? m_QuickPanel : m_MainPanel; }
  void MoveTo(int x, int y);
  void MoveBy(int dx, int dy);
  void SaveLayoutPosition(bool withContents);
  void RestoreLayoutPosition(bool withContents);

  // ---- Items ----
  bool RemoveItem(Item* item);
  PocketData* FindPocket(int pocketType) const;
  PocketData* FindPocketOf(const Item* item) const;
  Item* FindItem(const std::function<bool(Item*, ZMonster*)>& pred) const;
  // Pocket by pocket in array order, then each pinned container (and with
  // recurse its contents right after it).
  std::vector<Item*> CollectItems(bool skipHands, bool recurse) const;
  // Every item of every pocket and pin (not inside pinned containers).
  void ForEachItem(const std::function<void(Item*)>& fn) const;
  // Every item, the contents of every container carried included.
  void ForEachItemDeep(const std::function<void(Item*)>& fn) const;
  void SetOwner(ZMonster* actor);
  // Grams, the set's own weight included.
  float TotalWeight() const;
  void DisableRandomPockets(float keepShare);
  void EnableAllPockets();
  void ForEachItemA(float amount);
  void ForEachItemB(float amount);
  bool IsOwnerGone() const;

  // ---- Copies, saves ----
  // Every item cloned into a new set of the same kind, order and disabled flags kept.
  PocketSet* Clone(Item* containerItem) const;
  // Moves every item into `to` pocket by pocket (the sets have the same shape).
  void MoveItemsTo(PocketSet& to);
  void Save(TextWriter& w) const;
  // Reads a block written by Save into this set; refused whole (the set
  // unchanged) when it is another kind or shape, or an item is refused or does not fit.
  bool Load(TextReader& r, std::string* error, int depth = 0);

  int PocketCount() const { return int(m_Pockets.size()); }
  int PinCount() const { return int(m_Pins.size()); }
  PocketData* Pocket(int index) const;
  PinPocket* Pin(int index) const;

  int m_Kind = 0;
  ZMonster* m_Actor = nullptr;
  Control* m_MainPanel = nullptr;
  Control* m_QuickPanel = nullptr;
  int m_MainHomeX = 0, m_MainHomeY = 0;
  bool m_QuickPanelAllowed = true;
  float m_OwnWeight = 0;
  bool m_Draggable = false;
  std::vector<PinPocket*> m_Pins;
  std::vector<PocketData*> m_Pockets;
  Item* m_ContainerItem = nullptr;
  int m_SavedX = -1, m_SavedY = -1;
  bool m_AltLayout = false;
  bool m_SavedAltLayout = false;

 protected:
  void MakeQuickPanel(const char* picture, int x, int y);
  Control* MakePanel(const char* picture, int x, int y);
  void AddPocket(PocketData* pocket, bool pin);
  bool AutoPutIntoShown(ControllerLink* controller);
  // AutoPlace's search with the item's cells and pocket types worked out.
  bool AutoPlaceSearch(Item* item, int cols, int rows, const PocketTypeMask& types);
  // The pockets' types in m_Pockets' order: a search rules pockets out by
  // type without touching them.
  std::vector<std::uint8_t> m_PocketTypes;
};

class PinPocket : public PocketData {
 public:
  explicit PinPocket(int type) : PocketData(type) { m_ContainersOnly = true; }
  bool Take(Item* item) override;
  void Put(Item* item, bool placed, int x, int y) override;
  void Draw(float dt) override;
  // The set of the container the pin holds, or null.
  PocketSet* Nested() const;
};

// The body doll every actor carries (kind Monster) with the doll window's buttons.
class DollPocketSet : public PocketSet {
 public:
  DollPocketSet();
  ~DollPocketSet() override;

  void DrawExtras(float dt) override;
  // Body armour to Back, head armour to Head, what Face accepts to Face first.
  bool AutoPlace(Item* item) override;

  // The tabs show one of the three weapon slots that share a place: 0 left
  // shoulder, 1 right shoulder, 2 neck.
  void SelectTab(int tab);
  int SelectedTab() const { return m_Tab; }
  void SetFemale(bool female) { m_Female = female; }
  bool IsFemale() const { return m_Female; }
  // The body picture shown under the pockets (the BodyPic pocket's widget).
  void SetBodyPicture(const char* path);

  enum Button { kClose, kLeftTab, kRightTab, kNeckTab, kShutter, kLaser, kLight, kNightVision, kButtonCount };
  Control* m_Buttons[kButtonCount] = {};

 private:
  int m_Tab = 0;
  bool m_Female = false;
};

// A new set of the kind (a doll for kind Monster); null for kind None or a kind outside 0..14.
PocketSet* CreatePocketSet(int kind);
// What an empty set of the kind weighs, in grams (a container item's own
// weight: the item itself weighs nothing); 0 outside 0..14.
float PocketSetKindWeight(int kind);
// The set's items as a tree, one line each ("Hands: Falcon AR (3,5) 3400 g").
std::string DescribePocketSet(const PocketSet& set, int indent = 0);
