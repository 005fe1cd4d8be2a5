#ifndef BRIXO_CORE_XMPP_NUM_UNREAD_HANDLER_H_
#define BRIXO_CORE_XMPP_NUM_UNREAD_HANDLER_H_

#include <cstdint>
#include <string>

namespace brixo {

// Hears of a conversation's new unread pair: the total in the high 32 bits,
// the shown count in the low 32 bits.
class NumUnreadHandler {
 public:
  virtual void HandleNumUnreadChange(const std::string& channel_id, uint64_t num_unread) = 0;
  virtual ~NumUnreadHandler() = default;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_NUM_UNREAD_HANDLER_H_
