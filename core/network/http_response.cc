/*
 * Gives the owned request's download path, or an empty string without one.
 */
#include "core/network/http_response.h"

namespace brixo {

std::string HttpResponse::DownloadPath() const {
  return request ? request->download_path : std::string();
}

}  // namespace brixo
