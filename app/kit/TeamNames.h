#ifndef BRIXO_APP_KIT_TEAM_NAMES_H_
#define BRIXO_APP_KIT_TEAM_NAMES_H_

#include <QString>
#include <vector>

#include "cocoa/BXCConversationListReader.h"

// The names of the signed-in team's members and channels, so that a name
// drawn like another of them (the same skeleton as ICU's spoof checker
// makes it, "gеneral" with a Cyrillic е beside "general") can be marked
// wherever either shows. GUI thread only.
class TeamNames {
 public:
  // The members' and channels' names of a read of the cache.
  static void setFromCache(const BXCConversationListReader::Contents& read);

  // Replaces the names; an empty list forgets them (signed out).
  static void set(const std::vector<QString>& names);

  // Another name of the team that draws like `name`; empty when none does.
  static QString lookAlikeOf(const QString& name);

  static bool hasLookAlike(const QString& name) { return !lookAlikeOf(name).isEmpty(); }
};

#endif  // BRIXO_APP_KIT_TEAM_NAMES_H_
