/*
 * Builds a multipart/form-data body as a head and a tail with the file's bytes between them. One
 * path joins all three in memory; the other leaves head and tail in the request with the offset
 * where the file belongs, so the file can be streamed. The boundary is drawn once, at
 * construction, so the content type and the body match only when both come from the same form
 * object.
 */
#include "core/network/file_box_form.h"

#include <random>

#include "core/network/http_request.h"

namespace brixo {
namespace {

constexpr char kBoundaryDashes[] = "----------";
constexpr size_t kBoundaryRandomLength = 22;

void Append(std::vector<uint8_t>* bytes, const std::string& text) {
  bytes->insert(bytes->end(), text.begin(), text.end());
}

}  // namespace

// 22 characters of 62: 130 bits, which no file holds but by design.
std::string FileBoxForm::NewBoundary() {
  static constexpr char kAlphabet[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::random_device source;
  // The bounds are inclusive and sizeof counts the closing NUL: 63 - 2 = 61, the index of 'z'.
  std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
  std::string boundary = kBoundaryDashes;
  for (size_t i = 0; i < kBoundaryRandomLength; ++i) boundary += kAlphabet[pick(source)];
  return boundary;
}

// Folders go before escaping, so `a/b"c.png` is kept as `b%22c.png`.
FileBoxForm::FileBoxForm(const std::string& file_name, const std::string& content_type,
                         const std::string& name)
    : boundary_(NewBoundary()),
      file_name_(Escaped(BaseName(file_name))),
      content_type_(Escaped(content_type)),
      name_(name) {}

std::string FileBoxForm::ContentType() const {
  return "multipart/form-data; boundary=" + boundary_;
}

std::vector<uint8_t> FileBoxForm::Around(const std::vector<uint8_t>& file) const {
  std::vector<uint8_t> body = Head();
  body.insert(body.end(), file.begin(), file.end());
  AppendTail(&body);
  return body;
}

void FileBoxForm::SetAroundFile(HttpRequest* request, const std::string& path,
                                std::optional<FileIdentity> offered) const {
  request->raw_body = Head();
  // Taken between head and tail: at this point the size is exactly where the file's first byte
  // goes.
  request->upload_file_offset = request->raw_body.size();
  request->upload_file_path = path;
  request->upload_file_offered = offered;
  AppendTail(&request->raw_body);
}

// Both separators count: the box may store the name on any system.
std::string FileBoxForm::BaseName(const std::string& name) {
  const size_t separator = name.find_last_of("/\\");
  std::string base = separator == std::string::npos ? name : name.substr(separator + 1);
  // A name such as "photos/" leaves nothing after its separator.
  if (base.empty() || base == "." || base == "..") return "file";
  return base;
}

std::string FileBoxForm::Escaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '"':
        escaped += "%22";
        break;
      case '\r':
        escaped += "%0D";
        break;
      case '\n':
        escaped += "%0A";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::vector<uint8_t> FileBoxForm::Head() const {
  std::vector<uint8_t> head;
  Append(&head, "--" + boundary_ + "\r\n");
  Append(&head,
         "Content-Disposition: form-data; name=\"file\"; filename=\"" + file_name_ + "\"\r\n");
  Append(&head, "Content-Type: " + content_type_ + "\r\n\r\n");
  return head;
}

void FileBoxForm::AppendTail(std::vector<uint8_t>* body) const {
  // The leading CRLF belongs to the delimiter, not to the file's content.
  Append(body, "\r\n--" + boundary_ + "\r\n");
  Append(body, "Content-Disposition: form-data; name=\"name\"\r\n\r\n");
  Append(body, name_);
  // The two dashes after the boundary close the form; no part may follow.
  Append(body, "\r\n--" + boundary_ + "--\r\n");
}

}  // namespace brixo
