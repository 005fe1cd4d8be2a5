#ifndef BRIXO_APP_KIT_VIEWS_BXK_MENU_ITEM_VIEW_H_
#define BRIXO_APP_KIT_VIEWS_BXK_MENU_ITEM_VIEW_H_

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>

class BXKLabel;

// The view of a kit menu item: its title centred, a light background while
// the pointer is over it, and a press that closes the menu and then runs the
// item, as choosing a plain item does.
class BXKMenuItemView : public QWidget {
  Q_OBJECT

 public:
  explicit BXKMenuItemView(QWidget* parent = nullptr);

  const QFont& titleFont() const { return titleFont_; }
  void setTitleFont(const QFont& font);
  const QString& title() const { return title_; }
  void setTitle(const QString& title);

  const BXKLabel& titleLabel() const { return *titleLabel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void layoutTitle();

  QFont titleFont_;
  BXKLabel* titleLabel_ = nullptr;
  QString title_;
  std::optional<QColor> hoverColor_;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_MENU_ITEM_VIEW_H_
