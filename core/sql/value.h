#ifndef BRIXO_CORE_SQL_VALUE_H_
#define BRIXO_CORE_SQL_VALUE_H_

#include <cstdint>
#include <string>

#include "core/sql/binding.h"
#include "core/sql/sql_common.h"
#include "core/sql/sql_time.h"

namespace sql {

// One column value, always held as text; converted when read or written.
class Value {
 public:
  Value() = default;
  // A null text gives a null value.
  Value(const char* text, field_type type);

  void setValue(const char* text, field_type type);
  field_type getType() const { return type_; }

  bool isNull() const { return is_null_; }
  void setNull();
  // The setters keep the value's type.
  void setString(const std::string& text);
  void setInteger(int64_t value);
  void setDouble(double value);
  void setBool(bool value);
  void setTime(const time& value);

  int64_t asInteger() const;
  double asDouble() const;
  bool asBool() const;
  time asTime() const;
  std::string asString() const;
  std::string toString() const;

  // The value as it is written into a statement for a column of that type.
  std::string toSql(field_type column_type) const;
  // The same value bound instead of written; not for a null value.
  Binding toBinding(field_type column_type) const;
  bool equals(const Value& other) const;

 private:
  std::string value_;
  bool is_null_ = true;
  field_type type_ = kTypeNone;
};

}  // namespace sql

#endif  // BRIXO_CORE_SQL_VALUE_H_
