#ifndef BRIXO_APP_FILES_BOX_VIEW_CONTROLLER_H_
#define BRIXO_APP_FILES_BOX_VIEW_CONTROLLER_H_

#include <QMenu>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/kit/ViewController/ViewController.h"
#include "app/kit/Views/BXKTableViewDataSource.h"
#include "app/kit/Views/BXKTableViewDelegate.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCTypes.h"

namespace Ui {
class BoxViewController;
}

class BXCChannel;
class BXCEntity;
class BXCEntityGalance;
class BXKRefreshScrollView;
class BXKTableView;
class BXKView;
class QAbstractButton;
class QAction;
class QLabel;

class QPushButton;

// The files of one conversation, by kind and page, in the side panel. Each
// filter keeps its own pages; a filter click or a pull at the end asks for
// that kind's next page.
class BoxViewController : public ViewController,
                          public BXKTableViewDataSource,
                          public BXKTableViewDelegate {
  Q_OBJECT

 public:
  using Entities = std::vector<std::shared_ptr<BXCEntity>>;

  static constexpr char kDefaultCellID[] = "box_default_cell";

  BoxViewController();
  ~BoxViewController() override;

  // Set by the opener, type first, before the view loads.
  QString channelID;
  BXCChannelType channelType = BXCChannelTypeNone;

  void viewDidLoad() override;

  int numberOfRows(BXKTableView& tableView) override;
  std::unique_ptr<BXKTableRowView> rowView(BXKTableView& tableView, int row) override;
  int heightOfRow(BXKTableView& tableView, int row) override;
  void selectionDidChange(BXKTableView& tableView) override;

  void _closeButtonDidClick();
  void _filterButtonDidClick(QAbstractButton* sender);
  void _openEntityInBrowserForMenuItem(QAction* item);
  // A page arrived for `kind`; only the awaited page number counts.
  void didLoadEntities(const BXCEntityGalance& answer, BXCEntityType kind, uint64_t pageAsked);

  const Entities& entities() const { return _entities; }
  BXCEntityType currentEntityType() const { return _currentEntityType; }
  // The next page each kind will ask for.
  uint64_t pageOfKind(BXCEntityType kind) const;
  QLabel* titleLabel() const;
  BXKTableView* tableView() const;
  BXKRefreshScrollView* refreshScrollView() const;
  BXKView* selectedIndicator() const;
  QPushButton* filterButton(BXCEntityType kind) const;
  QPushButton* closeButton() const;
  // The row menu while it shows; none when a row has no entry to show.
  QMenu* entityMenu() const { return entityMenu_.data(); }

 protected:
  void setupUi(QWidget* root) override;

 private:
  struct DataSource {
    Entities entities;
    uint64_t page = 1;
  };

  DataSource& dataSourceOfKind(BXCEntityType kind);
  void loadEntities(BXCEntityType kind);
  void loadMoreEntities();
  void requestNextPage(BXCEntityType kind);
  void endRefreshing();
  void reloadTable();
  void openEntityDetail(const std::shared_ptr<BXCEntity>& entity, bool focusComment);
  void showEntityMenu(int row, const std::shared_ptr<BXCEntity>& entity, QAbstractButton* button);
  void moveIndicatorTo(const QAbstractButton& button);
  void fillPreview(QLabel& preview, const BXCEntity& entity) const;
  QString boxTitle() const;

  std::unique_ptr<Ui::BoxViewController> ui_;
  std::shared_ptr<BXCChannel> _channel;
  Entities _entities;
  // The four filters in their order: All, Picture, Snippet, Document.
  std::vector<std::pair<BXCEntityType, DataSource>> _entitiesDataSource;
  BXCEntityType _currentEntityType = BXCEntityTypeAll;
  QPointer<BXKTableView> _tableView;
  QPointer<QMenu> entityMenu_;
};

#endif  // BRIXO_APP_FILES_BOX_VIEW_CONTROLLER_H_
