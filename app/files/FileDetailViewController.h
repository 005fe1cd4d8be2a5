#ifndef BRIXO_APP_FILES_FILE_DETAIL_VIEW_CONTROLLER_H_
#define BRIXO_APP_FILES_FILE_DETAIL_VIEW_CONTROLLER_H_

#include <memory>

#include "app/kit/ViewController/ViewController.h"
#include "app/kit/Views/BXKTableViewDataSource.h"

namespace Ui {
class FileDetailViewController;
}

class BXCEntity;
class BXKTableView;
class BXKView;
class FileDetailCellView;
class QPlainTextEdit;
class QPushButton;

// One shared file in the side panel: a header with its preview, its
// comments, and a box to post a comment. The comments listed are the
// server's followed by those still waiting in the framework's queue.
class FileDetailViewController : public ViewController, public BXKTableViewDataSource {
  Q_OBJECT

 public:
  static constexpr double kDefaultHeaderRowHeight = 196;

  FileDetailViewController();
  ~FileDetailViewController() override;

  // Both are set by the opener before the view loads.
  const std::shared_ptr<BXCEntity>& entity() const { return entity_; }
  void setEntity(std::shared_ptr<BXCEntity> entity) { entity_ = std::move(entity); }
  bool shouldFocusComment() const { return shouldFocusComment_; }
  void setShouldFocusComment(bool focus) { shouldFocusComment_ = focus; }

  void viewDidLoad() override;
  void viewWillAppear() override;

  int numberOfRows(BXKTableView& tableView) override;
  std::unique_ptr<BXKTableRowView> rowView(BXKTableView& tableView, int row) override;
  int heightOfRow(BXKTableView& tableView, int row) override;

  void _postCommentButtonDidClick();
  void _backButtonDidClick();
  void _closeButtonDidClick();
  void controlTextDidChange();

  double headerRowHeight() const { return _headerRowHeight; }
  FileDetailCellView& headerCell() const { return *headerCell_; }
  BXKTableView* tableView() const;
  QPlainTextEdit* commentTextField() const;
  QPushButton* postCommentButton() const;
  BXKView* postCommentBackView() const;
  QPushButton* backButton() const;
  QPushButton* closeButton() const;

 protected:
  void setupUi(QWidget* root) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void estimateHeaderRowHeight();
  void updateNavigationButtons();
  void styleViews();
  void loadServerCopy();
  void didLoadEntity(std::shared_ptr<BXCEntity> entity);
  void appendWaitingComments();
  void headerDidLayout(double height);
  void resizeCommentBox();

  std::unique_ptr<Ui::FileDetailViewController> ui_;
  std::shared_ptr<BXCEntity> entity_;
  bool shouldFocusComment_ = false;
  double _headerRowHeight = kDefaultHeaderRowHeight;
  bool backButtonActive_ = false;
  // One header for the screen's life, lent to the table at every reload.
  std::unique_ptr<FileDetailCellView> headerCell_;
};

#endif  // BRIXO_APP_FILES_FILE_DETAIL_VIEW_CONTROLLER_H_
