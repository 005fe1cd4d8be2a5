/*
 * Builds requests that carry the service's signed headers. GenBaseRequest checks the settings,
 * takes the time once and fills the header set; Signature joins the method word, token, settings
 * and secrets into one text, whose MD5 digest supplies the characters sent. The methods for the
 * current team read the session through a source that SetSigningSessionSource must install first,
 * and give null or an empty string when there is no session.
 */
#include "core/network/http_utils.h"

#include <atomic>

#include "core/utils/check.h"
#include "core/utils/clock.h"
#include "core/utils/commons.h"
#include "core/utils/first_use.h"
#include "core/utils/md5.h"
#include "core/utils/service_config.h"
#include "core/utils/web_api_setting.h"

namespace brixo {
namespace {

FirstUse<HttpUtils>& SharedSlot() {
  static FirstUse<HttpUtils> utils;
  return utils;
}

// Field("version", "2") gives "&version=2"; the value is joined as it is, without escaping.
std::string Field(const char* key, const std::string& value) {
  return std::string("&") + key + "=" + value;
}

// The service checks eight digest characters at its own positions, in order.
std::string DigestCharacters(const std::string& signed_text) {
  // Call this only once SignedRequestProblem() is empty, as the positions are dereferenced
  // untested. Each must lie in 0 to 31, the range of an MD5 digest in hex.
  const std::string digest = Md5Hex(signed_text);
  std::string signature;
  // The order of the positions counts: 2 then 0 on a digest starting "a1b" gives "ba".
  for (const int position : *ServiceConfig::Current()->signature_positions()) {
    signature += digest[position];
  }
  return signature;
}

// The settings' fields shared by both signed texts, from "app-key" to "version".
std::string SettingFields(const WebApiSetting& setting, long timestamp) {
  // These fields are hashed as one text, so changing their order, names or separators changes
  // every signature.
  return Field("app-key", setting.app_key()) + Field("client-version", setting.client_version()) +
         Field("device-id", setting.device_id()) + Field("store-from", setting.store_from()) +
         Field("timestamp", std::to_string(timestamp)) + Field("version", setting.version());
}

// Atomic, so one thread may install the source while another reads it.
std::atomic<SigningSessionSource> g_signing_session{nullptr};

std::shared_ptr<const SigningSession> ReadCurrentSession() {
  // Loaded once, so that the pointer tested is also the one called.
  const SigningSessionSource source = g_signing_session.load();
  if (!BRIXO_CHECK(source != nullptr)) return nullptr;
  return source();
}

}  // namespace

HttpUtils* HttpUtils::SharedUtils() { return SharedSlot().Get(); }

void HttpUtils::PurgeSharedUtils() { SharedSlot().Reset(); }

void HttpUtils::SetSigningSessionSource(SigningSessionSource source) {
  g_signing_session.store(source);
}

std::unique_ptr<HttpRequest> HttpUtils::GenBaseRequest(const SigningKey& key,
                                                       HttpRequest::Type type,
                                                       std::string* problem) const {
  const std::string missing = SignedRequestProblem();
  if (!missing.empty()) {
    // Written on failure alone; on success the caller's string stays as it was.
    if (problem != nullptr) *problem = missing;
    return nullptr;
  }
  const WebApiSetting& setting = *WebApiSetting::GetInstance();
  // One reading serves both the header and the signature. Two could fall in different seconds, and
  // the signed text would no longer match the header.
  const long timestamp = static_cast<long>(Clock::NowSeconds());
  auto request = std::make_unique<HttpRequest>();
  request->AddValueToHttpHeaderField("app-key", setting.app_key());
  request->AddValueToHttpHeaderField("version", setting.version());
  request->AddValueToHttpHeaderField("timestamp", std::to_string(timestamp));
  request->AddValueToHttpHeaderField("client-version", setting.client_version());
  request->AddValueToHttpHeaderField("device-id", setting.device_id());
  request->AddValueToHttpHeaderField("store-from", setting.store_from());
  request->AddValueToHttpHeaderField("access-token", key.access_token);
  request->AddValueToHttpHeaderField("signature", Signature(key, timestamp, type));
  // To send another content type, replace this entry with SetValueForHttpHeaderField and this
  // exact spelling; AddValueToHttpHeaderField would keep the value set here.
  request->AddValueToHttpHeaderField("Content-type", "application/json");
  return request;
}

std::unique_ptr<HttpRequest> HttpUtils::GenBaseRequestForCurrentTeam(HttpRequest::Type type,
                                                                     std::string* problem) const {
  // The local pointer keeps the session, and so the key passed by reference, alive until the
  // request is built.
  const std::shared_ptr<const SigningSession> session = ReadCurrentSession();
  if (!session) {
    if (problem != nullptr) *problem = kErrorNotSignedIn;
    return nullptr;
  }
  return GenBaseRequest(session->key, type, problem);
}

std::string HttpUtils::Signature(const SigningKey& key, long timestamp,
                                 HttpRequest::Type type) const {
  if (!SignedRequestProblem().empty()) return std::string();
  const WebApiSetting& setting = *WebApiSetting::GetInstance();
  // A GET signs "GET&access-token=...&app-key=...", on through "&version=...", then the app secret
  // and last the key's secret, both without a field name.
  return DigestCharacters(ToString(type) + Field("access-token", key.access_token) +
                          SettingFields(setting, timestamp) + "&" + setting.app_secret() + "&" +
                          key.secret);
}

std::string HttpUtils::SignatureForLogin(long timestamp) const {
  if (!SignedRequestProblem().empty()) return std::string();
  const WebApiSetting& setting = *WebApiSetting::GetInstance();
  // A login has no token or key secret yet, so the text holds neither, and the method word is
  // fixed.
  return DigestCharacters("POST" + SettingFields(setting, timestamp) + "&" + setting.app_secret());
}

std::string HttpUtils::SignedRequestProblem() const {
  const WebApiSetting* setting = WebApiSetting::GetInstance();
  // Tested first, because the checks below read through this pointer.
  if (setting == nullptr) return kErrorNoRequestSettings;
  if (setting->app_key().empty() || setting->app_secret().empty() ||
      !ServiceConfig::Current()->signature_positions()) {
    return kErrorServiceNotConfigured;
  }
  return std::string();
}

std::string HttpUtils::ToString(HttpRequest::Type type) const {
  switch (type) {
    case HttpRequest::GET:
      return "GET";
    case HttpRequest::POST:
    // HttpTransfer sends an UPLOAD as a POST, so the signed word matches the method on the wire.
    case HttpRequest::UPLOAD:
      return "POST";
    case HttpRequest::PUT:
      return "PUT";
    case HttpRequest::DELETE:
      return "DELETE";
    default:
      // DOWNLOAD and UNKNOWN have no word of their own; a text signed for them starts at
      // "&access-token=".
      return std::string();
  }
}

std::string HttpUtils::BaseUrlForCurrentTeam() const {
  const std::shared_ptr<const SigningSession> session = ReadCurrentSession();
  if (!session) return std::string();
  return "https://" + session->subdomain + "." + BASE_DOMAIN();
}

std::string HttpUtils::ErrorMessageFromStateCode(int code) const {
  switch (code) {
    case 200:
      return "OK";
    case 401:
      return "INVALID_INPUT";
    case 404:
      return "NOT_FOUND";
    case 1000:
      return "USER_NOT_EXISTS";
    case 1001:
      return "USERNAME_PWD_ERROR";
    case 1002:
      return "INVALID_DISPLAY_NAME";
    case 1003:
      return "UPDATE_USER_ERROR";
    case 1004:
      return "SIGNATURE_ERROR";
    case 1005:
      return "PERMISSION_DENIED";
    case 2000:
      return "SECURITY_GET_ERROR";
    default:
      // Keeps the number for codes without a text: 500 gives "UNKNOWN ERROR 500".
      return "UNKNOWN ERROR " + std::to_string(code);
  }
}

}  // namespace brixo
