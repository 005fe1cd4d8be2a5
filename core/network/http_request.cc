#include "core/network/http_request.h"

namespace brixo {

void HttpRequest::AddValueToHttpHeaderField(const std::string& name, const std::string& value) {
  header_fields.emplace(name, value);
}

void HttpRequest::SetValueForHttpHeaderField(const std::string& name, const std::string& value) {
  header_fields[name] = value;
}

}  // namespace brixo
