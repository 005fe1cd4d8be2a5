#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "app/kit/LookAlikeIndex.h"

namespace {

// Teams that change one member or channel at a time: arrivals, renames
// (often to a name drawn like another), new user names and e-mails, and
// departures. After every change the index holds what an index built from
// scratch from the team as it stands holds, whatever the order of arrivals.
class TeamChanges {
 public:
  explicit TeamChanges(unsigned seed) : random_(seed) {}

  void changeOne(LookAlikeIndex& index) {
    const int kind = number(0, 9);
    if (team_.empty() || kind < 4) {
      const LookAlikeIndex::Entry entry = fresh();
      team_[entry.id] = entry;
      index.arrive(entry);
    } else if (kind < 7) {
      LookAlikeIndex::Entry& entry = any();
      entry.name = name();
      index.arrive(entry);
    } else if (kind < 8) {
      LookAlikeIndex::Entry& entry = any();
      entry.told += QStringLiteral("x");
      index.arrive(entry);
    } else {
      const QString id = any().id;
      team_.erase(id);
      index.leave(id);
    }
  }

  // The team in an order of its own, as a read of the cache may give it.
  std::vector<LookAlikeIndex::Entry> shuffled() {
    std::vector<LookAlikeIndex::Entry> entries;
    for (const auto& [id, entry] : team_) entries.push_back(entry);
    std::shuffle(entries.begin(), entries.end(), random_);
    return entries;
  }

  QString name() {
    QString name = bases_[static_cast<size_t>(number(0, static_cast<int>(bases_.size()) - 1))];
    switch (number(0, 6)) {
      case 0:
        return name.toUpper();
      case 1:
        return QStringLiteral(" ") + name;
      case 2:
        return name + QStringLiteral("\u200B");
      case 3:
        return name.replace(QLatin1Char('e'), QChar(0x0435));
      case 4:
        return name.replace(QStringLiteral("m"), QStringLiteral("rn"));
      default:
        return name;
    }
  }

 private:
  LookAlikeIndex::Entry fresh() {
    const bool member = number(0, 1) == 0;
    const QString id =
        (member ? QStringLiteral("user:%1") : QStringLiteral("channel:%1")).arg(++made_);
    return {id, name(), QStringLiteral("@told%1").arg(made_)};
  }

  LookAlikeIndex::Entry& any() {
    auto at = team_.begin();
    std::advance(at, number(0, static_cast<int>(team_.size()) - 1));
    return at->second;
  }

  int number(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }

  std::mt19937 random_;
  std::map<QString, LookAlikeIndex::Entry> team_;
  int made_ = 0;
  const std::vector<QString> bases_ = {QStringLiteral("general"), QStringLiteral("Bob"),
                                       QStringLiteral("modem"),   QStringLiteral("team"),
                                       QStringLiteral("Eve"),     QStringLiteral("random")};
};

TEST(LookAlikeIndexTest, AfterEveryArrivalTheIndexIsTheOneBuiltFromScratch) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    TeamChanges team(seed);
    LookAlikeIndex kept;
    for (int change = 0; change < 60; ++change) {
      team.changeOne(kept);
      LookAlikeIndex scratch;
      for (const LookAlikeIndex::Entry& entry : team.shuffled()) scratch.arrive(entry);
      ASSERT_EQ(kept, scratch) << "after change " << change;
      LookAlikeIndex read;
      read.update(team.shuffled());
      ASSERT_EQ(kept, read);
      const QString probe = team.name();
      const auto alike = [&probe](const LookAlikeIndex& index) {
        std::vector<QString> ids;
        for (const auto& entry : index.alike(probe)) ids.push_back(entry.id);
        return ids;
      };
      EXPECT_EQ(alike(kept), alike(scratch)) << probe.toStdString();
    }
    EXPECT_FALSE(kept.update(team.shuffled())) << "a read of the same team changes nothing";
  }
}

}  // namespace
