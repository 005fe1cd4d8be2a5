/*
 * Both reads take the same path: the default fronts are picked up on the calling thread, a
 * detached thread reads the cache through them, and the filled contents are moved to the main
 * queue. A shared count of running threads lets waitForReads hold the end of the program for them.
 * A hook behind its own mutex can delay the answer of the list read.
 */
#include "cocoa/BXCConversationListReader.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "cocoa/BXCIM.h"
#include "cocoa/BXCTypes.h"
#include "cocoa/BXCUser.h"
#include "core/utils/main_queue.h"
#include "core/utils/running_threads.h"

namespace {

constexpr std::chrono::seconds kReadWait{5};

// Each reading thread keeps its own reference, so the count outlives the static if a thread is
// still running after the bounded wait.
const std::shared_ptr<brixo::RunningThreads>& RunningReads() {
  static const auto reads = std::make_shared<brixo::RunningThreads>();
  return reads;
}

std::mutex& HookMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void()>& BeforeAnswer() {
  static std::function<void()> hook;
  return hook;
}

// Copies the hook under the lock and runs it outside, so a hook that blocks for long does not
// block setBeforeAnswer.
void RunBeforeAnswer() {
  std::function<void()> hook;
  {
    std::lock_guard lock(HookMutex());
    hook = BeforeAnswer();
  }
  if (hook) hook();
}

// Each session keeps its other party, so that drawing a row reads no cache.
void KeepUsers(BXCConversationListReader::Contents& contents,
               const std::shared_ptr<BXCUserManager>& users) {
  if (!users || contents.IMs.empty()) return;
  // One lookup for all the sessions instead of one for each; the map then makes the order of the
  // answer irrelevant.
  std::vector<std::string> uids;
  uids.reserve(contents.IMs.size());
  for (const auto& IM : contents.IMs) uids.push_back(IM->toUID());
  std::map<std::string, std::shared_ptr<BXCUser>> byID;
  for (auto& user : users->fetchUsersFromCacheByUIDs(uids)) byID.emplace(user->userID(), user);
  for (auto& IM : contents.IMs) {
    // With sessions to u1 and u2 and only u1 cached, the first gets its user and the second gets
    // null.
    const auto known = byID.find(IM->toUID());
    IM = IM->withUser(known != byID.end() ? known->second : nullptr);
  }
}

}  // namespace

void BXCConversationListReader::readInBackground(ContentsBlock done,
                                                 BXCUserManager::ReadMark membersSince) {
  std::shared_ptr<brixo::RunningThreads> reads = RunningReads();
  // Counted before the thread exists, so waitForReads cannot miss a read that was asked for but
  // has not begun.
  reads->Started();
  std::thread([channels = BXCChannelManager::defaultManager(), IMs = BXCIMManager::defaultManager(),
               users = BXCUserManager::defaultManager(), reads, membersSince,
               done = std::move(done)]() mutable {
    Contents contents;
    if (channels) contents.channels = channels->fetchChannelsFromCache();
    if (IMs) contents.IMs = IMs->fetchIMsFromCache();
    // Without a user front the range stays empty, from the mark to the mark.
    contents.members.since = contents.members.upTo = membersSince;
    if (users) contents.members = users->fetchUsersChangedSinceFromCache(membersSince);
    KeepUsers(contents, users);
    RunBeforeAnswer();
    // The fronts are let go on the main queue, where they live.
    brixo::MainQueue::Post([done = std::move(done), contents = std::move(contents),
                            fronts = std::make_tuple(std::move(channels), std::move(IMs),
                                                     std::move(users))]() mutable {
      BXCInvoke(done, std::move(contents));
    });
    // Comes after the post: a finished wait means the answers are queued, not that they have run.
    reads->Ended();
  }).detach();
}

void BXCConversationListReader::readChannelInBackground(const std::string& channelID, bool withTeam,
                                                        ChannelBlock done) {
  std::shared_ptr<brixo::RunningThreads> reads = RunningReads();
  reads->Started();
  std::thread([channels = BXCChannelManager::defaultManager(),
               users = BXCUserManager::defaultManager(), reads, channelID, withTeam,
               done = std::move(done)]() mutable {
    ChannelContents contents;
    if (channels) contents.channel = channels->fetchChannelFromCacheByID(channelID);
    // Members are loaded here, before the channel is handed over, and need both fronts.
    if (contents.channel && users) contents.channel->loadMembers(*channels, *users);
    if (withTeam && users) contents.team = users->fetchUsersFromCache();
    brixo::MainQueue::Post(
        [done = std::move(done), contents = std::move(contents),
         fronts = std::make_tuple(std::move(channels), std::move(users))]() mutable {
          BXCInvoke(done, std::move(contents));
        });
    reads->Ended();
  }).detach();
}

void BXCConversationListReader::waitForReads() { RunningReads()->WaitForAll(kReadWait); }

void BXCConversationListReader::setBeforeAnswer(std::function<void()> hook) {
  std::lock_guard lock(HookMutex());
  BeforeAnswer() = std::move(hook);
}
