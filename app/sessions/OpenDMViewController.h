#ifndef BRIXO_APP_SESSIONS_OPEN_DM_VIEW_CONTROLLER_H_
#define BRIXO_APP_SESSIONS_OPEN_DM_VIEW_CONTROLLER_H_

#include <QString>
#include <memory>
#include <vector>

#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/ViewController/ViewController.h"
#include "app/kit/Views/BXKTableViewDataSource.h"

namespace Ui {
class OpenDMViewController;
}
class BXCUser;
class BXKTableView;
class QLineEdit;

// The picker that starts a direct message with an active member who has
// none yet: a search field over the members, each with a Messages button.
class OpenDMViewController : public ViewController, public BXKTableViewDataSource {
  Q_OBJECT

 public:
  const QString kOpenDMCellIdentifier = QStringLiteral("open_dm_cell");

  OpenDMViewController();
  ~OpenDMViewController() override;

  void viewDidLoad() override;
  void viewWillAppear() override;

  int numberOfRows(BXKTableView& tableView) override;
  std::unique_ptr<BXKTableRowView> rowView(BXKTableView& tableView, int row) override;
  int heightOfRow(BXKTableView& tableView, int row) override;

  // The search text changed.
  void controlTextDidChange(const QString& text);
  // A row's Messages button was pressed.
  void _messagesButtonDidClick(const Notification& notification);

  const std::vector<std::shared_ptr<BXCUser>>& usersDataSource() const { return usersDataSource_; }
  QLineEdit& searchField() const;
  BXKTableView& contactsTableView() const;

 protected:
  void setupUi(QWidget* root) override;

 private:
  void _setupApperance();
  void openIM(const QString& userID);

  std::unique_ptr<Ui::OpenDMViewController> ui_;
  std::vector<std::shared_ptr<BXCUser>> usersNotInSession_;
  std::vector<std::shared_ptr<BXCUser>> usersDataSource_;
  ScreenNotificationCenter::Token observer_;
};

#endif  // BRIXO_APP_SESSIONS_OPEN_DM_VIEW_CONTROLLER_H_
