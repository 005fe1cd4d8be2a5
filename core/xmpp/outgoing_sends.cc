#include "core/xmpp/outgoing_sends.h"

#include <algorithm>
#include <utility>

namespace brixo {

bool OutgoingSends::Add(Send&& send) {
  std::lock_guard lock(mutex_);
  // try_emplace leaves `send` alone when the id is taken.
  return sends_.try_emplace(send.client_message_id, std::move(send)).second;
}

std::vector<OutgoingSends::Written> OutgoingSends::WriteHeld() {
  std::vector<Written> written;
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, send] : sends_) {
      if (send.written) continue;
      send.written = true;
      written.push_back({id, send.stanza, send.serial});
    }
  }
  // Client message ids count up as messages are typed, across runs too
  // (client_message_id.h), while an earlier run's sends may be given after
  // a message typed at once: the ids keep the order typed.
  std::sort(written.begin(), written.end(), [](const Written& a, const Written& b) {
    return std::pair(a.client_message_id.size(), a.client_message_id) <
           std::pair(b.client_message_id.size(), b.client_message_id);
  });
  return written;
}

std::vector<OutgoingSends::Written> OutgoingSends::WriteOne(const std::string& client_message_id) {
  std::lock_guard lock(mutex_);
  const auto found = sends_.find(client_message_id);
  if (found == sends_.end() || found->second.written) return {};
  found->second.written = true;
  return {{client_message_id, found->second.stanza, found->second.serial}};
}

std::optional<OutgoingSends::Send> OutgoingSends::Acknowledge(const std::string& client_message_id,
                                                              const Conversation& from,
                                                              const std::function<void()>& store) {
  std::lock_guard lock(mutex_);
  const auto found = sends_.find(client_message_id);
  // Ids are this device's; the same id in another conversation is not our copy.
  if (found == sends_.end() || found->second.conversation != from) return std::nullopt;
  store();
  Send send = std::move(found->second);
  sends_.erase(found);
  return send;
}

OutgoingSends::Completion OutgoingSends::TimeOut(const std::string& client_message_id,
                                                 uint64_t serial) {
  std::lock_guard lock(mutex_);
  const auto found = sends_.find(client_message_id);
  if (found == sends_.end() || found->second.serial != serial || !found->second.written) {
    return Completion();
  }
  Completion completion = std::move(found->second.completion);
  sends_.erase(found);
  return completion;
}

std::vector<OutgoingSends::Send> OutgoingSends::FailWritten() {
  std::vector<Send> failed;
  std::lock_guard lock(mutex_);
  for (auto send = sends_.begin(); send != sends_.end();) {
    if (!send->second.written) {
      ++send;
      continue;
    }
    failed.push_back(std::move(send->second));
    send = sends_.erase(send);
  }
  return failed;
}

std::vector<OutgoingSends::Send> OutgoingSends::TakeAll() {
  std::vector<Send> all;
  std::lock_guard lock(mutex_);
  for (auto& [id, send] : sends_) all.push_back(std::move(send));
  sends_.clear();
  return all;
}

bool OutgoingSends::IsPending(const std::string& client_message_id) const {
  std::lock_guard lock(mutex_);
  return sends_.count(client_message_id) > 0;
}

}  // namespace brixo
