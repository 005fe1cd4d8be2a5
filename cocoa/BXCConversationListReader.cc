#include "cocoa/BXCConversationListReader.h"

#include <chrono>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>

#include "cocoa/BXCTypes.h"
#include "core/utils/main_queue.h"
#include "core/utils/running_threads.h"

namespace {

constexpr std::chrono::seconds kReadWait{5};

const std::shared_ptr<brixo::RunningThreads>& RunningReads() {
  static const auto reads = std::make_shared<brixo::RunningThreads>();
  return reads;
}

}  // namespace

void BXCConversationListReader::readInBackground(ContentsBlock done) {
  std::shared_ptr<brixo::RunningThreads> reads = RunningReads();
  reads->Started();
  std::thread([channels = BXCChannelManager::defaultManager(), IMs = BXCIMManager::defaultManager(),
               users = BXCUserManager::defaultManager(), reads, done = std::move(done)]() mutable {
    Contents contents;
    if (channels) contents.channels = channels->fetchChannelsFromCache();
    if (IMs) contents.IMs = IMs->fetchIMsFromCache();
    if (users) contents.users = users->fetchUsersFromCache();
    // The fronts are let go on the main queue, where they live.
    brixo::MainQueue::Post([done = std::move(done), contents = std::move(contents),
                            fronts = std::make_tuple(std::move(channels), std::move(IMs),
                                                     std::move(users))]() mutable {
      BXCInvoke(done, std::move(contents));
    });
    reads->Ended();
  }).detach();
}

void BXCConversationListReader::waitForReads() { RunningReads()->WaitForAll(kReadWait); }
