#ifndef BRIXO_TESTS_SUPPORT_DATABASE_HOLDER_H_
#define BRIXO_TESTS_SUPPORT_DATABASE_HOLDER_H_

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace brixo::test {

// Holds the installed session's database on a thread of its own until
// released, or until `limit` runs out: a read on the thread that holds the
// holder would otherwise wait for ever.
class DatabaseHolder {
 public:
  explicit DatabaseHolder(std::chrono::milliseconds limit);
  ~DatabaseHolder();
  DatabaseHolder(const DatabaseHolder&) = delete;
  DatabaseHolder& operator=(const DatabaseHolder&) = delete;

  // Whether the database is held still: neither released nor given up.
  bool StillHeld();
  void Release();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
  bool gave_up_ = false;
  std::thread thread_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_DATABASE_HOLDER_H_
