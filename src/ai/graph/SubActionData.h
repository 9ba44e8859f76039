// The parameters a graph node keeps beside its record: a recorded walk, a
// fire order, the time and arc of looking around, the wanted enemy's
// distance class, an event handler's state.
#pragma once
#include <memory>
#include <string>

#include "ai/graph/GraphValues.h"
#include "core/MathTypes.h"

class TextReader;
class TextWriter;
class ZMonster;
struct QueuedAction;

namespace graph {

class StandartAction;
struct ActionLink;
struct GraphReadContext;
struct GraphWriteContext;

// A queued-action list a node owns (freed with it).
class OwnedActionList {
 public:
  OwnedActionList() = default;
  ~OwnedActionList() { Clear(); }
  OwnedActionList(const OwnedActionList&) = delete;
  OwnedActionList& operator=(const OwnedActionList&) = delete;

  QueuedAction* Head() const { return head_; }
  bool Empty() const { return head_ == nullptr; }
  int Count() const;
  void Append(QueuedAction* action);
  // Takes the whole list (the caller owns it).
  QueuedAction* Release() {
    QueuedAction* h = head_;
    head_ = nullptr;
    return h;
  }
  void Clear();
  // A copy of every action, through the actions' saved form (payloads are
  // owned records). `owner` is the actor the copies are read for.
  void CopyFrom(const OwnedActionList& other, ZMonster* owner);

  // The queued-action records one after another.
  void SaveRecords(TextWriter& w) const;

 private:
  QueuedAction* head_ = nullptr;
};

enum SADataClass : int {
  sdSimple = 2,
  sdGo = 3,
  sdAim = 4,
  sdFire = 5,
  sdFollow = 6,
  sdEvent = 7,
  sdEndOfSubAction = 8,
  sdGetEnemy = 9,
  sdLookAround = 10,
  sdPrimitive = 11,  // keyless: never saved
};

class SAData {
 public:
  explicit SAData(int cls) : classCode(cls) {}
  virtual ~SAData() = default;
  SAData(const SAData&) = delete;
  SAData& operator=(const SAData&) = delete;

  // Reads the fields after the class key; false when the record is damaged.
  virtual bool Load(TextReader& r, GraphReadContext& ctx) = 0;
  virtual void Reset() = 0;
  // The copy a cloned node takes (null: the clone has none).
  virtual std::unique_ptr<SAData> Clone() const = 0;
  virtual bool IsSet() const = 0;
  // The class key and the fields (nothing for the keyless classes).
  virtual void Save(TextWriter& w, const GraphWriteContext& ctx) const = 0;
  // The class key ("" for a keyless class).
  virtual const char* Key() const = 0;

  const int classCode;
};

struct SASimpleData final : SAData {
  SASimpleData() : SAData(sdSimple) {}
  bool Load(TextReader& r, GraphReadContext& ctx) override;
  void Reset() override { options = -1; }
  std::unique_ptr<SAData> Clone() const override;
  bool IsSet() const override { return options != -1; }
  void Save(TextWriter& w, const GraphWriteContext& ctx) const override;
  const char* Key() const override { return "SASimpleData"; }

  int options = -1;  // Lay, Sit, Stand: the pose before the node ran
};

struct SAGoData final : SAData {
  SAGoData() : SAData(sdGo) {}
  bool Load(TextReader& r, GraphReadContext& ctx) override;
  void Reset() override {
    recorded.Clear();
    tillDefeated = 1;
  }
  std::unique_ptr<SAData> Clone() const override;
  bool IsSet() const override { return !recorded.Empty(); }
  void Save(TextWriter& w, const GraphWriteContext& ctx) const override;
  const char* Key() const override { return "SAGoData"; }

  OwnedActionList recorded;  // the demonstrated walk or fire orders, valid on one level
  std::uint8_t tillDefeated = 1;
  // The actor the recorded actions were read or copied for.
  ZMonster* owner = nullptr;
};

struct SAAimData final : SAData {
  SAAimData() : SAData(sdAim) {}
  bool Load(TextReader&, GraphReadContext&) override { return true; }
  void Reset() override {}
  std::unique_ptr<SAData> Clone() const override { return nullptr; }
  bool IsSet() const override { return true; }
  void Save(TextWriter&, const GraphWriteContext&) const override {}
  const char* Key() const override { return ""; }
};

struct SAFireData final : SAData {
  SAFireData() : SAData(sdFire) {}
  bool Load(TextReader& r, GraphReadContext& ctx) override;
  void Reset() override;
  std::unique_ptr<SAData> Clone() const override;
  bool IsSet() const override { return target != -1 || !(start == Vec3{}); }
  void Save(TextWriter& w, const GraphWriteContext& ctx) const override;
  const char* Key() const override { return "SAFireData"; }

  int target = -1;  // GUMID
  int aimingType = 3;
  int burstType = 0;
  bool tillDefeated = false;
  Vec3 start;
  Vec3 end;
  int bodyPart = 0;
  int actionType = 30;
};

struct SAFollowData final : SAData {
  SAFollowData() : SAData(sdFollow) {}
  bool Load(TextReader&, GraphReadContext&) override { return true; }
  void Reset() override {
    target = -1;
    followDistance = 0.4f;
    mode = 1;
  }
  std::unique_ptr<SAData> Clone() const override;
  bool IsSet() const override { return target != -1; }
  void Save(TextWriter&, const GraphWriteContext&) const override {}
  const char* Key() const override { return ""; }

  int target = -1;  // GUMID
  float followDistance = 0.4f;
  int mode = 1;  // 1 walk towards the target, 0 only measure
};

struct SAEventData final : SAData {
  SAEventData() : SAData(sdEvent) {}
  bool Load(TextReader& r, GraphReadContext& ctx) override;
  // Back to no event, no failed work, no paused actions (the handler's
  // event and paused actions are its own: they are freed).
  void Reset() override;
  // The copy holds no event and its own copy of the paused actions (a
  // shared event or list would be freed twice).
  std::unique_ptr<SAData> Clone() const override;
  bool IsSet() const override { return failedAction != nullptr || failedSubAction != nullptr; }
  void Save(TextWriter& w, const GraphWriteContext& ctx) const override;
  const char* Key() const override { return "SAEventData"; }

  std::unique_ptr<AIEvent> handledEvent;
  StandartAction* failedAction = nullptr;  // not owned
  ActionLink* failedSubAction = nullptr;   // not owned
  OwnedActionList pausedActions;
  bool exception = false;
  // Read references, resolved once the whole graph is read (-1: none).
  int failedActionAUID = -1;
  int failedSubActionAUID = -1;
  ZMonster* owner = nullptr;
};

struct SAEndOfSubActionData final : SAData {
  SAEndOfSubActionData() : SAData(sdEndOfSubAction) {}
  bool Load(TextReader& r, GraphReadContext& ctx) override;
  void Reset() override {
    link = nullptr;
    linkAUID = -1;
  }
  std::unique_ptr<SAData> Clone() const override;
  bool IsSet() const override { return link != nullptr; }
  void Save(TextWriter& w, const GraphWriteContext& ctx) const override;
  const char* Key() const override { return "SAEndOfSubActionData"; }

  ActionLink* link = nullptr;  // not owned
  int linkAUID = -1;           // read reference
};

struct SAGetEnemyData final : SAData {
  SAGetEnemyData() : SAData(sdGetEnemy) {}
  bool Load(TextReader& r, GraphReadContext& ctx) override;
  void Reset() override {
    neededDist = 0;
    neededRole = -1;
  }
  std::unique_ptr<SAData> Clone() const override;
  bool IsSet() const override { return true; }
  void Save(TextWriter& w, const GraphWriteContext& ctx) const override;
  const char* Key() const override { return "SAGetEnemyData"; }

  int neededDist = 0;   // 0 any, 1 close, 2 near, 3 far
  int neededRole = -1;  // edited and saved, not used by the choice
};

struct SALookAroundData final : SAData {
  SALookAroundData() : SAData(sdLookAround) {}
  bool Load(TextReader& r, GraphReadContext& ctx) override;
  void Reset() override {
    time = 4.0f;
    range = 1.5707964f;
  }
  std::unique_ptr<SAData> Clone() const override;
  bool IsSet() const override { return true; }
  void Save(TextWriter& w, const GraphWriteContext& ctx) const override;
  const char* Key() const override { return "SALookAroundData"; }

  float time = 4.0f;         // seconds
  float range = 1.5707964f;  // radians
};

struct SAPrimitiveData final : SAData {
  SAPrimitiveData() : SAData(sdPrimitive) {}
  bool Load(TextReader&, GraphReadContext&) override { return true; }
  void Reset() override {}
  // The copy keeps its own: a cloned node's construction made one.
  std::unique_ptr<SAData> Clone() const override { return std::make_unique<SAPrimitiveData>(); }
  bool IsSet() const override { return false; }
  void Save(TextWriter&, const GraphWriteContext&) const override {}
  const char* Key() const override { return ""; }
};

// Reads the SA data record at the reader: the class named by the next key,
// with its fields. Null when no class key follows (the reader stays there)
// or when the record is damaged (ctx says so).
std::unique_ptr<SAData> CreateSAData(TextReader& r, GraphReadContext& ctx);

}  // namespace graph
