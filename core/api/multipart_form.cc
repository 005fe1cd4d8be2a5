#include "core/api/multipart_form.h"

#include <utility>

namespace brixo {

namespace {

constexpr char kCrlf[] = "\r\n";

}  // namespace

void MultipartForm::AddText(std::string_view name, std::string_view value) {
  AppendPartHead(name);
  Append("\"\r\n\r\n");
  Append(value);
  Append(kCrlf);
}

void MultipartForm::AddFile(std::string_view name, std::string_view file_name,
                            std::string_view content_type, const std::vector<uint8_t>& bytes) {
  AppendPartHead(name);
  Append("\"; filename=\"");
  Append(file_name);
  Append("\"\r\nContent-Type: ");
  Append(content_type);
  Append("\r\n\r\n");
  body_.insert(body_.end(), bytes.begin(), bytes.end());
  Append(kCrlf);
}

std::vector<uint8_t> MultipartForm::Finish() {
  Append("--");
  Append(kBoundary);
  Append("--\r\n");
  return std::exchange(body_, {});
}

void MultipartForm::Append(std::string_view bytes) {
  body_.insert(body_.end(), bytes.begin(), bytes.end());
}

// The delimiter line and the disposition up to the closing quote of the name.
void MultipartForm::AppendPartHead(std::string_view name) {
  Append("--");
  Append(kBoundary);
  Append(kCrlf);
  Append("Content-Disposition: form-data; name=\"");
  Append(name);
}

}  // namespace brixo
