/*
 * A separate thread locks the database mutex and then waits for release or the limit, while the
 * constructor blocks until the lock is held. The thread is the last member, so the state it uses
 * already exists.
 */
#include "support/database_holder.h"

#include "core/director/director.h"

namespace brixo::test {

DatabaseHolder::DatabaseHolder(std::chrono::milliseconds limit)
    : thread_([this, limit] {
        std::unique_lock database(Director::DefaultDirector()->main_db_mutex());
        std::unique_lock lock(mutex_);
        held_ = true;
        changed_.notify_all();
        gave_up_ = !changed_.wait_for(lock, limit, [this] { return released_; });
      }) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return held_; });
}

DatabaseHolder::~DatabaseHolder() { Release(); }

bool DatabaseHolder::StillHeld() {
  std::lock_guard lock(mutex_);
  return !released_ && !gave_up_;
}

void DatabaseHolder::Release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // After the join the database is free; a second Release skips it.
  if (thread_.joinable()) thread_.join();
}

}  // namespace brixo::test
