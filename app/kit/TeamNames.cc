#include "app/kit/TeamNames.h"

#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "app/kit/Additions/StringAddition.h"
#include "app/kit/BackgroundWork.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCUser.h"

namespace {

using Read = BXCConversationListReader::Contents;
using Mark = BXCUserManager::ReadMark;

const QString kChannelPrefix = QStringLiteral("channel:");
const QString kUserPrefix = QStringLiteral("user:");
// Changes beyond this many are made on a copy of the index.
constexpr qsizetype kChangesMadeInPlace = 256;

// The index is read on the GUI thread and changed on the names' worker, in
// place, under the lock; the worker, the one that changes it, reads it
// without. `set` replaces it whole and starts a new epoch: what the worker
// had started before is dropped.
struct Names {
  std::mutex mutex;
  std::shared_ptr<LookAlikeIndex> index = std::make_shared<LookAlikeIndex>();
  // Where the index's members stand, and where they will once the updates
  // handed to the worker are made: the next read asks from there.
  Mark members;
  Mark asked;
  uint64_t epoch = 0;
};

Names& names() {
  static Names kept;
  return kept;
}

// An index of a whole team is let go on a worker: freeing it on the GUI
// thread would hold the window.
void letGo(std::shared_ptr<LookAlikeIndex> index) {
  if (!index) return;
  QThreadPool::globalInstance()->start([index = std::move(index)]() mutable { index.reset(); });
}

std::vector<TeamNames::Entry> membersOf(const BXCUserManager::Users& users) {
  std::vector<TeamNames::Entry> entries;
  entries.reserve(users.size());
  for (const auto& user : users) entries.push_back(TeamNames::entryOf(*user));
  return entries;
}

void addChannels(const Read& read, std::vector<TeamNames::Entry>& entries) {
  for (const auto& channel : read.channels) entries.push_back(TeamNames::entryOf(*channel));
}

// A read of a session's every member whose generation is not behind the
// index's; or of the changes since where the index stands, up to later.
bool bringsMembers(const BXCUserManager::UserChanges& members, const Mark& held) {
  if (members.whole) {
    return members.upTo.series != held.series || members.upTo.generation > held.generation;
  }
  return members.since.series == held.series && members.since.generation <= held.generation &&
         members.upTo.generation > held.generation;
}

// Of the index's own session, but older than what it holds.
bool isStale(const BXCUserManager::UserChanges& members, const Mark& held) {
  return members.upTo.series == held.series && members.upTo.generation < held.generation;
}

// Runs on the names' worker.
class Update {
 public:
  Update(Read read, uint64_t epoch) : read_(std::move(read)), epoch_(epoch) {}

  // True when the index changed.
  bool run() {
    std::shared_ptr<LookAlikeIndex> index;
    Mark held;
    {
      const std::lock_guard lock(names().mutex);
      if (names().epoch != epoch_) return false;
      index = names().index;
      held = names().members;
    }
    const BXCUserManager::UserChanges& members = read_.members;
    if (isStale(members, held)) return false;
    if (members.whole && bringsMembers(members, held)) return replace(index);
    return change(index, bringsMembers(members, held));
  }

 private:
  // Every member: a new index, built beside the one the GUI thread reads.
  bool replace(const std::shared_ptr<LookAlikeIndex>& index) {
    std::vector<TeamNames::Entry> entries = membersOf(read_.members.users);
    addChannels(read_, entries);
    auto fresh = std::make_shared<LookAlikeIndex>();
    fresh->update(entries);
    const bool changed = !(*fresh == *index);
    return install(index, std::move(fresh), true) && changed;
  }

  // The changed members and the channels: only what differs. Many at once
  // (a team's members stored since the last read) are made on a copy, beside
  // the index the GUI thread reads, not under its lock.
  bool change(const std::shared_ptr<LookAlikeIndex>& index, bool withMembers) {
    const LookAlikeIndex::Changes changes =
        index->changesFor(arrivalsOf(withMembers), departuresFrom(*index, withMembers));
    if (changes.size() > kChangesMadeInPlace) {
      auto changed = std::make_shared<LookAlikeIndex>(*index);
      changed->apply(changes);
      return install(index, std::move(changed), withMembers);
    }
    const std::lock_guard lock(names().mutex);
    if (names().epoch != epoch_ || names().index != index) return false;
    if (withMembers) names().members = read_.members.upTo;
    return index->apply(changes);
  }

  std::vector<TeamNames::Entry> arrivalsOf(bool withMembers) const {
    std::vector<TeamNames::Entry> arrivals;
    if (withMembers) arrivals = membersOf(read_.members.users);
    addChannels(read_, arrivals);
    return arrivals;
  }

  QStringList departuresFrom(const LookAlikeIndex& index, bool withMembers) const {
    QSet<QString> listed;
    for (const auto& channel : read_.channels) listed.insert(TeamNames::idOf(*channel));
    QStringList departures;
    for (const QString& id : index.idsStartingWith(kChannelPrefix)) {
      if (!listed.contains(id)) departures.append(id);
    }
    if (!withMembers) return departures;
    for (const std::string& uid : read_.members.gone) {
      departures.append(kUserPrefix + bxk::toQString(uid));
    }
    return departures;
  }

  // Puts `next` in the place of `index`, unless another took it meanwhile.
  // The index it replaces is let go here, off the GUI thread.
  bool install(const std::shared_ptr<LookAlikeIndex>& index, std::shared_ptr<LookAlikeIndex> next,
               bool withMembers) {
    const std::lock_guard lock(names().mutex);
    if (names().epoch != epoch_ || names().index != index) return false;
    names().index = std::move(next);
    if (withMembers) names().members = read_.members.upTo;
    return true;
  }

  Read read_;
  uint64_t epoch_;
};

struct Watcher {
  QPointer<const QObject> owner;
  std::function<void()> redraw;
};

// GUI thread only.
std::vector<Watcher>& watchers() {
  static std::vector<Watcher> kept;
  return kept;
}

// The first read of a session on its way to the index, and what waits for
// it. GUI thread only.
struct Filling {
  int reads = 0;
  bool filled = false;
  std::vector<Watcher> waiting;
};

Filling& fillState() {
  static Filling kept;
  return kept;
}

void readTaken() {
  Filling& state = fillState();
  state.reads = std::max(0, state.reads - 1);
  if (state.filled || state.reads > 0) return;
  state.filled = true;
  for (const Watcher& watcher : std::exchange(state.waiting, {})) {
    if (watcher.owner) watcher.redraw();
  }
}

void tellChanged() {
  std::erase_if(watchers(), [](const Watcher& watcher) { return !watcher.owner; });
  // A redraw may add watchers of its own.
  const std::vector<Watcher> now = watchers();
  for (const Watcher& watcher : now) {
    if (watcher.owner) watcher.redraw();
  }
}

}  // namespace

void TeamNames::onChange(const QObject* owner, std::function<void()> redraw) {
  if (owner && redraw) watchers().push_back({owner, std::move(redraw)});
}

bool TeamNames::filling() { return !fillState().filled && fillState().reads > 0; }

void TeamNames::whenFilled(const QObject* owner, std::function<void()> then) {
  if (!owner || !then) return;
  if (!filling()) return then();
  fillState().waiting.push_back({owner, std::move(then)});
}

// On the names' worker, the one that changes the index, after the updates
// handed to it before.
void TeamNames::arrive(const BXCUser& user, std::function<void()> done) {
  uint64_t epoch = 0;
  {
    const std::lock_guard lock(names().mutex);
    epoch = names().epoch;
  }
  bxk::runInBackground<bool>(
      [entry = entryOf(user), epoch] {
        std::shared_ptr<LookAlikeIndex> index;
        {
          const std::lock_guard lock(names().mutex);
          if (names().epoch != epoch) return false;
          index = names().index;
        }
        const LookAlikeIndex::Changes changes = index->changesFor({entry}, {});
        const std::lock_guard lock(names().mutex);
        return names().epoch == epoch && names().index == index && index->apply(changes);
      },
      [done = std::move(done)](bool changed) {
        if (changed) tellChanged();
        if (done) done();
      },
      bxk::serialPool());
}

void TeamNames::setFromCache(Read read, std::function<void()> changed) {
  uint64_t epoch = 0;
  {
    // The worker makes the updates in this order, each from where the one
    // before left the index.
    const std::lock_guard lock(names().mutex);
    epoch = names().epoch;
    if (bringsMembers(read.members, names().asked)) names().asked = read.members.upTo;
  }
  ++fillState().reads;
  // The read's members and channels are let go on the worker too.
  auto update = std::make_shared<Update>(std::move(read), epoch);
  bxk::runInBackground<bool>([update = std::move(update)] { return update->run(); },
                             [changed = std::move(changed)](bool indexChanged) {
                               if (indexChanged) {
                                 if (changed) changed();
                                 tellChanged();
                               }
                               readTaken();
                             },
                             bxk::serialPool());
}

BXCUserManager::ReadMark TeamNames::membersRead() {
  const std::lock_guard lock(names().mutex);
  return names().asked;
}

void TeamNames::set(const std::vector<Entry>& entries) {
  auto index = std::make_shared<LookAlikeIndex>();
  index->update(entries);
  {
    const std::lock_guard lock(names().mutex);
    ++names().epoch;
    names().members = names().asked = {};
    index = std::exchange(names().index, std::move(index));
  }
  letGo(std::move(index));
  // Forgotten (signed out): the next session's first read fills it again.
  fillState().filled = !entries.empty();
  tellChanged();
}

std::vector<TeamNames::Entry> TeamNames::alike(const QString& name, const QString& id) {
  const std::lock_guard lock(names().mutex);
  return names().index->alike(name, id);
}

QString TeamNames::idOf(const BXCUser& user) { return kUserPrefix + bxk::toQString(user.userID()); }

QString TeamNames::idOf(const BXCChannel& channel) {
  return kChannelPrefix + bxk::toQString(channel.channelID());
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

LookAlikeIndex TeamNames::snapshot() {
  const std::lock_guard lock(names().mutex);
  return *names().index;
}
