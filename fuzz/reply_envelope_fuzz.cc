// A reply body through the envelope reader, then its "data" through the
// start-up data reader and the history page reader.
#include <cstddef>
#include <cstdint>

#include "core/api/web_api.h"
#include "core/im/im.h"
#include "core/network/http_response.h"
#include "core/service/service.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  brixo::HttpResponse response;
  response.ok = true;
  response.status = 200;
  response.body = brixo::fuzz::Text(data, size);
  const brixo::WebApiReply reply = brixo::WebApi::ReadEnvelope(response);
  const brixo::WebApi::MiscInitData init = brixo::WebApi::ReadMiscInitData(reply.data);
  const brixo::WebApi::MessagePage page = brixo::WebApi::ReadMessagePage(reply.data);
  return 0;
}
