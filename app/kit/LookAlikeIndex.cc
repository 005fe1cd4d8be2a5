/*
 * Holds each entry by its id and, beside that, the ids under each comparison key, so that
 * look-alikes are found without a scan. Changes go in two steps: changesFor makes the keys and
 * drops what is already held, then apply writes both maps. arrive takes that path for one entry;
 * update arrives each entry given, then leaves the rest. Both maps must change together: an id
 * stands under its slot's key unless that key is empty.
 */
#include "app/kit/LookAlikeIndex.h"

#include <QStringList>
#include <algorithm>

#include "app/kit/Additions/StringAddition.h"

LookAlikeIndex::Changes LookAlikeIndex::changesFor(const std::vector<Entry>& arrivals,
                                                   const QStringList& departures) const {
  Changes changes;
  for (const Entry& entry : arrivals) {
    const auto known = byID_.constFind(entry.id);
    if (known != byID_.cend() && known->entry == entry) continue;
    // A new told text alone keeps the key: no skeleton is made for it.
    QString key = known != byID_.cend() && known->entry.name == entry.name
                      ? known->key
                      : bxk::comparisonKey(entry.name);
    changes.arrivals.push_back({entry, std::move(key)});
  }
  for (const QString& id : departures) {
    if (byID_.contains(id)) changes.departures.append(id);
  }
  return changes;
}

bool LookAlikeIndex::apply(const Changes& changes) {
  for (const Changes::Arrival& arrival : changes.arrivals) {
    const auto known = byID_.constFind(arrival.entry.id);
    // The old key must go before the insert replaces the slot that holds it; otherwise a renamed
    // entry would still be found by its former name.
    if (known != byID_.cend()) forget(arrival.entry.id, known->key);
    byID_.insert(arrival.entry.id, Slot{arrival.entry, arrival.key});
    // An empty key is left out, or names without one would all count as alike.
    if (!arrival.key.isEmpty()) idsByKey_[arrival.key].insert(arrival.entry.id);
  }
  bool left = false;
  // leave stands first so that it runs for each id, even once left is true.
  for (const QString& id : changes.departures) left = leave(id) || left;
  return !changes.arrivals.empty() || left;
}

bool LookAlikeIndex::arrive(const Entry& entry) { return apply(changesFor({entry}, {})); }

bool LookAlikeIndex::leave(const QString& id) {
  const auto known = byID_.constFind(id);
  if (known == byID_.cend()) return false;
  // Done before the removal, since known->key lives in the slot being removed.
  forget(id, known->key);
  byID_.remove(id);
  return true;
}

void LookAlikeIndex::forget(const QString& id, const QString& key) {
  const auto ids = idsByKey_.find(key);
  if (ids == idsByKey_.end()) return;
  ids->remove(id);
  // No empty set stays behind, so indexes with the same entries compare equal whatever their past.
  if (ids->isEmpty()) idsByKey_.erase(ids);
}

bool LookAlikeIndex::update(const std::vector<Entry>& entries) {
  bool changed = false;
  QSet<QString> present;
  present.reserve(static_cast<qsizetype>(entries.size()));
  for (const Entry& entry : entries) {
    changed = arrive(entry) || changed;
    present.insert(entry.id);
  }
  // Gathered first, because leave changes the map this loop walks.
  QStringList gone;
  for (auto slot = byID_.cbegin(); slot != byID_.cend(); ++slot) {
    if (!present.contains(slot.key())) gone.append(slot.key());
  }
  for (const QString& id : gone) changed = leave(id) || changed;
  return changed;
}

QStringList LookAlikeIndex::idsStartingWith(const QString& prefix) const {
  QStringList ids;
  for (auto slot = byID_.cbegin(); slot != byID_.cend(); ++slot) {
    if (slot.key().startsWith(prefix)) ids.append(slot.key());
  }
  return ids;
}

std::vector<LookAlikeIndex::Entry> LookAlikeIndex::alike(const QString& name,
                                                         const QString& id) const {
  std::vector<Entry> others;
  // Spares making a key when there is nothing to match.
  if (idsByKey_.isEmpty()) return others;
  const auto ids = idsByKey_.constFind(bxk::comparisonKey(name));
  if (ids == idsByKey_.cend()) return others;
  std::vector<Entry> spelt;
  for (const QString& other : *ids) {
    const Entry& entry = byID_.value(other).entry;
    if (!id.isEmpty()) {
      if (other != id) others.push_back(entry);
    } else if (entry.name != name) {
      others.push_back(entry);
    } else {
      spelt.push_back(entry);
    }
  }
  // With no id, a single exact match may be the very entry meant: one "ann" returns nothing, two
  // return both. Once a different spelling is found, the exact matches are left out.
  if (id.isEmpty() && others.empty() && spelt.size() >= 2) others = std::move(spelt);
  std::sort(others.begin(), others.end(),
            [](const Entry& a, const Entry& b) { return a.id < b.id; });
  return others;
}
