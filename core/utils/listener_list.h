#ifndef BRIXO_CORE_UTILS_LISTENER_LIST_H_
#define BRIXO_CORE_UTILS_LISTENER_LIST_H_

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace brixo {

// Listeners in insertion order, walked on one thread while any thread adds
// and removes them. Once Remove returns, the listener is not being called on
// another thread and is not called again, also when a listener removes itself
// or another one in the middle of a walk. No lock is held while a listener
// runs. `Pointer` is a raw pointer (the caller owns the listener) or a
// std::shared_ptr (the list keeps it).
template <typename Pointer>
class ListenerList {
 public:
  using Listener = std::remove_reference_t<decltype(*std::declval<Pointer>())>;

  // Appends, also an object that is there already.
  void Add(Pointer listener) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::make_shared<Entry>(std::move(listener)));
  }

  // Appends unless the object is there already; false then.
  bool AddOnce(Pointer listener) {
    std::lock_guard lock(mutex_);
    if (Find(std::to_address(listener)) != entries_.end()) return false;
    entries_.push_back(std::make_shared<Entry>(std::move(listener)));
    return true;
  }

  // Takes out the first entry of `listener`.
  void Remove(const Listener* listener) {
    std::unique_lock lock(mutex_);
    const auto found = Find(listener);
    if (found == entries_.end()) return;
    const std::shared_ptr<Entry> entry = *found;
    entries_.erase(found);
    Detach(lock, *entry);
  }

  // Takes out every entry of `listener`.
  void RemoveAll(const Listener* listener) {
    std::unique_lock lock(mutex_);
    std::vector<std::shared_ptr<Entry>> removed;
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& entry) {
      if (std::to_address(entry->listener) != listener) return false;
      removed.push_back(entry);
      return true;
    });
    for (const std::shared_ptr<Entry>& entry : removed) Detach(lock, *entry);
  }

  bool Contains(const Listener* listener) const {
    std::lock_guard lock(mutex_);
    return Find(listener) != entries_.end();
  }

  size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

  // The listeners as they are now; for handing them to another thread.
  std::vector<Pointer> Snapshot() const {
    std::lock_guard lock(mutex_);
    std::vector<Pointer> listeners;
    listeners.reserve(entries_.size());
    for (const std::shared_ptr<Entry>& entry : entries_) listeners.push_back(entry->listener);
    return listeners;
  }

  // Calls `call` with each listener that is still in the list when its turn comes.
  template <typename Call>
  void ForEach(Call&& call) const {
    std::vector<std::shared_ptr<Entry>> walk;
    {
      std::lock_guard lock(mutex_);
      walk = entries_;
    }
    for (const std::shared_ptr<Entry>& entry : walk) {
      if (!Enter(*entry)) continue;
      const CallScope scope(*this, *entry);
      call(*entry->listener);
    }
  }

 private:
  struct Entry {
    explicit Entry(Pointer held) : listener(std::move(held)) {}
    const Pointer listener;
    // Both guarded by the list's mutex.
    bool removed = false;
    std::vector<std::thread::id> callers;
  };

  // Ends a call on every way out of it.
  class CallScope {
   public:
    CallScope(const ListenerList& list, Entry& entry) : list_(list), entry_(entry) {}
    ~CallScope() { list_.Leave(entry_); }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

   private:
    const ListenerList& list_;
    Entry& entry_;
  };

  using Entries = std::vector<std::shared_ptr<Entry>>;

  typename Entries::const_iterator Find(const Listener* listener) const {
    return std::find_if(entries_.begin(), entries_.end(), [listener](const auto& entry) {
      return std::to_address(entry->listener) == listener;
    });
  }

  bool Enter(Entry& entry) const {
    std::lock_guard lock(mutex_);
    if (entry.removed) return false;
    entry.callers.push_back(std::this_thread::get_id());
    return true;
  }

  void Leave(Entry& entry) const {
    std::lock_guard lock(mutex_);
    const auto self =
        std::find(entry.callers.begin(), entry.callers.end(), std::this_thread::get_id());
    if (self != entry.callers.end()) entry.callers.erase(self);
    call_ended_.notify_all();
  }

  // Waits for calls of the entry on other threads; a call on this thread is
  // the remover's own caller and cannot be waited for.
  void Detach(std::unique_lock<std::mutex>& lock, Entry& entry) {
    entry.removed = true;
    const std::thread::id self = std::this_thread::get_id();
    call_ended_.wait(lock, [&] {
      return std::all_of(entry.callers.begin(), entry.callers.end(),
                         [self](std::thread::id caller) { return caller == self; });
    });
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable call_ended_;
  Entries entries_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_LISTENER_LIST_H_
