#include "core/auth/startup_data.h"

#include "core/channel/channel_manager.h"
#include "core/chat/chat_manager.h"
#include "core/director/director.h"
#include "core/im/im.h"
#include "core/im/im_manager.h"
#include "core/service/service.h"
#include "core/service/service_manager.h"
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

}  // namespace brixo
