#include <memory>
#include <utility>

#include "core/network/http_client.h"
#include "core/utils/main_queue.h"

namespace brixo {

void HttpClient::HandleHttpResponseCallback(std::unique_ptr<HttpResponse> response,
                                            Completion completion) {
  // The queue wants copyable tasks; the response travels in a shared box.
  auto box = std::make_shared<std::unique_ptr<HttpResponse>>(std::move(response));
  MainQueue::Post([box, completion = std::move(completion)] {
    if (completion) completion(std::move(*box));
  });
}

}  // namespace brixo
