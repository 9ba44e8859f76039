// The animation state table of an actor model ("AnimInfo"): for each of the
// 177 animation states, the items that build its motion for the hands type
// of what the actor holds.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TextReader;

inline constexpr int kAnimStateCount = 177;
// The state names, indexed by state number.
extern const char* const AnimStateNames[kAnimStateCount];
// State number of a name (exact case), -1 when it is not a state.
int FindAnimState(std::string_view name);

// Hands types (what the item in the actor's hands is); 19 and 20 only appear
// in tables: the fallback entry and the entry for every rifle-like type.
enum AnimHandsType : int {
  kHandsFree = 0,
  kHandsKnife = 1,
  kHandsGrenade = 2,
  kHandsPistol = 3,
  kHandsRifle = 4,
  kHandsShotgun = 5,
  kHandsBullPup = 6,
  kHandsMachineGun = 7,
  kHandsILauncher = 8,
  kHandsGrenadeLauncher = 9,
  kHandsGrenadeLauncherUsed = 10,
  kHandsItem = 11,
  kHandsMedikit = 12,
  kHandsRG = 13,
  kHandsBoltRifle = 14,
  kHandsAutoShotgun = 15,
  kHandsTurtle = 16,
  kHandsStock = 17,
  kHandsBayonet = 18,
  kHandsDefault = 19,
  kHandsAllRifles = 20,
};
extern const char* const AnimHandsTypeNames[21];

// Item codes of a state entry.
enum AnimItemCode : int {
  kAnimRandom = 0,
  kAnimSelectHands = 1,
  kAnimAddHands = 2,
  kAnimAddRHand = 3,
  kAnimAddLHand = 4,
  kAnimCont = 5,
  kAnimWhole = 6,
  kAnimSimple = 7,
  kAnimSet = 8,
  kAnimInvert = 9,
  kAnimSpeed = 10,
  kAnimClean = 11,
  kAnimOnce = 12,
  kAnimSingleFirst = 13,
  kAnimSingleLast = 14,
  kAnimTimeFromAction = 15,
};
extern const char* const AnimItemCodeNames[16];

// The upper 16 bits of an entry's code mark a nested random list.
inline constexpr int kAnimNestedBits = int(0xFFFF0000u);
inline bool IsNestedChoice(int code) { return (code & kAnimNestedBits) != 0; }

struct AnimChoiceList;
struct AnimChoice {
  std::string name;  // empty for a nested list
  int code = 0;      // weight (random) or hands type; nested entries carry the mark
  std::shared_ptr<AnimChoiceList> nested;
};
struct AnimChoiceList {
  std::vector<AnimChoice> entries;
};

struct AnimExpr {
  int code = 0;
  AnimChoiceList list;  // codes 0..4
  std::string name;     // code 7
  int state = -1;       // code 8
  float value = 0;      // code 10
};

struct AnimStateEntry {
  int state = 0;
  std::vector<AnimExpr> items;
};

class AnimInfoTable {
 public:
  // Limits; longer lists are cut and deeper nesting refused, logged.
  static constexpr int kMaxChoices = 64;
  static constexpr int kMaxNesting = 8;

  // Called for a COPY path (already upper-cased and prefixed); it copies the
  // model's shared state into this table through ShareFrom.
  using CopyHandler = std::function<void(const std::string& path)>;

  // Reads the table. Defines the hands types and item codes as constants of
  // the reader first.
  void Load(TextReader& reader, const CopyHandler& onCopy, std::string_view what = "AnimInfo");
  // Shares every state entry of another table.
  void ShareFrom(const AnimInfoTable& other) { slots_ = other.slots_; }

  const AnimStateEntry* Entry(int state) const {
    return state >= 0 && state < kAnimStateCount ? slots_[std::size_t(state)].get() : nullptr;
  }
  int EntryCount() const;
  // The reader's constants (hands types and item codes).
  static void DefineConstants(TextReader& reader);

 private:
  std::array<std::shared_ptr<const AnimStateEntry>, kAnimStateCount> slots_;
};

// Choices as the motion builder makes them. Weighted (low 16 bits of each
// code): a random integer in [0, sum of weights), the first entry whose
// running sum exceeds it, else the last. By hands type: an exact
// match, else "AllRifles" for rifle-like types, "Shotgun" for the automatic
// shotgun, else the first "Default", else the first entry.
const AnimChoice* PickWeightedEntry(const AnimChoiceList& list);
const AnimChoice* SelectByHandsType(const AnimChoiceList& list, int handsType);
// Resolves a nested entry by a weighted pick inside it (bounded depth);
// `nested` reports whether a nested list was crossed.
const AnimChoice* ResolveNested(const AnimChoice* choice, bool* nested);
