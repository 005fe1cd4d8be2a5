#ifndef BRIXO_APP_GALLERY_SESSION_ROWS_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_SESSION_ROWS_GALLERY_VIEW_CONTROLLER_H_

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/kit/ViewController/ViewController.h"
#include "app/kit/Views/BXKTableViewDataSource.h"

namespace Ui {
class SessionRowsGalleryViewController;
}

// A gallery page of the conversation list's rows in a table: the search
// row, section titles, and channel, direct-message and group rows read,
// unread, hovered and selected.
class SessionRowsGalleryViewController : public ViewController, public BXKTableViewDataSource {
  Q_OBJECT

 public:
  SessionRowsGalleryViewController();
  ~SessionRowsGalleryViewController() override;

  void viewDidLoad() override;

  int numberOfRows(BXKTableView& tableView) override;
  std::unique_ptr<BXKTableRowView> rowView(BXKTableView& tableView, int row) override;
  int heightOfRow(BXKTableView& tableView, int row) override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  struct Row {
    QString identifier;
    int height;
    std::function<void(BXKTableRowView&)> fill;
  };

  std::unique_ptr<Ui::SessionRowsGalleryViewController> ui_;
  std::vector<Row> rows_;
};

#endif  // BRIXO_APP_GALLERY_SESSION_ROWS_GALLERY_VIEW_CONTROLLER_H_
