/*
 * Turns a table column's description into SQL definition text and parses such text back.
 * getDefinition joins name, type word and constraints; createFromDefinition splits on spaces and
 * reads the same parts in that order.
 */
#include "core/sql/field.h"

#include <vector>

namespace sql {
namespace {

field_type TypeFromWord(const std::string& word) {
  if (word == "INTEGER") return kTypeInteger;
  if (word == "TEXT") return kTypeText;
  if (word == "REAL") return kTypeReal;
  return kTypeNone;
}

// Joins the third and fourth words, so "NOT" and "NULL" become "NOT NULL" for the search; later
// words are not looked at.
std::string OptionText(const std::vector<std::string>& words) {
  if (words.size() < 3) return {};
  if (words.size() == 3) return words[2];
  return words[2] + " " + words[3];
}

}  // namespace

Field::Field(field_use use)
    : name_(use == kUseKey ? "_ID" : ""),
      use_(use),
      type_(use == kUseKey ? kTypeInteger : kTypeNone),
      flags_(use == kUseKey ? kFlagPrimaryKey : 0) {}

Field::Field(std::string name, field_type type, int32_t flags)
    : name_(std::move(name)), use_(kUseColumn), type_(type), flags_(flags) {}

std::string Field::getTypeStr() const {
  switch (type_) {
    case kTypeText:
      return "TEXT";
    case kTypeReal:
      return "REAL";
    case kTypeInteger:
    // Bools and times are stored as integers, so their definition text parses back as
    // kTypeInteger.
    case kTypeBool:
    case kTypeTime:
      return "INTEGER";
    case kTypeNone:
      break;
  }
  return {};
}

std::string Field::getDefinition() const {
  std::string definition = name_ + " " + getTypeStr();
  if (isPrimaryKey()) definition += " PRIMARY KEY";
  if (isNotNull()) definition += " NOT NULL";
  trim(definition);
  return definition;
}

// "displayName TEXT NOT NULL" gives a text column with kFlagNotNull. Null when the type word is
// missing or is not INTEGER, TEXT or REAL in upper case.
std::unique_ptr<Field> Field::createFromDefinition(const std::string& definition) {
  std::vector<std::string> words;
  listToVector(definition, words, " ");
  if (words.size() < 2) return nullptr;
  const std::string& name = words[0];
  const field_type type = TypeFromWord(words[1]);
  if (type == kTypeNone || name.empty()) return nullptr;
  const std::string options = OptionText(words);
  if (options.find("PRIMARY KEY") != std::string::npos) return std::make_unique<Field>(kUseKey);
  const int32_t flags = options.find("NOT NULL") != std::string::npos ? kFlagNotNull : 0;
  return std::make_unique<Field>(name, type, flags);
}

}  // namespace sql
