#include "app/kit/TeamNames.h"

#include <QHash>
#include <QStringList>

#include "app/kit/Additions/StringAddition.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCUser.h"

namespace {

// Skeleton -> the distinct names that have it.
QHash<QString, QStringList>& namesBySkeleton() {
  static QHash<QString, QStringList> names;
  return names;
}

}  // namespace

void TeamNames::setFromCache(const BXCConversationListReader::Contents& read) {
  std::vector<QString> names;
  for (const auto& user : read.users) names.push_back(QString::fromStdString(user->displayName()));
  for (const auto& channel : read.channels) {
    names.push_back(QString::fromStdString(channel->name()));
  }
  set(names);
}

void TeamNames::set(const std::vector<QString>& names) {
  QHash<QString, QStringList>& bySkeleton = namesBySkeleton();
  bySkeleton.clear();
  for (const QString& name : names) {
    const QString skeleton = bxk::skeletonOf(name);
    if (skeleton.isEmpty()) continue;
    QStringList& alike = bySkeleton[skeleton];
    if (!alike.contains(name)) alike.append(name);
  }
}

QString TeamNames::lookAlikeOf(const QString& name) {
  const QHash<QString, QStringList>& bySkeleton = namesBySkeleton();
  if (bySkeleton.isEmpty()) return QString();
  const auto alike = bySkeleton.constFind(bxk::skeletonOf(name));
  if (alike == bySkeleton.cend()) return QString();
  for (const QString& other : *alike) {
    if (other != name) return other;
  }
  return QString();
}
