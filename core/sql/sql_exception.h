#ifndef BRIXO_CORE_SQL_SQL_EXCEPTION_H_
#define BRIXO_CORE_SQL_SQL_EXCEPTION_H_

#include <string>
#include <utility>

namespace sql {

// Thrown by value for every failed open or statement.
class Exception {
 public:
  explicit Exception(std::string message, int code = 0, int system_errno = 0)
      : message_(std::move(message)), code_(code), system_errno_(system_errno) {}
  const std::string& msg() const { return message_; }
  // SQLite's primary result code, 0 when the failure was not SQLite's.
  int code() const { return code_; }
  // The operating system's error behind an I/O failure, else 0.
  int system_errno() const { return system_errno_; }

 private:
  std::string message_;
  int code_;
  int system_errno_;
};

}  // namespace sql

#endif  // BRIXO_CORE_SQL_SQL_EXCEPTION_H_
