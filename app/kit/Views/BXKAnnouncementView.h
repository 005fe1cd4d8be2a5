#ifndef BRIXO_APP_KIT_VIEWS_BXK_ANNOUNCEMENT_VIEW_H_
#define BRIXO_APP_KIT_VIEWS_BXK_ANNOUNCEMENT_VIEW_H_

#include <QString>
#include <QWidget>

// Draws nothing and takes no input: a notification that assistive technology
// reads when `announce` shows it, wherever the keyboard's focus is. A
// screen reader speaks a notification as it appears, and the toolkit has
// no event of its own for a spoken announcement.
class BXKAnnouncementView : public QWidget {
  Q_OBJECT

 public:
  explicit BXKAnnouncementView(QWidget* parent = nullptr);

  void announce(const QString& text);
  // What was announced last; empty before the first.
  QString lastAnnouncement() const { return accessibleName(); }
  int announcements() const { return announcements_; }

 private:
  int announcements_ = 0;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_ANNOUNCEMENT_VIEW_H_
