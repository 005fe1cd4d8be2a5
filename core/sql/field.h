#ifndef BRIXO_CORE_SQL_FIELD_H_
#define BRIXO_CORE_SQL_FIELD_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/sql/sql_common.h"

namespace sql {

// One column of a table declaration. A table is declared as a static array
// of fields: the key field first where there is one, then the columns, then
// the end marker.
class Field {
 public:
  // The key field (_ID INTEGER PRIMARY KEY) or the end marker.
  explicit Field(field_use use);
  Field(std::string name, field_type type, int32_t flags = 0);

  bool isKeyIdField() const { return use_ == kUseKey; }
  bool isEndingField() const { return use_ == kUseEnd; }
  field_type getType() const { return type_; }
  int32_t getIndex() const { return index_; }
  const std::string& getName() const { return name_; }
  bool isPrimaryKey() const { return (flags_ & kFlagPrimaryKey) != 0; }
  bool isNotNull() const { return (flags_ & kFlagNotNull) != 0; }

  std::string getTypeStr() const;
  // "name TYPE[ PRIMARY KEY][ NOT NULL]".
  std::string getDefinition() const;

  // Parses one definition as getDefinition writes it; null when it cannot.
  static std::unique_ptr<Field> createFromDefinition(const std::string& definition);

 private:
  friend class FieldSet;

  std::string name_;
  field_use use_;
  field_type type_;
  int32_t index_ = -1;
  int32_t flags_;
};

}  // namespace sql

#endif  // BRIXO_CORE_SQL_FIELD_H_
