// Singly linked pointer lists. SafeList keeps track of the iterators walking
// it, so that removing the element under an iterator moves that iterator on to
// the successor instead of leaving it on a freed node; the walk then goes on
// with that successor (it is not skipped). Any number of iterators may walk
// one list at once. PtrList is the same list without iterator bookkeeping.
// Nodes come from the small-block pool. Main thread only.
//
// A walk:
//   for (SafeListIter it(list); it.Next();) { auto* actor = it.As<ZMonster>(); ... }
#pragma once
#include <utility>

struct SafeListNode {
  void* value;
  SafeListNode* next;
};

class SafeListIter;

class SafeList {
 public:
  using DestroyFn = void (*)(void* value);

  SafeList() = default;
  SafeList(const SafeList&) = delete;
  SafeList& operator=(const SafeList&) = delete;
  // Empties the list and detaches iterators that are still registered.
  ~SafeList();

  void PushBack(void* value);
  // Unlinks the first node holding value and tells the list's observer;
  // false when there is none.
  bool Remove(void* value);
  // Unlinks node (whose predecessor is previous, null for the head): iterators
  // standing on it move to its successor.
  void Unlink(SafeListNode* node, SafeListNode* previous);
  // Unlinks every node; the values are not touched.
  void Clear();
  // Unlinks every node and destroys each value after its node is gone (so a
  // value may remove itself from the list while being destroyed).
  void DeleteValues(DestroyFn destroy);
  // DeleteValues, then every iterator is detached (no list, no current node).
  void DeleteAll(DestroyFn destroy);

  bool Contains(const void* value) const;
  SafeListNode* Head() const { return head_; }
  SafeListNode* Tail() const { return tail_; }
  int Count() const { return count_; }
  bool Empty() const { return count_ == 0; }

  void RegisterIterator(SafeListIter* it);
  void UnregisterIterator(SafeListIter* it);
  int IteratorCount() const;

  // Calls f(value) for every value with a registered iterator, so f may remove
  // any element (itself included).
  template <class F>
  void ForEach(F&& f);

 private:
  friend class SafeListIter;
  void DetachIterators();

  SafeListNode* head_ = nullptr;
  SafeListNode* tail_ = nullptr;
  int count_ = 0;
  SafeListIter* iterators_ = nullptr;  // intrusive chain of registered iterators
};

class SafeListIter {
 public:
  explicit SafeListIter(SafeList& list);
  SafeListIter(const SafeListIter& other);
  SafeListIter& operator=(const SafeListIter& other);
  ~SafeListIter();

  // Advances and answers whether there is a current element. The first call
  // of a fresh iterator lands on the head. When the element under the
  // iterator was removed, the iterator already stands on the successor and
  // this call stays there.
  bool Next();
  // Moves to the head (flag 1) and answers whether the list has one.
  bool First();

  SafeListNode* Current() const { return current_; }
  void* Value() const { return current_ ? current_->value : nullptr; }
  template <class T>
  T* As() const {
    return static_cast<T*>(Value());
  }
  SafeList* List() const { return list_; }
  // 0 after the element under the iterator was unlinked (or the iterator was
  // detached), 1 otherwise.
  unsigned char Flag() const { return flag_; }

 private:
  friend class SafeList;
  void Attach(SafeList* list);
  void Detach();

  unsigned char flag_ = 1;
  bool started_ = false;
  SafeListNode* current_ = nullptr;
  SafeList* list_ = nullptr;
  SafeListIter* prevIt_ = nullptr;  // registration chain
  SafeListIter* nextIt_ = nullptr;
};

template <class F>
void SafeList::ForEach(F&& f) {
  for (SafeListIter it(*this); it.Next();) f(it.Value());
}

class PtrList {
 public:
  using DestroyFn = void (*)(void* value);
  using PredicateFn = bool (*)(void* value);

  PtrList() = default;
  PtrList(const PtrList&) = delete;
  PtrList& operator=(const PtrList&) = delete;
  ~PtrList() { Clear(); }

  void PushBack(void* value);
  bool Remove(void* value);
  // Unlinks the node at position index (0 = head); false when there is none.
  bool RemoveAt(int index);
  void Clear();
  // Destroys every value and frees every node.
  void DeleteAll(DestroyFn destroy);
  // Unlinks, destroys and frees every node whose value pred accepts (e.g.
  // actor records overdue by game time). Answers how many went.
  int RemoveIf(PredicateFn pred, DestroyFn destroy);

  bool Contains(const void* value) const;
  void* At(int index) const;
  SafeListNode* Head() const { return head_; }
  int Count() const { return count_; }

  template <class F>
  void ForEach(F&& f) const {
    for (SafeListNode* n = head_; n;) {
      SafeListNode* next = n->next;  // f may remove its own node
      f(n->value);
      n = next;
    }
  }

 private:
  void UnlinkAfter(SafeListNode* node, SafeListNode* previous);

  SafeListNode* head_ = nullptr;
  SafeListNode* tail_ = nullptr;
  int count_ = 0;
};
