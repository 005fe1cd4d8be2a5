#ifndef BRIXO_APP_KIT_LOOK_ALIKE_INDEX_H_
#define BRIXO_APP_KIT_LOOK_ALIKE_INDEX_H_

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

// The names of a team's members and channels by the form they are compared
// in (bxk::comparisonKey), so that two names a reader cannot tell apart
// find each other. Each arrival, rename or departure changes it by that one
// entry; a plain value, safe to build on any thread.
class LookAlikeIndex {
 public:
  struct Entry {
    QString id;    // "user:<uid>" or "channel:<channel id>"
    QString name;  // as the server has it
    QString told;  // what tells it apart, as is: "@ann (ann@brixo.test)", "#general "

    bool operator==(const Entry& other) const = default;
  };

  // Arrivals (or replacements of the entry of their id) and departures, the
  // comparison keys of the new names made: made without changing the index,
  // while others read it, they change it at the cost of a few look-ups.
  struct Changes {
    struct Arrival {
      Entry entry;
      QString key;
    };
    std::vector<Arrival> arrivals;
    QStringList departures;

    qsizetype size() const { return static_cast<qsizetype>(arrivals.size()) + departures.size(); }
  };
  // What makes the index hold `arrivals` and lose `departures`: only what
  // differs from what it holds.
  Changes changesFor(const std::vector<Entry>& arrivals, const QStringList& departures) const;
  // True when the index changed.
  bool apply(const Changes& changes);

  // Adds the entry, or replaces the one of its id. True when the index
  // changed.
  bool arrive(const Entry& entry);
  // Forgets the entry of `id`. True when there was one.
  bool leave(const QString& id);
  // Makes the index hold exactly `entries`, by arrivals and departures.
  // True when it changed.
  bool update(const std::vector<Entry>& entries);

  // The entries whose names compare equal to `name`, the one of `id` aside.
  // Without an id, those whose names differ from `name`; all of them when
  // each is spelt as `name` and there are two or more.
  std::vector<Entry> alike(const QString& name, const QString& id = {}) const;

  // The ids that start with `prefix` ("channel:").
  QStringList idsStartingWith(const QString& prefix) const;

  bool isEmpty() const { return byID_.isEmpty(); }
  qsizetype size() const { return byID_.size(); }
  bool operator==(const LookAlikeIndex& other) const = default;

 private:
  struct Slot {
    Entry entry;
    QString key;

    bool operator==(const Slot& other) const = default;
  };

  void forget(const QString& id, const QString& key);

  QHash<QString, Slot> byID_;
  QHash<QString, QSet<QString>> idsByKey_;
};

#endif  // BRIXO_APP_KIT_LOOK_ALIKE_INDEX_H_
