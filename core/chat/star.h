#ifndef BRIXO_CORE_CHAT_STAR_H_
#define BRIXO_CORE_CHAT_STAR_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/entity/entity.h"
#include "core/utils/coding_interface.h"

namespace brixo {

class Message;

// A starred message or file; the item itself stays as JSON text until asked for.
class Star : public CodingInterface {
 public:
  enum Type : int32_t { kMessage = 1, kEntity = 2 };

  Star() = default;
  Star(const std::string& id, Type type, const std::string& reference);

  bool InitWithJsonOrDie(const std::string& json) override;
  // The same reading from a value already parsed.
  bool InitWithJsonValue(const Json& object);
  std::string ToJson() const override;

  // The starred message; null when this is no message star or its text does not read.
  std::unique_ptr<Message> ToMessage() const;
  // The starred file; null when this is no file star or its text does not read.
  std::unique_ptr<Entity> ToEntity() const;

  const std::string& id() const { return id_; }
  Type type() const { return type_; }
  // "null" when the star came without its item.
  const std::string& reference() const { return reference_; }

 private:
  std::string id_;
  Type type_ = Type{0};
  std::string reference_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_STAR_H_
