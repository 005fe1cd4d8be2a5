#ifndef BRIXO_CORE_SQL_FIELD_SET_H_
#define BRIXO_CORE_SQL_FIELD_SET_H_

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/sql/field.h"

namespace sql {

// The ordered columns of a table; each field knows its 0-based position.
// The columns never change once placed, so copies share them: a table or
// statement made from another's field set costs no copy of its columns.
class FieldSet {
 public:
  // From a field array ending in the end marker; null gives an empty set.
  explicit FieldSet(const Field* fields);
  explicit FieldSet(const std::vector<Field>& fields);

  int count() const { return static_cast<int>(columns_->fields.size()); }
  const Field* getByIndex(int index) const;
  const Field* getByName(const std::string& name) const;

  // Every field's definition, joined by ", ".
  std::string getDefinition() const;
  // Every field's name, joined by ", ".
  const std::string& toString() const { return columns_->names; }

  // Parses definitions joined by ","; null as soon as one cannot be parsed.
  static std::unique_ptr<FieldSet> createFromDefinition(const std::string& definition);

 private:
  struct Columns {
    std::vector<Field> fields;
    std::unordered_map<std::string, int> by_name;
    // Written once: every insert names all the columns.
    std::string names;
  };

  static std::shared_ptr<const Columns> Place(std::vector<Field> fields);

  std::shared_ptr<const Columns> columns_;
};

}  // namespace sql

#endif  // BRIXO_CORE_SQL_FIELD_SET_H_
