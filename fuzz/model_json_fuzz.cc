// Every model's JSON reader, and its writer over what it read; the first
// byte picks the model.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/channel/channel.h"
#include "core/chat/attachment.h"
#include "core/chat/message.h"
#include "core/chat/star.h"
#include "core/entity/comment.h"
#include "core/entity/entity.h"
#include "core/im/im.h"
#include "core/service/service.h"
#include "core/user/call.h"
#include "core/user/calling_bill.h"
#include "core/user/menu.h"
#include "core/user/preference.h"
#include "core/user/session.h"
#include "core/user/session_user.h"
#include "core/user/token.h"
#include "core/user/user.h"
#include "fuzz/fuzz_input.h"

namespace {

template <typename Model>
void ReadAndWrite(const std::string& json) {
  Model model;
  if (model.InitWithJsonOrDie(json)) model.ToJson();
}

void ReadMessage(const std::string& json) {
  brixo::Message message;
  if (message.InitWithJsonOrDie(json)) message.GenPreview();
}

void ReadMenu(const std::string& json) {
  brixo::Menu menu;
  menu.InitWithJsonOrDie(json, "u1", "s1");
}

using Reader = void (*)(const std::string& json);

// One reader per input, picked by its first byte, so that every input costs
// one parse and the coverage of each reader stays its own.
constexpr Reader kReaders[] = {
    ReadAndWrite<brixo::Channel>,
    ReadAndWrite<brixo::Attachment>,
    ReadAndWrite<brixo::Star>,
    ReadAndWrite<brixo::Comment>,
    ReadAndWrite<brixo::Entity>,
    ReadAndWrite<brixo::IM>,
    ReadAndWrite<brixo::Service>,
    ReadAndWrite<brixo::Call>,
    ReadAndWrite<brixo::CallingBill>,
    ReadAndWrite<brixo::Preference>,
    ReadAndWrite<brixo::Session>,
    ReadAndWrite<brixo::SessionUser>,
    ReadAndWrite<brixo::Token>,
    ReadAndWrite<brixo::User>,
    ReadMessage,
    ReadMenu,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  constexpr size_t kCount = sizeof(kReaders) / sizeof(kReaders[0]);
  kReaders[data[0] % kCount](brixo::fuzz::Text(data + 1, size - 1));
  return 0;
}
