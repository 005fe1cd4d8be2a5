/*
 * Fetches the list of existing services or a single one by its id. The list is read straight from
 * reply.data, with no named key around it, and a failure delivers an empty list with the error.
 */
#include <string>

#include "core/api/web_api.h"
#include "core/network/url_encoding.h"
#include "core/service/service.h"

namespace brixo {

void WebApi::GetServices(ServicesCompletion completion) {
  Request::ToTeam(HttpRequest::GET, "/api/services/existing/lite")
      .Send([completion](const WebApiReply& reply) {
        if (!reply.ok()) {
          completion(false, reply.error, {});
          return;
        }
        completion(true, "", ReadModels<Service>(reply.data));
      });
}

void WebApi::GetServiceByServiceId(const std::string& service_id, ServiceCompletion completion) {
  Request::ToTeam(HttpRequest::GET, "/api/services/" + PercentEncode(service_id))
      .Send(ReportModel(completion));
}

}  // namespace brixo
