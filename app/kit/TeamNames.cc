#include "app/kit/TeamNames.h"

#include <QThreadPool>
#include <cstdint>
#include <utility>

#include "app/kit/Additions/StringAddition.h"
#include "app/kit/BackgroundWork.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCUser.h"

namespace {

using Index = std::shared_ptr<const LookAlikeIndex>;

// Replaced whole on the GUI thread, never changed in place: a worker
// updates a copy of it.
Index& current() {
  static Index index = std::make_shared<const LookAlikeIndex>();
  return index;
}

uint64_t& readsStarted() {
  static uint64_t count = 0;
  return count;
}

struct Update {
  Index index;
  bool changed = false;
};

// An index of a whole team is let go on a worker: freeing it on the GUI
// thread would hold the window.
void letGo(Index index) {
  if (!index) return;
  QThreadPool::globalInstance()->start([index = std::move(index)]() mutable { index.reset(); });
}

std::vector<TeamNames::Entry> entriesOf(const BXCConversationListReader::Contents& read) {
  std::vector<TeamNames::Entry> entries;
  entries.reserve(read.users.size() + read.channels.size());
  for (const auto& user : read.users) entries.push_back(TeamNames::entryOf(*user));
  for (const auto& channel : read.channels) entries.push_back(TeamNames::entryOf(*channel));
  return entries;
}

}  // namespace

void TeamNames::setFromCache(BXCConversationListReader::Contents read,
                             std::function<void()> changed) {
  const uint64_t started = ++readsStarted();
  bxk::runInBackground<Update>(
      [previous = current(), read = std::move(read)] {
        auto next = std::make_shared<LookAlikeIndex>(*previous);
        const bool changed = next->update(entriesOf(read));
        return Update{std::move(next), changed};
      },
      [started, changed = std::move(changed)](Update update) {
        if (started != readsStarted() || !update.changed) return letGo(std::move(update.index));
        letGo(std::exchange(current(), std::move(update.index)));
        if (changed) changed();
      });
}

void TeamNames::set(const std::vector<Entry>& entries) {
  ++readsStarted();
  auto index = std::make_shared<LookAlikeIndex>();
  index->update(entries);
  current() = std::move(index);
}

std::vector<TeamNames::Entry> TeamNames::alike(const QString& name, const QString& id) {
  return current()->alike(name, id);
}

QString TeamNames::idOf(const BXCUser& user) {
  return QStringLiteral("user:") + bxk::toQString(user.userID());
}

QString TeamNames::idOf(const BXCChannel& channel) {
  return QStringLiteral("channel:") + bxk::toQString(channel.channelID());
}

TeamNames::Entry TeamNames::entryOf(const BXCUser& user) {
  QString told = QStringLiteral("@") + bxk::toQString(user.name());
  const QString email = bxk::toQString(user.email());
  if (!email.isEmpty()) told += QStringLiteral(" (%1)").arg(email);
  return {idOf(user), bxk::toQString(user.displayName()), told};
}

TeamNames::Entry TeamNames::entryOf(const BXCChannel& channel) {
  const QString name = bxk::toQString(channel.name());
  return {idOf(channel), name, QStringLiteral("#") + name};
}

const LookAlikeIndex& TeamNames::index() { return *current(); }
