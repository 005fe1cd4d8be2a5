#ifndef BRIXO_CORE_SQL_BINDING_H_
#define BRIXO_CORE_SQL_BINDING_H_

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace sql {

// One value bound to a "?" of a prepared statement, in the storage class the
// same value written into a statement text would have had.
class Binding {
 public:
  static Binding Text(std::string text);
  static Binding Integer(int64_t number);
  static Binding Real(double number);

  bool holdsNul() const;
  // The binding refers to this object's text: keep it until the statement is reset.
  int bindTo(sqlite3_stmt* statement, int position) const;

 private:
  enum class Kind { kText, kInteger, kReal };

  Kind kind_ = Kind::kText;
  std::string text_;
  int64_t integer_ = 0;
  double real_ = 0;
};

}  // namespace sql

#endif  // BRIXO_CORE_SQL_BINDING_H_
