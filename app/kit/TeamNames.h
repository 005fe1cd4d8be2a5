#ifndef BRIXO_APP_KIT_TEAM_NAMES_H_
#define BRIXO_APP_KIT_TEAM_NAMES_H_

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/kit/LookAlikeIndex.h"
#include "cocoa/BXCConversationListReader.h"

class BXCChannel;
class BXCUser;

// The names of the signed-in team's members and channels, so that a name
// a reader cannot tell from another of them ("gеneral" with a Cyrillic е
// beside "general", "general " beside "general", two members called "Bob")
// is marked wherever either shows. Read on the GUI thread; a read of the
// cache updates it on a worker, one read after another, by the entries that
// changed: the index is changed in place, never copied whole.
class TeamNames {
 public:
  using Entry = LookAlikeIndex::Entry;

  // The channels and the members' changes of a read of the cache: the index
  // is brought to them off the GUI thread, and `changed` runs on the GUI
  // thread when that changed it (the names shown may need their marks). A
  // read of changes since another mark than the index's, or older than what
  // it holds, leaves its members as they are.
  static void setFromCache(BXCConversationListReader::Contents read, std::function<void()> changed);
  // Where the index's members stand once the reads handed to it are taken:
  // the next read asks for the changes since then.
  static BXCUserManager::ReadMark membersRead();

  // Replaces the entries at once; an empty list forgets them (signed out).
  // The next read brings every member again.
  static void set(const std::vector<Entry>& entries);

  // Runs `redraw` on the GUI thread each time the index changed, while
  // `owner` lives: a place that shows names asks the index again then.
  static void onChange(const QObject* owner, std::function<void()> redraw);

  // True while the first read of a session is handed to the index and not
  // taken yet: a name drawn now would miss the marks that read brings.
  static bool filling();
  // Runs `then` once, while `owner` lives, when the index is no longer
  // filling (at once when it is not).
  static void whenFilled(const QObject* owner, std::function<void()> then);

  // Adds or replaces a member read after the others (looked up by uid, say)
  // ahead of any read of the cache still to come, then runs `done` on the
  // GUI thread: what draws from then on marks its name and the names like it.
  static void arrive(const BXCUser& user, std::function<void()> done);

  // The entries that draw like `name`, the one of `id` aside (see
  // LookAlikeIndex::alike).
  static std::vector<Entry> alike(const QString& name, const QString& id = {});

  static QString idOf(const BXCUser& user);
  static QString idOf(const BXCChannel& channel);
  static Entry entryOf(const BXCUser& user);
  static Entry entryOf(const BXCChannel& channel);

  // A copy of the index as it stands, to compare with one built anew.
  static LookAlikeIndex snapshot();
};

#endif  // BRIXO_APP_KIT_TEAM_NAMES_H_
