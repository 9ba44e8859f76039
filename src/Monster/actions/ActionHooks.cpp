/*
 * Builds and frees action queue nodes and the tagged payload words inside them. The tag set by a
 * word's builder decides how release treats it, so freeing a node or a list needs no knowledge of
 * the action kind.
 */
#include "Monster/actions/ActionHooks.h"

#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "core/SmallBlockPool.h"

ActionWord ActionWord::Actor(ZMonster* actor) { return actor ? ActorId(actor->GUMID) : ActionWord(); }

ActionWord ActionWord::ActorId(int gumid) {
  // A negative id gives the plain value 0, so the word reads back as actor id -1 and counts as
  // zero.
  if (gumid < 0) return ActionWord();
  ActionWord w;
  w.tag_ = Tag::kActor;
  w.value_ = gumid;
  return w;
}

ZMonster* ActionWord::AsActor() const { return tag_ == Tag::kActor ? FindActorByGUMID(value_) : nullptr; }

ActionWord ActionWord::Object(void* object) {
  ActionWord w;
  w.tag_ = Tag::kObject;
  w.ptr_ = object;
  return w;
}

ActionWord ActionWord::PoolRecord(void* record) {
  ActionWord w;
  w.tag_ = Tag::kPoolRecord;
  w.ptr_ = record;
  return w;
}

ActionWord ActionWord::HeapText(char* text) {
  ActionWord w;
  w.tag_ = Tag::kHeapText;
  w.ptr_ = text;
  return w;
}

void ActionWord::Release() {
  if (tag_ == Tag::kPoolRecord && ptr_) SmallBlockPool::Free(ptr_);
  if (tag_ == Tag::kHeapText) delete[] static_cast<char*>(ptr_);
  *this = ActionWord();
}

QueuedAction* NewQueuedAction(ActionKind kind) {
  void* block = SmallBlockPool::Alloc(sizeof(QueuedAction));
  if (!block) return nullptr;
  static std::uint32_t serial = 0;
  auto* a = new (block) QueuedAction;
  a->WType = kind;
  // Counted up before use, so the first node gets 1 and 0 stays the mark of a node not made here.
  a->Serial = ++serial;
  a->Breakable = DefaultBreakableOf(kind);
  return a;
}

void DestroyQueuedAction(QueuedAction* action, bool freeNode) {
  if (!action) return;
  // Owned by kind: 26 the text, 2 the second word, 3, 6, 9, 10, 16 the first,
  // 23 the first. Builders tag what a node owns, so the release follows the
  // tags: the deferred and transfer blocks (36, 37) that are dropped before
  // their handler ran are freed too instead of leaking.
  action->Options.Release();
  action->Options1.Release();
  // Without freeNode the node stays usable with both words reset to 0, so destroying it again
  // frees no payload twice.
  if (freeNode) {
    action->~QueuedAction();
    SmallBlockPool::Free(action);
  }
}

void FreeActionList(QueuedAction** list) {
  if (!list) return;
  QueuedAction* a = *list;
  *list = nullptr;
  while (a) {
    // Read before the node goes, because its block returns to the pool.
    QueuedAction* next = a->next;
    DestroyQueuedAction(a, true);
    a = next;
  }
}

int CountActions(const QueuedAction* list) {
  int n = 0;
  for (; list; list = list->next) ++n;
  return n;
}

ActionHooks& GetActionHooks() { return HookSlot<ActionHooks>::Get(); }
void SetActionHooks(ActionHooks* hooks) { HookSlot<ActionHooks>::Set(hooks); }
