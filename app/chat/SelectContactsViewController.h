#ifndef BRIXO_APP_CHAT_SELECT_CONTACTS_VIEW_CONTROLLER_H_
#define BRIXO_APP_CHAT_SELECT_CONTACTS_VIEW_CONTROLLER_H_

#include <QPointer>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "app/chat/SelectContactsViewControllerDelegate.h"
#include "app/kit/ViewController/ViewController.h"
#include "app/kit/Views/BXKTableViewDataSource.h"
#include "app/kit/Views/BXKTableViewDelegate.h"
#include "app/kit/WeakDelegate.h"

namespace Ui {
class SelectContactsViewController;
}

class BXCUser;
class BXKTableView;
class QFrame;

// The mention popup: the active members of a channel other than the user,
// narrowed by a filter, with a highlight the arrow keys move. Its view is a
// child of the chat view, which places it and removes it after a pick.
class SelectContactsViewController : public ViewController,
                                     public BXKTableViewDataSource,
                                     public BXKTableViewDelegate {
  Q_OBJECT

 public:
  static constexpr int kPopupWidth = 153;
  static constexpr int kRowHeight = 30;
  static constexpr int kRowPitch = kRowHeight + 2;
  static constexpr int kMaxPopupHeight = 164;

  SelectContactsViewController();
  ~SelectContactsViewController() override;

  QString channelID() const { return channelID_; }
  void setChannelID(const QString& channelID) { channelID_ = channelID; }

  // Heard only while `owner` lives.
  template <typename Owner>
  void setDelegate(Owner* owner) {
    delegate_.set(owner);
  }

  QString filterString() const { return filterString_; }
  // Reloads the list with the new filter.
  void setFilterString(const QString& filter);
  // Reloads with `filter`; the number of members listed.
  int filterContacts(const QString& filter);

  // Keeps the popup by the caret (`caretRect` in the parent's coordinates):
  // its bottom edge 5 above the caret's top whatever height the list gives
  // it, its left edge `shiftLeft` before the caret and inside the parent.
  void anchorToCaret(const QRect& caretRect, int shiftLeft);

  void heighLightLastRow();
  void heighLightNextRow();
  // Hands the clicked row's member (for a click) or the highlighted one to
  // the delegate; a row outside the list picks nobody.
  void tableViewDidSelectRowIsForClick(bool isForClick);

  const std::vector<std::shared_ptr<BXCUser>>& users() const { return usersDataSource_; }
  int highlightedRow() const { return heighLightRow_; }
  BXKTableView* contactTableView() const;

  void viewDidLoad() override;
  void viewWillAppear() override;
  void viewDidAppear() override;

  int numberOfRows(BXKTableView& tableView) override;
  std::unique_ptr<BXKTableRowView> rowView(BXKTableView& tableView, int row) override;
  int heightOfRow(BXKTableView& tableView, int row) override;
  void selectionDidChange(BXKTableView& tableView) override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  void loadDataWithFilterString(const QString& filter);
  void moveHighlightTo(int row);
  void setRowHighlighted(int row, bool highlighted);
  void applySize();
  void applyAnchor();

  std::unique_ptr<Ui::SelectContactsViewController> ui_;
  QFrame* border_ = nullptr;
  QPointer<BXKTableView> contactTable_;
  QString channelID_;
  QString filterString_;
  std::vector<std::shared_ptr<BXCUser>> usersDataSource_;
  int heighLightRow_ = 0;
  std::optional<QRect> caretRect_;
  int shiftLeft_ = 0;
  WeakDelegate<SelectContactsViewControllerDelegate> delegate_;
};

#endif  // BRIXO_APP_CHAT_SELECT_CONTACTS_VIEW_CONTROLLER_H_
