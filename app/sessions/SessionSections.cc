#include "app/sessions/SessionSections.h"

#include <memory>

#include "cocoa/BXCChannel.h"
#include "cocoa/BXCIM.h"

namespace {

bool isPublicChannel(const std::shared_ptr<BXCChannel>& channel) {
  return channel->isPublicChannel() && channel->isJoined();
}

bool isOpenGroup(const std::shared_ptr<BXCChannel>& channel) {
  return !channel->isPublicChannel() && channel->isJoined() && !channel->isDisabled();
}

// Adds the channels `belongs` keeps in their order: starred ones to the
// starred section, the others to `section`.
void addChannels(const SessionItem::Channels& channels,
                 bool (*belongs)(const std::shared_ptr<BXCChannel>&),
                 std::vector<SessionItem::Item>& starreds, SessionItem::Channels& section) {
  for (const auto& channel : channels) {
    if (!belongs(channel)) continue;
    if (channel->isStarred()) {
      starreds.emplace_back(channel);
    } else {
      section.push_back(channel);
    }
  }
}

}  // namespace

SessionSections SessionSections::of(const BXCConversationListReader::Contents& contents) {
  SessionSections sections;
  addChannels(contents.channels, isPublicChannel, sections.starreds, sections.channels);
  for (const auto& IM : contents.IMs) {
    if (IM->isStarred()) {
      sections.starreds.emplace_back(IM);
    } else {
      sections.IMs.push_back(IM);
    }
  }
  addChannels(contents.channels, isOpenGroup, sections.starreds, sections.groups);
  return sections;
}
