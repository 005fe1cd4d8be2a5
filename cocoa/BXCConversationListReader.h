#ifndef BRIXO_COCOA_BXC_CONVERSATION_LIST_READER_H_
#define BRIXO_COCOA_BXC_CONVERSATION_LIST_READER_H_

#include <functional>
#include <memory>
#include <string>

#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCIMManager.h"
#include "cocoa/BXCUserManager.h"

// Reads what the conversation list shows from the cache of the installed
// session on a thread of its own, so the main thread never waits on the
// database; the result is handed to the main queue.
class BXCConversationListReader {
 public:
  struct Contents {
    BXCChannelManager::Channels channels;
    BXCIMManager::IMs IMs;
    // The members written since the mark the read was asked for (every
    // member when it stands nowhere), for the names the list's rows are
    // compared with: a team of thousands is read once, then by its changes.
    BXCUserManager::UserChanges members;
  };
  using ContentsBlock = std::function<void(Contents contents)>;

  // Reads with the fronts installed at the call; a front whose session was
  // replaced meanwhile reads empty. Each session comes with its other party
  // (BXCIM::withUser). `done` runs once, on the main queue.
  static void readInBackground(ContentsBlock done, BXCUserManager::ReadMark membersSince = {});
  struct ChannelContents {
    // With its members read (BXCChannel::members); null when not cached.
    std::shared_ptr<BXCChannel> channel;
    // Every cached member of the team, when asked for.
    BXCUserManager::Users team;
  };
  using ChannelBlock = std::function<void(ChannelContents contents)>;
  // Reads one conversation the same way, for member lists of thousands.
  static void readChannelInBackground(const std::string& channelID, bool withTeam,
                                      ChannelBlock done);
  // For the end of the program: waits a bounded time for reads still running.
  static void waitForReads();
  // For tests: runs on the reading thread once the cache is read, before the
  // answer goes to the main queue, so that a test can hold answers back; an
  // empty one takes it away.
  static void setBeforeAnswer(std::function<void()> hook);
};

#endif  // BRIXO_COCOA_BXC_CONVERSATION_LIST_READER_H_
