/*
 * Edits a request's header map and tells whether its names and values are free of line breaks,
 * which HttpTransfer::Start requires before sending.
 */
#include "core/network/http_request.h"

namespace brixo {
namespace {

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

// Names match by exact bytes: "Content-type" and "Content-Type" are two entries.
void HttpRequest::AddValueToHttpHeaderField(const std::string& name, const std::string& value) {
  header_fields.emplace(name, value);
}

void HttpRequest::SetValueForHttpHeaderField(const std::string& name, const std::string& value) {
  header_fields[name] = value;
}

bool HttpRequest::HasSafeHeaders() const {
  for (const auto& [name, value] : header_fields) {
    if (HasLineBreak(name) || HasLineBreak(value)) return false;
  }
  return true;
}

}  // namespace brixo
