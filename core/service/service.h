#ifndef BRIXO_CORE_SERVICE_SERVICE_H_
#define BRIXO_CORE_SERVICE_SERVICE_H_

#include <cstdint>
#include <string>

#include "core/utils/coding_interface.h"

namespace brixo {

// An integration service of the team.
class Service : public CodingInterface {
 public:
  Service() = default;
  Service(const std::string& id, const std::string& avatar, const std::string& display_name);

  bool InitWithJsonOrDie(const std::string& json) override;
  // The same reading from a value already parsed.
  bool InitWithJsonValue(const Json& object);
  // Services are never written back.
  std::string ToJson() const override;

  const std::string& id() const { return id_; }
  const std::string& avatar() const { return avatar_; }
  const std::string& display_name() const { return display_name_; }
  int32_t type() const { return type_; }

  void set_type(int32_t type) { type_ = type; }

 private:
  std::string id_;
  std::string avatar_;
  std::string display_name_;
  int32_t type_ = 0;
};

}  // namespace brixo

#endif  // BRIXO_CORE_SERVICE_SERVICE_H_
