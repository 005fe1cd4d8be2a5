#include "core/sql/field_set.h"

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
  for (const Field* field = fields; field != nullptr && !field->isEndingField(); ++field) {
    fields_.push_back(*field);
  }
  Place();
}

FieldSet::FieldSet(const std::vector<Field>& fields) : fields_(fields) { Place(); }

void FieldSet::Place() {
  for (size_t i = 0; i < fields_.size(); ++i) {
    fields_[i].index_ = static_cast<int32_t>(i);
    by_name_.emplace(fields_[i].getName(), static_cast<int>(i));
  }
}

const Field* FieldSet::getByIndex(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return &fields_[static_cast<size_t>(index)];
}

const Field* FieldSet::getByName(const std::string& name) const {
  const auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : getByIndex(found->second);
}

std::string FieldSet::getDefinition() const {
  return Join(fields_, [](const Field& field) { return field.getDefinition(); });
}

std::string FieldSet::toString() const {
  return Join(fields_, [](const Field& field) { return field.getName(); });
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
