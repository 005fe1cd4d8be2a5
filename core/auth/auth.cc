#include "core/auth/auth.h"

#include <utility>

#include "core/utils/check.h"
#include "core/utils/web_api_setting.h"

namespace brixo {
namespace {

std::shared_ptr<Auth> s_shared_instance_;

}  // namespace

Auth* Auth::SharedAuth() {
  BRIXO_CHECK(WebApiSetting::GetInstance() != nullptr);
  return s_shared_instance_.get();
}

void Auth::ResetSharedAuth(std::shared_ptr<Auth> auth) { s_shared_instance_ = std::move(auth); }

void Auth::PurgeSharedAuth() { s_shared_instance_.reset(); }

void Auth::Init(const std::string& client_version, const std::string& device_id,
                const std::string& app_channel) const {
  WebApiSetting::ResetInstance(
      std::make_unique<WebApiSetting>(client_version, device_id, app_channel));
}

void Auth::CheckTeamSubdomain(const std::string& subdomain,
                              WebApi::TeamLiteCompletion completion) const {
  WebApi::Api()->GetTeamLiteBySubdomain(subdomain, std::move(completion));
}

void Auth::PostLoginRequest(const std::string& username, const std::string& password,
                            const std::string& team_id, const std::string& subdomain,
                            WebApi::LoginCompletion completion) const {
  WebApi::Api()->PostLoginRequest(username, password, team_id, subdomain, std::move(completion));
}

void Auth::Logout(WebApiCompletion completion) const {
  WebApi::Api()->PostLogoutRequest(std::move(completion));
}

}  // namespace brixo
