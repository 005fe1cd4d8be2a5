#include "core/auth/startup_data.h"

#include <utility>

#include "core/channel/channel_manager.h"
#include "core/chat/chat_manager.h"
#include "core/director/background_write.h"
#include "core/director/director.h"
#include "core/im/im.h"
#include "core/im/im_manager.h"
#include "core/service/service.h"
#include "core/service/service_manager.h"
#include "core/sql/local_write_failures.h"
#include "core/user/user_manager.h"

namespace brixo {

void StartupData::Store(const Director& director, const WebApi::MiscInitData& init) {
  const long stamp = static_cast<long>(init.timestamp);
  director.user_manager()->SaveUserListsToCache(
      {&init.new_members, &init.updated_members, &init.deleted_members}, stamp);
  director.service_manager()->SaveServicesToCache(init.services, stamp);
  director.channel_manager()->SaveChannelsToCache(init.channels, stamp);
  director.im_manager()->SaveImsToCache(init.sessions, stamp);
  director.chat_manager()->SaveMessagesToCache(init.messages, stamp);
}

void StartupData::StoreInBackground(std::shared_ptr<Director> director, WebApi::MiscInitData init,
                                    StoredBlock stored) {
  auto data = std::make_shared<WebApi::MiscInitData>(std::move(init));
  auto messages = std::make_shared<WebApi::Models<Message>>();
  auto failure = std::make_shared<std::optional<LocalFileFailure>>();
  BackgroundWrite::Run(
      std::move(director),
      [data, messages, failure](const Director& session) {
        const LocalWriteFailures::Hold hold;
        Store(session, *data);
        *failure = hold.failure();
        *messages = std::move(data->messages);
        // Thousands of members and channels are freed here, not on the main queue.
        *data = WebApi::MiscInitData();
      },
      [messages, failure, stored = std::move(stored)] {
        if (stored) stored(messages, *failure);
      });
}

}  // namespace brixo
