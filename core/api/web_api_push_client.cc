/*
 * Registers and unregisters an iOS device token for push notifications. Both calls send the same
 * body and differ only in the path, so the caller must pass the token it registered in order to
 * remove it.
 */
#include <string>

#include "core/api/web_api.h"

namespace brixo {

void WebApi::RegisterForRemoteIosNotification(const std::string& device_token,
                                              WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, "/api/mobile/device/token/register")
      .WithJsonBody({{"token", device_token}})
      .Send(ReportOutcome(completion));
}

void WebApi::UnregisterForRemoteIosNotification(const std::string& device_token,
                                                WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, "/api/mobile/device/token/unregister")
      .WithJsonBody({{"token", device_token}})
      .Send(ReportOutcome(completion));
}

}  // namespace brixo
