#ifndef BRIXO_CORE_SQL_BOUND_STATEMENT_H_
#define BRIXO_CORE_SQL_BOUND_STATEMENT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/sql/binding.h"
#include "core/sql/sql_common.h"

namespace sql {

class Value;

// A statement built piece by piece. Written as text, values go in as SQL
// literals; written for binding, each non-null value becomes a "?" and is
// kept to be bound, so the text stays the same for every row and can be
// prepared once. Either way SQLite runs the same statement.
class BoundStatement {
 public:
  enum class Form { kText, kBound };

  explicit BoundStatement(Form form = Form::kBound) : form_(form) {}

  // Room for this many values, so a row's values are not moved as they come.
  BoundStatement& reserve(size_t values);
  BoundStatement& append(const std::string& sql);
  // A null value is written as null in both forms.
  BoundStatement& appendValue(const Value& value, field_type column_type);
  BoundStatement& appendText(const std::string& text);
  BoundStatement& appendInteger(int64_t number);
  BoundStatement& appendStatement(const BoundStatement& other);

  const std::string& text() const { return text_; }
  const std::vector<Binding>& bindings() const { return bindings_; }
  bool holdsNul() const;

 private:
  BoundStatement& appendBinding(Binding binding);

  Form form_;
  std::string text_;
  std::vector<Binding> bindings_;
};

}  // namespace sql

#endif  // BRIXO_CORE_SQL_BOUND_STATEMENT_H_
