/*
 * Builds an immutable, indexed list of columns from an array, a vector or a definition text. Each
 * way in ends in Place, which numbers the fields, maps names to positions and joins the names
 * once. Place never returns null, so the lookups use columns_ without a check.
 */
#include "core/sql/field_set.h"

#include <utility>

namespace sql {
namespace {

template <typename Piece>
std::string Join(const std::vector<Field>& fields, Piece piece) {
  std::string text;
  for (const Field& field : fields) {
    if (!text.empty()) text += ", ";
    text += piece(field);
  }
  return text;
}

}  // namespace

FieldSet::FieldSet(const Field* fields) {
  const Field* end = fields;
  while (end != nullptr && !end->isEndingField()) ++end;
  // The range stops before the end marker, so the marker is no column; a null array gives an empty
  // range.
  columns_ = Place(std::vector<Field>(fields, end));
}

FieldSet::FieldSet(const std::vector<Field>& fields) : columns_(Place(fields)) {}

std::shared_ptr<const FieldSet::Columns> FieldSet::Place(std::vector<Field> fields) {
  // Statements that return nothing have no columns; they all share one empty set.
  static const auto empty = std::make_shared<const Columns>();
  if (fields.empty()) return empty;
  auto columns = std::make_shared<Columns>();
  columns->fields = std::move(fields);
  columns->by_name.reserve(columns->fields.size());
  for (size_t i = 0; i < columns->fields.size(); ++i) {
    // Record finds a value through this number, so it must equal the place in the vector: fields
    // key, value get 0, 1.
    columns->fields[i].index_ = static_cast<int32_t>(i);
    // emplace keeps the first entry, so of two fields with the same name getByName finds the
    // earlier one.
    columns->by_name.emplace(columns->fields[i].getName(), static_cast<int>(i));
  }
  columns->names = Join(columns->fields, [](const Field& field) { return field.getName(); });
  return columns;
}

const Field* FieldSet::getByIndex(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return &columns_->fields[static_cast<size_t>(index)];
}

const Field* FieldSet::getByName(const std::string& name) const {
  const auto found = columns_->by_name.find(name);
  return found == columns_->by_name.end() ? nullptr : getByIndex(found->second);
}

std::string FieldSet::getDefinition() const {
  return Join(columns_->fields, [](const Field& field) { return field.getDefinition(); });
}

std::unique_ptr<FieldSet> FieldSet::createFromDefinition(const std::string& definition) {
  std::vector<std::string> pieces;
  listToVector(definition, pieces, ",");
  std::vector<Field> fields;
  for (const std::string& piece : pieces) {
    std::unique_ptr<Field> field = Field::createFromDefinition(piece);
    if (!field) return nullptr;
    fields.push_back(*field);
  }
  return std::make_unique<FieldSet>(fields);
}

}  // namespace sql
