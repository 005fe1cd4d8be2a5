/*
 * Builds SQL text and the values for its placeholders side by side. The typed append methods write
 * a literal or go through appendBinding, depending on the form: the integer 5 adds "5" as text, or
 * "?" and a stored binding.
 */
#include "core/sql/bound_statement.h"

#include <algorithm>
#include <utility>

#include "core/sql/value.h"

namespace sql {

BoundStatement& BoundStatement::reserve(size_t values) {
  bindings_.reserve(values);
  return *this;
}

BoundStatement& BoundStatement::append(const std::string& sql) {
  text_ += sql;
  return *this;
}

BoundStatement& BoundStatement::appendValue(const Value& value, field_type column_type) {
  if (form_ == Form::kText || value.isNull()) return append(value.toSql(column_type));
  return appendBinding(value.toBinding(column_type));
}

BoundStatement& BoundStatement::appendText(const std::string& text) {
  if (form_ == Form::kText) return append(lit(text));
  return appendBinding(Binding::Text(text));
}

BoundStatement& BoundStatement::appendInteger(int64_t number) {
  if (form_ == Form::kText) return append(std::to_string(number));
  return appendBinding(Binding::Integer(number));
}

// The other statement's placeholders and values both go at the end, so the nth "?" still matches
// the nth binding. Its pieces are taken as they stand, whatever form they were written in.
BoundStatement& BoundStatement::appendStatement(const BoundStatement& other) {
  text_ += other.text_;
  bindings_.insert(bindings_.end(), other.bindings_.begin(), other.bindings_.end());
  return *this;
}

BoundStatement& BoundStatement::appendBinding(Binding binding) {
  text_ += '?';
  bindings_.push_back(std::move(binding));
  return *this;
}

bool BoundStatement::holdsNul() const {
  return text_.find('\0') != std::string::npos ||
         std::any_of(bindings_.begin(), bindings_.end(),
                     [](const Binding& binding) { return binding.holdsNul(); });
}

}  // namespace sql
