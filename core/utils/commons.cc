/*
 * Builds the deployment values from the current service settings, read anew at each call because
 * nothing is kept here. The upload and download addresses all start from the box host, reached
 * over https.
 */
#include "core/utils/commons.h"

#include "core/utils/service_config.h"

namespace brixo {

std::string ROBOT_EMAIL() { return ServiceConfig::Current()->support_email(); }

std::string XMPP_DOMAIN() { return ServiceConfig::Current()->service_domain(); }

std::string BASE_DOMAIN() { return ServiceConfig::Current()->service_domain(); }

std::string BETA_BOX_URL() { return "https://" + ServiceConfig::Current()->box_host(); }

std::string UPLOAD_URL() { return BETA_BOX_URL() + "/upload"; }

std::string AUTO_UPLOAD_URL() { return BETA_BOX_URL() + "/upload/auto"; }

std::string DOWNLOAD_URL() { return BETA_BOX_URL() + "/entities"; }

std::string kWebApiKey() { return ServiceConfig::Current()->app_key(); }

std::string kWebApiSecret() { return ServiceConfig::Current()->app_secret(); }

}  // namespace brixo
