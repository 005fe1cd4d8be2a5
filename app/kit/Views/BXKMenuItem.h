#ifndef BRIXO_APP_KIT_VIEWS_BXK_MENU_ITEM_H_
#define BRIXO_APP_KIT_VIEWS_BXK_MENU_ITEM_H_

#include <QFont>
#include <QKeySequence>
#include <QString>
#include <QWidgetAction>

class BXKMenuItemView;

// A menu item shown by a 99 x 30 BXKMenuItemView of its own. The view keeps
// the title the item was made with; a later setText does not reach it.
class BXKMenuItem : public QWidgetAction {
  Q_OBJECT

 public:
  static constexpr int kViewWidth = 99;
  static constexpr int kViewHeight = 30;

  explicit BXKMenuItem(const QString& title, const QKeySequence& keyEquivalent = {},
                       QObject* parent = nullptr);

  const QFont& titleFont() const { return titleFont_; }
  // Reaches the view at once.
  void setTitleFont(const QFont& font);

  BXKMenuItemView& itemView() const { return *itemView_; }

 private:
  QFont titleFont_;
  BXKMenuItemView* itemView_;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_MENU_ITEM_H_
