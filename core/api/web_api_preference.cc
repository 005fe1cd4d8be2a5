/*
 * Reads the user's notification preferences and changes them one key at a time. Changes share the
 * key and value body made by PreferenceChange, and the URL decides whether a change applies to the
 * user or to one channel. Reading also stamps the preference with the signed-in user's id before
 * handing it over.
 */
#include <memory>
#include <string>

#include "core/api/web_api.h"
#include "core/director/director.h"
#include "core/network/url_encoding.h"
#include "core/user/user.h"

namespace brixo {

namespace {

constexpr char kPreferencePath[] = "/api/user/preference";

Json PreferenceChange(const std::string& key, int64_t value) {
  // One body holds one setting, so turning previews on sends key "notify_preview" with value 1.
  // Changing two settings takes two requests.
  return {{"key", key}, {"value", value}};
}

}  // namespace

void WebApi::GetMyPreference(PreferenceCompletion completion) {
  Request::ToTeam(HttpRequest::GET, "/api/mobile/user/preference")
      .Send([completion](const WebApiReply& reply) {
        if (!reply.ok()) {
          completion(false, reply.error, nullptr);
          return;
        }
        auto preference = ReadModel<Preference>(reply.data);
        // The preference is the signed-in user's, whatever "uid" came; with
        // no session left there is no one else to name.
        const Director* director = Director::DefaultDirector();
        // The session may have ended by the time the reply is handled, so both pointers are tested
        // before the uid is read.
        if (director != nullptr && director->me() != nullptr) {
          preference->set_uid(director->me()->uid());
        }
        completion(true, "", std::move(preference));
      });
}

void WebApi::PutShowNotificationPreviewText(bool show_preview, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, kPreferencePath)
      .WithJsonBody(PreferenceChange("notify_preview", show_preview ? 1 : 0))
      .Send(ReportOutcome(completion));
}

void WebApi::PutChangeNotificationType(Preference::PushNotificationType type,
                                       WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, kPreferencePath)
      .WithJsonBody(PreferenceChange("notify_mobile", type))
      .Send(ReportOutcome(completion));
}

void WebApi::PutChangeChannelNotificationType(Preference::PushNotificationType type,
                                              const std::string& channel_id,
                                              WebApiCompletion completion) {
  // The key is the same "notify_mobile" as in the user-wide call; only the channel id in the path
  // narrows its effect.
  Request::ToTeam(HttpRequest::PUT, "/api/channels/" + PercentEncode(channel_id) + "/preference")
      .WithJsonBody(PreferenceChange("notify_mobile", type))
      .Send(ReportOutcome(completion));
}

}  // namespace brixo
