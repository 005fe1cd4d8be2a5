#ifndef BRIXO_CORE_UTILS_COMMONS_H_
#define BRIXO_CORE_UTILS_COMMONS_H_

#include <string>

namespace brixo {

// The support robot user.
const std::string ROBOT_UID = "37a41c21a0bc308cd833dc0fc1cade42";
const std::string ROBOT_USERNAME = "tolvi";
const std::string ROBOT_DISPLAYNAME = "Tolvo";
const std::string ROBOT_AVTAR_URL = "381df779-62e6-49de-8792-620b94a5582d.png";

// The two keys of every web API reply.
const std::string kJsonKeyState = "code";
const std::string kJsonKeyData = "data";

// Deployment values, read from the service settings.
std::string ROBOT_EMAIL();
std::string XMPP_DOMAIN();
std::string BASE_DOMAIN();
std::string UPLOAD_URL();
std::string AUTO_UPLOAD_URL();
std::string BETA_BOX_URL();
std::string DOWNLOAD_URL();
std::string kWebApiKey();
std::string kWebApiSecret();

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_COMMONS_H_
