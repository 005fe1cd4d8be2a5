/*
 * Sends user feedback, either as JSON to the team service or, with a picture, as a multipart form
 * to the box service. The overload called decides the route.
 */
#include <cstdint>
#include <utility>
#include <vector>

#include "core/api/feedback.h"
#include "core/api/multipart_form.h"
#include "core/api/web_api.h"

namespace brixo {

namespace {

MultipartForm FeedbackForm(const Feedback& feedback, const std::vector<uint8_t>& picture) {
  MultipartForm form;
  form.AddText("title", feedback.title());
  form.AddText("desc", feedback.content());
  form.AddText("path", feedback.path());
  // The part is always labelled as PNG, so the caller must supply PNG bytes.
  form.AddFile("file", "file_name", "image/png", picture);
  return form;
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
  MultipartForm form = FeedbackForm(feedback, picture);
  // Finish comes after the last part is added. The boundary is taken from the same form, since the
  // header has to match the one inside the body.
  std::vector<uint8_t> body = form.Finish();
  Request::ToBox("/feedback/upload")
      .WithMultipartBody(std::move(body), form.boundary())
      .Send(ReportOutcome(completion));
}

}  // namespace brixo
