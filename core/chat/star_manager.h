#ifndef BRIXO_CORE_CHAT_STAR_MANAGER_H_
#define BRIXO_CORE_CHAT_STAR_MANAGER_H_

#include <string>

#include "core/api/web_api.h"
#include "core/chat/star.h"
#include "core/director/object_manager.h"

namespace brixo {

// The front of the user's starred items; keeps no table of its own. Only the
// star flag of a cached message changes here, before the request and without
// being restored when the request fails. Completions go to the web API as
// they are.
class StarManager : public ObjectManager {
 public:
  explicit StarManager(Director* director);
  ~StarManager() override;

  // Always true: there is nothing to create.
  bool InitOrDie();

  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;

  void GetStarredItems(int page, int size, WebApi::StarredItemsCompletion completion) const;
  // `channel_id` names the conversation of a message item and is unused otherwise.
  void StarItem(Star::Type kind, const std::string& channel_id, const std::string& item_id,
                WebApiCompletion completion) const;
  void UnstarItem(const std::string& star_id, WebApiCompletion completion) const;
  void UnstarMessage(const std::string& channel_id, const std::string& message_id,
                     WebApiCompletion completion) const;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_STAR_MANAGER_H_
