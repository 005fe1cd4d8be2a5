#ifndef BRIXO_APP_KIT_DOCK_BADGE_H_
#define BRIXO_APP_KIT_DOCK_BADGE_H_

#include <QDBusConnection>
#include <QtGlobal>
#include <functional>

// The unread count on the program's launcher icon: docks and task bars
// listen for the launcher-entry signal on the session bus.
class DockBadge {
 public:
  // The badge on the session bus.
  static DockBadge& shared();

  explicit DockBadge(QDBusConnection bus);

  // 0 hides the badge. Without a bus only lastCount() changes.
  void setDockNumUnread(quint64 count);
  // What the badge was last set to, for the tray's tooltip.
  quint64 lastCount() const { return lastCount_; }
  // Told each count set, so that the tray's tooltip follows it.
  void setCountObserver(std::function<void(quint64)> observer);

 private:
  QDBusConnection bus_;
  quint64 lastCount_ = 0;
  std::function<void(quint64)> countObserver_;
  bool reportedNoBus_ = false;
};

#endif  // BRIXO_APP_KIT_DOCK_BADGE_H_
