/*
 * Appends pointers at the tail of singly linked lists and finds them again by scanning from the
 * head. Each SafeListIter registers in its list's chain; Unlink, which every SafeList removal goes
 * through, visits that chain before freeing a node and moves affected iterators on, leaving flag_
 * at 0 so that Next does not step twice. PtrList shares the node type but has no such chain, so
 * its loops save what they need before a node is freed.
 */
#include "core/SafeList.h"

#include "core/SmallBlockPool.h"

namespace {

SafeListNode* NewNode(void* value) {
  auto* n = static_cast<SafeListNode*>(SmallBlockPool::Alloc(sizeof(SafeListNode)));
  n->value = value;
  n->next = nullptr;
  return n;
}

}  // namespace

// ---- SafeList ----

SafeList::~SafeList() {
  Clear();
  // Clear leaves iterators registered; without this step their destructors would later call into a
  // destroyed list.
  DetachIterators();
}

void SafeList::PushBack(void* value) {
  SafeListNode* n = NewNode(value);
  if (tail_)
    tail_->next = n;
  else
    head_ = n;
  tail_ = n;
  ++count_;
}

bool SafeList::Remove(void* value) {
  SafeListNode* previous = nullptr;
  for (SafeListNode* n = head_; n; previous = n, n = n->next) {
    if (n->value == value) {
      Unlink(n, previous);
      return true;
    }
  }
  return false;
}

void SafeList::Unlink(SafeListNode* node, SafeListNode* previous) {
  // Must run before the node is freed. With A, B, C and an iterator on A, removing A puts it on B
  // with flag 0; removing B before the next step puts it on C.
  for (SafeListIter* it = iterators_; it; it = it->nextIt_) {
    if (it->current_ == node) {
      it->flag_ = 0;
      it->current_ = node->next;
    }
  }
  if (previous)
    previous->next = node->next;
  else
    head_ = node->next;
  if (tail_ == node) tail_ = previous;
  SmallBlockPool::Free(node);
  --count_;
}

void SafeList::Clear() {
  while (head_) Unlink(head_, nullptr);
}

void SafeList::DeleteValues(DestroyFn destroy) {
  while (head_) {
    void* value = head_->value;
    // The value is read first because Unlink frees the node. The loop then rereads head_, so
    // destroy may change the list.
    Unlink(head_, nullptr);
    if (destroy) destroy(value);
  }
}

void SafeList::DeleteAll(DestroyFn destroy) {
  DeleteValues(destroy);
  DetachIterators();
}

bool SafeList::Contains(const void* value) const {
  for (SafeListNode* n = head_; n; n = n->next)
    if (n->value == value) return true;
  return false;
}

void SafeList::RegisterIterator(SafeListIter* it) {
  it->prevIt_ = nullptr;
  it->nextIt_ = iterators_;
  if (iterators_) iterators_->prevIt_ = it;
  iterators_ = it;
}

void SafeList::UnregisterIterator(SafeListIter* it) {
  // Only iterators found in the chain are touched.
  bool registered = it->prevIt_ ? it->prevIt_->nextIt_ == it : iterators_ == it;
  // The front iterator of the chain and an unregistered one both have a null prevIt_; comparing
  // with iterators_ tells them apart.
  if (!registered) return;
  if (it->prevIt_)
    it->prevIt_->nextIt_ = it->nextIt_;
  else
    iterators_ = it->nextIt_;
  if (it->nextIt_) it->nextIt_->prevIt_ = it->prevIt_;
  it->prevIt_ = it->nextIt_ = nullptr;
}

int SafeList::IteratorCount() const {
  int n = 0;
  for (SafeListIter* it = iterators_; it; it = it->nextIt_) ++n;
  return n;
}

void SafeList::DetachIterators() {
  while (iterators_) {
    SafeListIter* it = iterators_;
    iterators_ = it->nextIt_;
    it->prevIt_ = it->nextIt_ = nullptr;
    it->flag_ = 0;
    it->current_ = nullptr;
    it->list_ = nullptr;
    // With started_ true and flag 0, Next answers false on a detached iterator instead of going
    // through First.
    it->started_ = true;
  }
}

// ---- SafeListIter ----

SafeListIter::SafeListIter(SafeList& list) { Attach(&list); }

SafeListIter::SafeListIter(const SafeListIter& other)
    : flag_(other.flag_), started_(other.started_), current_(other.current_) {
  // The chain links are not copied: the copy registers on its own, and Unlink then moves it
  // independently of other.
  Attach(other.list_);
}

SafeListIter& SafeListIter::operator=(const SafeListIter& other) {
  if (this == &other) return *this;
  Detach();
  flag_ = other.flag_;
  started_ = other.started_;
  current_ = other.current_;
  Attach(other.list_);
  return *this;
}

SafeListIter::~SafeListIter() { Detach(); }

void SafeListIter::Attach(SafeList* list) {
  list_ = list;
  if (list_) list_->RegisterIterator(this);
}

void SafeListIter::Detach() {
  if (list_) list_->UnregisterIterator(this);
  list_ = nullptr;
}

bool SafeListIter::First() {
  started_ = true;
  flag_ = 1;
  current_ = list_ ? list_->head_ : nullptr;
  return current_ != nullptr;
}

bool SafeListIter::Next() {
  if (!started_) return First();
  if (flag_ == 0) {
    // The element under us was unlinked and we already stand on its successor.
    flag_ = 1;
    return current_ != nullptr;
  }
  // Past the end current_ stays null, so elements appended later are not reached until First is
  // called.
  if (current_) current_ = current_->next;
  return current_ != nullptr;
}

// ---- PtrList ----

void PtrList::PushBack(void* value) {
  SafeListNode* n = NewNode(value);
  if (tail_)
    tail_->next = n;
  else
    head_ = n;
  tail_ = n;
  ++count_;
}

void PtrList::UnlinkAfter(SafeListNode* node, SafeListNode* previous) {
  if (previous)
    previous->next = node->next;
  else
    head_ = node->next;
  if (tail_ == node) tail_ = previous;
  SmallBlockPool::Free(node);
  --count_;
}

bool PtrList::Remove(void* value) {
  SafeListNode* previous = nullptr;
  for (SafeListNode* n = head_; n; previous = n, n = n->next) {
    if (n->value == value) {
      UnlinkAfter(n, previous);
      return true;
    }
  }
  return false;
}

bool PtrList::RemoveAt(int index) {
  if (index < 0) return false;
  SafeListNode* previous = nullptr;
  SafeListNode* n = head_;
  // RemoveAt(2) stops with n on the third node and previous on the second; an index past the end
  // leaves n null.
  for (int i = 0; n && i < index; ++i) previous = n, n = n->next;
  if (!n) return false;
  UnlinkAfter(n, previous);
  return true;
}

void PtrList::Clear() {
  while (head_) UnlinkAfter(head_, nullptr);
}

void PtrList::DeleteAll(DestroyFn destroy) {
  while (head_) {
    void* value = head_->value;
    UnlinkAfter(head_, nullptr);
    if (destroy) destroy(value);
  }
}

int PtrList::RemoveIf(PredicateFn pred, DestroyFn destroy) {
  if (!pred) return 0;
  int removed = 0;
  SafeListNode* previous = nullptr;
  for (SafeListNode* n = head_; n;) {
    // Taken before UnlinkAfter can free n; pred and destroy must leave the neighbouring nodes
    // linked.
    SafeListNode* next = n->next;
    if (pred(n->value)) {
      void* value = n->value;
      UnlinkAfter(n, previous);
      if (destroy) destroy(value);
      ++removed;
    } else {
      // Moves only over kept nodes, so after a run of removals the last survivor is still the one
      // relinked.
      previous = n;
    }
    n = next;
  }
  return removed;
}

bool PtrList::Contains(const void* value) const {
  for (SafeListNode* n = head_; n; n = n->next)
    if (n->value == value) return true;
  return false;
}

void* PtrList::At(int index) const {
  if (index < 0) return nullptr;
  SafeListNode* n = head_;
  for (int i = 0; n && i < index; ++i) n = n->next;
  return n ? n->value : nullptr;
}
