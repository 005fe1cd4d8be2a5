#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/api/multipart_form.h"
#include "core/api/web_api.h"
#include "core/network/url_encoding.h"

namespace brixo {

namespace {

std::string UserPath(const std::string& uid) {
  return "/api/users/" + PercentEncode(uid) + "/basic";
}

// The first "state" of each "uid"; states pass unchecked.
WebApi::PresenceMap ReadPresence(const Json& entries) {
  WebApi::PresenceMap presence;
  if (!entries.is_array()) return presence;
  for (const Json& entry : entries) {
    presence.emplace(json::Text(entry, "uid"),
                     static_cast<User::Status>(json::Int32(entry, "state")));
  }
  return presence;
}

std::vector<Menu> ReadMenus(const Json& data) {
  const std::string owner_uid = json::Text(data, "uid");
  const Json& service = json::Object(data, "service");
  const std::string service_id = json::Text(service, "_id");
  std::vector<Menu> menus;
  for (const Json& element : json::Array(service, "menus")) {
    Menu menu;
    menu.InitWithJsonValue(element, owner_uid, service_id);
    menus.push_back(std::move(menu));
  }
  return menus;
}

// "%f" of the "C" locale, whatever locale the process runs in.
std::string FixedSixDigits(double value) {
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  return std::string(text, result.ptr);
}

MultipartForm AvatarForm(const std::vector<uint8_t>& picture, const std::string& extension,
                         double size) {
  const std::string size_text = FixedSixDigits(size);
  MultipartForm form;
  form.AddText("x", "0");
  form.AddText("y", "0");
  form.AddText("width", size_text);
  form.AddText("height", size_text);
  form.AddFile("avatar", "image_name", "image/" + (extension.empty() ? "png" : extension), picture);
  return form;
}

}  // namespace

std::string WebApi::JoinWithCommas(const std::vector<std::string>& texts) {
  std::string joined;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined += ',';
    joined += texts[i];
  }
  return joined;
}

std::function<void(const WebApiReply& reply)> WebApi::ReportExists(ExistsCompletion completion) {
  return [completion = std::move(completion)](const WebApiReply& reply) {
    completion(reply.ok(), reply.error, reply.ok() ? json::AsBool(reply.data) : true);
  };
}

void WebApi::GetUserInfo(const std::string& uid, UserCompletion completion) {
  Request::ToTeam(HttpRequest::GET, UserPath(uid)).Send([completion](const WebApiReply& reply) {
    completion(reply.ok(), reply.error, reply.ok() ? ReadModel<User>(reply.data) : nullptr);
  });
}

void WebApi::GetTeamMembers(long long timestamp, TeamMembersCompletion completion) {
  Request::ToTeam(HttpRequest::GET,
                  "/api/team/members?timestamp=" + std::to_string(timestamp) + "&has_details=1")
      .Send([completion](const WebApiReply& reply) {
        if (!reply.ok()) {
          completion(false, reply.error, {}, {}, {});
          return;
        }
        const Json& data = reply.data;
        completion(true, "", ReadModels<User>(json::Array(data, "new")),
                   ReadModels<User>(json::Array(data, "updated")),
                   ReadModels<User>(json::Array(data, "deleted")));
      });
}

void WebApi::GetTeamMemberByUid(const std::string& uid, UserCompletion completion) {
  Request::ToTeam(HttpRequest::GET, "/api/team/members/" + PercentEncode(uid))
      .Send([completion](const WebApiReply& reply) {
        completion(reply.ok(), reply.error, reply.ok() ? ReadModel<User>(reply.data) : nullptr);
      });
}

void WebApi::PutUser(const std::string& display_name, const std::string& title,
                     WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, "/api/user/personal")
      .WithJsonBody({{"display_name", display_name}, {"title", title}})
      .Send(ReportOutcome(completion));
}

void WebApi::GetUsersPresence(PresenceCompletion completion) {
  Request::ToTeam(HttpRequest::GET, "/api/team/members/state")
      .Send([completion](const WebApiReply& reply) {
        completion(reply.ok(), reply.error, reply.ok() ? ReadPresence(reply.data) : PresenceMap());
      });
}

void WebApi::GetCheckUserIsExist(const std::string& name, ExistsCompletion completion) {
  Request::ToTeam(HttpRequest::GET, "/api/user/name/check?name=" + PercentEncode(name))
      .Send(ReportExists(completion));
}

void WebApi::GetCheckEmailOrMobileIsExist(const std::string& email_or_mobile,
                                          ExistsCompletion completion) {
  Request::ToTeam(HttpRequest::GET,
                  "/api/user/email/or/mobile/check?emailOrMobile=" + PercentEncode(email_or_mobile))
      .Send(ReportExists(completion));
}

// The service takes the password as typed; TLS carries it and no log holds it.
void WebApi::PostAddUser(const std::string& name, const std::string& password,
                         const std::string& email_or_mobile, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::POST, "/api/team/user")
      .WithJsonBody({{"emailOrMobile", email_or_mobile}, {"name", name}, {"password", password}})
      .Send(ReportOutcome(completion));
}

void WebApi::PutInviteMembersByEmails(const std::vector<std::string>& emails,
                                      InviteCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, "/api/team/invite")
      .WithJsonBody({{"members", JoinWithCommas(emails)}})
      .Send([completion](const WebApiReply& reply) {
        completion(reply.ok(), reply.arrived ? reply.code : 0, reply.error);
      });
}

void WebApi::GetRobotMenus(const std::string& robot_uid, MenusCompletion completion) {
  Request::ToTeam(HttpRequest::GET, UserPath(robot_uid))
      .Send([completion](const WebApiReply& reply) {
        completion(reply.ok(), reply.error,
                   reply.ok() ? ReadMenus(reply.data) : std::vector<Menu>());
      });
}

void WebApi::PostMenuAction(const std::string& service_id, const std::string& menu_id,
                            WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::POST, "/api/services/" + PercentEncode(service_id) + "/menu/trigger")
      .WithJsonBody({{"menu_id", menu_id}})
      .Send(ReportOutcome(completion));
}

void WebApi::PostUploadUserAvatar(const std::vector<uint8_t>& picture, const std::string& extension,
                                  double size, AvatarUploadCompletion completion) {
  MultipartForm form = AvatarForm(picture, extension, size);
  std::vector<uint8_t> body = form.Finish();
  Request::ToBox("/avatar/upload")
      .WithMultipartBody(std::move(body), form.boundary())
      .Send([completion](const WebApiReply& reply) {
        completion(reply.ok(), reply.ok() ? json::Text(reply.data, "key") : "", reply.error);
      });
}

void WebApi::PutSetUserAvatar(const std::string& avatar_key, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, "/api/user/avatar")
      .WithJsonBody({{"avatar", avatar_key}})
      .Send(ReportOutcome(completion));
}

}  // namespace brixo
