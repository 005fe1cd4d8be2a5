#ifndef BRIXO_CORE_SQL_SQL_EXCEPTION_H_
#define BRIXO_CORE_SQL_SQL_EXCEPTION_H_

#include <string>
#include <utility>

namespace sql {

// Thrown by value for every failed open or statement.
class Exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& msg() const { return message_; }

 private:
  std::string message_;
};

}  // namespace sql

#endif  // BRIXO_CORE_SQL_SQL_EXCEPTION_H_
