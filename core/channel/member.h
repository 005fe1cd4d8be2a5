#ifndef BRIXO_CORE_CHANNEL_MEMBER_H_
#define BRIXO_CORE_CHANNEL_MEMBER_H_

#include <string>

namespace brixo {

// One member of a channel or group.
struct Member {
  std::string uid;
  bool active = false;
  std::string nickname;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHANNEL_MEMBER_H_
