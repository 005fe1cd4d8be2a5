#ifndef BRIXO_CORE_USER_MENU_H_
#define BRIXO_CORE_USER_MENU_H_

#include <cstdint>
#include <string>

#include "core/utils/json.h"

namespace brixo {

// One entry of the menu a service robot offers.
class Menu {
 public:
  // What the server does when the entry is picked; passed through.
  enum ResponseType : int32_t { kResponseNone = 0 };

  static constexpr char kDefaultParentId[] = "-1";  // a top-level entry
  static constexpr char kDefaultUrl[] = "http://";  // an entry without a link

  Menu() = default;
  Menu(const std::string& id, const std::string& name, ResponseType response_type,
       uint32_t position, const std::string& parent_id, const std::string& url,
       const std::string& owner_uid, const std::string& service_id);
  Menu(const Menu&) = default;
  Menu& operator=(const Menu&) = default;
  virtual ~Menu() = default;

  // Keys the entry lacks read as empty, not as the defaults above.
  bool InitWithJsonOrDie(const std::string& json, const std::string& owner_uid,
                         const std::string& service_id);
  // The same reading from a value already parsed.
  bool InitWithJsonValue(const Json& object, const std::string& owner_uid,
                         const std::string& service_id);

  const std::string& id() const { return id_; }
  const std::string& parent_id() const { return parent_id_; }
  uint32_t position() const { return position_; }
  const std::string& name() const { return name_; }
  const std::string& url() const { return url_; }
  ResponseType response_type() const { return response_type_; }
  const std::string& owner_uid() const { return owner_uid_; }
  const std::string& service_id() const { return service_id_; }

 private:
  std::string id_;
  std::string parent_id_ = kDefaultParentId;
  uint32_t position_ = UINT32_MAX;
  std::string name_;
  std::string url_ = kDefaultUrl;
  ResponseType response_type_ = kResponseNone;
  std::string owner_uid_;
  std::string service_id_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_USER_MENU_H_
