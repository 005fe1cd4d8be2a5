/*
 * Holds one SQL value as text, integer or real and hands it to the matching SQLite bind call. The
 * factories set the kind that bindTo switches on; text is the default.
 */
#include "core/sql/binding.h"

#include <utility>

namespace sql {

Binding Binding::Text(std::string text) {
  Binding binding;
  binding.text_ = std::move(text);
  return binding;
}

Binding Binding::Integer(int64_t number) {
  Binding binding;
  binding.kind_ = Kind::kInteger;
  binding.integer_ = number;
  return binding;
}

Binding Binding::Real(double number) {
  Binding binding;
  binding.kind_ = Kind::kReal;
  binding.real_ = number;
  return binding;
}

bool Binding::holdsNul() const {
  return kind_ == Kind::kText && text_.find('\0') != std::string::npos;
}

int Binding::bindTo(sqlite3_stmt* statement, int position) const {
  switch (kind_) {
    case Kind::kInteger:
      return sqlite3_bind_int64(statement, position, integer_);
    case Kind::kReal:
      return sqlite3_bind_double(statement, position, real_);
    case Kind::kText:
      break;
  }
  // The pointer is never null, so empty text binds as '' and not as NULL; SQLITE_STATIC makes no
  // copy of it.
  return sqlite3_bind_text(statement, position, text_.data(), static_cast<int>(text_.size()),
                           SQLITE_STATIC);
}

}  // namespace sql
