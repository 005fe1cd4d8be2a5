/*
 * Collects form parts in memory, then joins them into one multipart body. Adding a part fixes its
 * head lines at once but copies the value unchanged; the boundary is chosen in Finish, when the
 * values it must not occur in are known. Read boundary() after Finish, since the request's content
 * type has to name the same one.
 */
#include "core/api/multipart_form.h"

#include <algorithm>
#include <utility>

#include "core/network/file_box_form.h"

namespace brixo {

namespace {

constexpr char kCrlf[] = "\r\n";

void Append(std::vector<uint8_t>* bytes, std::string_view text) {
  bytes->insert(bytes->end(), text.begin(), text.end());
}

std::string Disposition(std::string_view name) {
  return "Content-Disposition: form-data; name=\"" + FileBoxForm::Escaped(std::string(name)) + "\"";
}

}  // namespace

void MultipartForm::AddText(std::string_view name, std::string_view value) {
  parts_.push_back({Disposition(name) + kCrlf, std::vector<uint8_t>(value.begin(), value.end())});
}

void MultipartForm::AddFile(std::string_view name, std::string_view file_name,
                            std::string_view content_type, const std::vector<uint8_t>& bytes) {
  parts_.push_back(
      {Disposition(name) + "; filename=\"" + FileBoxForm::Escaped(std::string(file_name)) +
           "\"\r\nContent-Type: " + FileBoxForm::Escaped(std::string(content_type)) + kCrlf,
       bytes});
}

std::vector<uint8_t> MultipartForm::Finish() {
  do {
    boundary_ = FileBoxForm::NewBoundary();
  } while (AnyValueHolds(boundary_));
  std::vector<uint8_t> body;
  for (const Part& part : parts_) {
    // The head already ends its last line, so the second line break makes the blank line that
    // separates head from value.
    Append(&body, "--" + boundary_ + kCrlf + part.head + kCrlf);
    body.insert(body.end(), part.value.begin(), part.value.end());
    // This line break belongs to the next delimiter, not to the value.
    Append(&body, kCrlf);
  }
  Append(&body, "--" + boundary_ + "--\r\n");
  parts_.clear();
  return body;
}

// A drawn boundary is all but never in a value; a form built in memory can
// make sure of it at the cost of one scan.
bool MultipartForm::AnyValueHolds(const std::string& boundary) const {
  return std::any_of(parts_.begin(), parts_.end(), [&boundary](const Part& part) {
    return std::search(part.value.begin(), part.value.end(), boundary.begin(), boundary.end()) !=
           part.value.end();
  });
}

}  // namespace brixo
