#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/feedback.h"
#include "core/api/web_api.h"

namespace brixo {

namespace {

constexpr char kFeedbackBoundary[] = "----VvhLubAfmfFesfzdykUI0Y1dlVrJGgPFm3";
constexpr char kCrlf[] = "\r\n";

void Append(std::vector<uint8_t>* body, std::string_view bytes) {
  body->insert(body->end(), bytes.begin(), bytes.end());
}

void AppendBoundary(std::vector<uint8_t>* body) {
  Append(body, "--");
  Append(body, kFeedbackBoundary);
  Append(body, kCrlf);
}

// The texts go in as they are, as the file box expects them.
void AppendTextPart(std::vector<uint8_t>* body, std::string_view name, std::string_view text) {
  AppendBoundary(body);
  Append(body, "Content-Disposition: form-data; name=\"");
  Append(body, name);
  Append(body, "\"\r\n\r\n");
  Append(body, text);
  Append(body, kCrlf);
}

std::vector<uint8_t> FeedbackForm(const Feedback& feedback, const std::vector<uint8_t>& picture) {
  std::vector<uint8_t> body;
  AppendTextPart(&body, "title", feedback.title());
  AppendTextPart(&body, "desc", feedback.content());
  AppendTextPart(&body, "path", feedback.path());
  AppendBoundary(&body);
  Append(&body, "Content-Disposition: form-data; name=\"file\"; filename=\"file_name\"\r\n");
  Append(&body, "Content-Type: image/png\r\n\r\n");
  body.insert(body.end(), picture.begin(), picture.end());
  Append(&body, kCrlf);
  Append(&body, "--");
  Append(&body, kFeedbackBoundary);
  Append(&body, "--\r\n");
  return body;
}

}  // namespace

void WebApi::PostFeedback(const Feedback& feedback, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::POST, "/api/feedback")
      .WithJsonBody(
          {{"desc", feedback.content()}, {"path", feedback.path()}, {"title", feedback.title()}})
      .Send(ReportOutcome(completion));
}

void WebApi::PostFeedback(const Feedback& feedback, const std::vector<uint8_t>& picture,
                          WebApiCompletion completion) {
  Request::ToBox("/feedback/upload")
      .WithMultipartBody(FeedbackForm(feedback, picture), kFeedbackBoundary)
      .Send(ReportOutcome(completion));
}

}  // namespace brixo
