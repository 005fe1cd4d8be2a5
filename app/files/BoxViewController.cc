/*
 * Shows a channel's files page by page, with filters for all files, pictures, snippets and
 * documents. Each kind keeps its loaded files and page number in _entitiesDataSource, while
 * _entities holds the list the table draws. A filter click goes through loadEntities(), which
 * shows what is held and asks for the next page; the footer asks through loadMoreEntities().
 * Answers to both reach didLoadEntities(), which stores them and redraws if that kind is still
 * shown. Network callbacks hold a QPointer to the controller, since an answer can come after it is
 * gone.
 */
#include "app/files/BoxViewController.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QtMath>

#include "app/chat/FileTypeImage.h"
#include "app/files/BoxDefaultCellView.h"
#include "app/files/FileDetailViewController.h"
#include "app/kit/Accessibility.h"
#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Additions/DateAddition.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/Animation.h"
#include "app/kit/BXKImage.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/BXKWebImageManager.h"
#include "app/kit/Constants.h"
#include "app/kit/ExternalUrl.h"
#include "app/kit/InWindowMenu.h"
#include "app/kit/RefreshScrollView/BXKRefreshFooter.h"
#include "app/kit/RefreshScrollView/BXKRefreshScrollView.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKView.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCEntityGalance.h"
#include "cocoa/BXCEntityManager.h"
#include "cocoa/BXCUser.h"
#include "cocoa/Utils/BXCUtils.h"
#include "ui_BoxViewController.h"

namespace {

constexpr uint32_t kIndicatorColor = 0x4BBCB7;
// The width and font size that heightOfRow() measures a name with; they need to agree with the
// title label in the row for long names to fit.
constexpr double kNameWidth = 226;
constexpr double kNameFontSize = 13;
// The part of a row's height that does not depend on the name.
constexpr int kRowExtraHeight = 57;
constexpr int kThumbSide = 40;

// Fits the image into the square without distorting it: 80 by 60 becomes 40 by 30.
QPixmap fittedThumb(const QImage& image) {
  return QPixmap::fromImage(image).scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatio,
                                          Qt::SmoothTransformation);
}

}  // namespace

// The entry for all files comes first because dataSourceOfKind() falls back to the front one, so
// the list must never be empty.
BoxViewController::BoxViewController()
    : ui_(std::make_unique<Ui::BoxViewController>()),
      _entitiesDataSource({{BXCEntityTypeAll, {}},
                           {BXCEntityTypePicture, {}},
                           {BXCEntityTypeSnippet, {}},
                           {BXCEntityTypeDocument, {}}}) {}

BoxViewController::~BoxViewController() {
  // The table holds this object as its data source and delegate, so both links are cut before the
  // object goes.
  if (_tableView) {
    _tableView->setDataSource(nullptr);
    _tableView->setDelegate(nullptr);
  }
}

BXKTableView* BoxViewController::tableView() const { return _tableView; }
QLabel* BoxViewController::titleLabel() const { return ui_->_titleLabel; }
BXKRefreshScrollView* BoxViewController::refreshScrollView() const {
  return ui_->_refreshScrollView;
}
BXKView* BoxViewController::selectedIndicator() const { return ui_->_headViewSelectedIndicator; }
QPushButton* BoxViewController::closeButton() const { return ui_->_closeButton; }

// Null for a kind without a button. _filterButtonDidClick() uses this mapping in reverse to find
// the kind of a clicked button.
QPushButton* BoxViewController::filterButton(BXCEntityType kind) const {
  switch (kind) {
    case BXCEntityTypeAll:
      return ui_->_filterAllButton;
    case BXCEntityTypePicture:
      return ui_->_filterPictureButton;
    case BXCEntityTypeSnippet:
      return ui_->_filterSnippetButton;
    case BXCEntityTypeDocument:
      return ui_->_filterDocumentButton;
    default:
      return nullptr;
  }
}

// An unknown kind gives 0 here, unlike dataSourceOfKind(), which falls back to the entry for all
// files.
uint64_t BoxViewController::pageOfKind(BXCEntityType kind) const {
  for (const auto& [known, source] : _entitiesDataSource)
    if (known == kind) return source.page;
  return 0;
}

void BoxViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  bxk::setDialog(*root);
  auto table = std::make_unique<BXKTableView>();
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setDataSource(this);
  table->setDelegate(this);
  // The pointer is kept before release() hands the table to the scroll view; from then on
  // _tableView does not own it.
  _tableView = table.get();
  ui_->_refreshScrollView->setWidget(table.release());
  ui_->_closeButton->setIcon(BXKImage::named(QStringLiteral("box_close")));
  connect(ui_->_closeButton, &QPushButton::clicked, this, &BoxViewController::_closeButtonDidClick);
  for (QPushButton* button : {ui_->_filterAllButton, ui_->_filterPictureButton,
                              ui_->_filterSnippetButton, ui_->_filterDocumentButton}) {
    bxk::setSegment(*button);
    connect(button, &QPushButton::clicked, this, [this, button] { _filterButtonDidClick(button); });
  }
  bxk::chooseSegment(*ui_->_filterAllButton);
}

void BoxViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // _channel may stay null, when there is no manager or the cache lacks the channel; the title and
  // the row menu both allow for that.
  if (const auto channels = BXCChannelManager::defaultManager())
    _channel = channels->fetchChannelFromCacheByID(channelID.toStdString());
  // The first request goes out before the footer exists, which is why endRefreshing() checks for
  // one.
  loadEntities(BXCEntityTypeAll);
  const QPointer<BoxViewController> self(this);
  ui_->_refreshScrollView->setRefreshFooter(std::make_unique<BXKRefreshFooter>([self] {
    if (self) self->loadMoreEntities();
  }));
  ui_->_filterAllButton->setText(bxk::literalTitle(qtTrId("S_BOX_ALL_BUTTON")));
  ui_->_filterPictureButton->setText(bxk::literalTitle(qtTrId("S_BOX_PICTURE_BUTTON")));
  ui_->_filterSnippetButton->setText(bxk::literalTitle(qtTrId("S_BOX_SNIPPET_BUTTON")));
  ui_->_filterDocumentButton->setText(bxk::literalTitle(qtTrId("S_BOX_DOCUMENT_BUTTON")));
  ui_->_headerView->setBackgroundColor(QColor(Qt::white));
  ui_->_headerViewBottomLine->setBackgroundColor(splitLineColor());
  ui_->_headViewSelectedIndicator->setBackgroundColor(bxk::colorWithHexRGB(kIndicatorColor));
  const QString title = boxTitle();
  ui_->_titleLabel->setText(title);
  view()->setWindowTitle(title);
}

// A direct conversation is told by channelType alone. For the rest, a channel that was not found
// gets the same title as a public one.
QString BoxViewController::boxTitle() const {
  if (channelType == BXCChannelTypeIM) return qtTrId("S_BOX_TITLE_IM");
  if (_channel && !_channel->isPublicChannel()) return qtTrId("S_BOX_TITLE_GROUP");
  return qtTrId("S_BOX_TITLE_CHANNEL");
}

// Returns a reference into the stored state, so that callers can append files and advance the page
// in place.
BoxViewController::DataSource& BoxViewController::dataSourceOfKind(BXCEntityType kind) {
  for (auto& [known, source] : _entitiesDataSource)
    if (known == kind) return source;
  return _entitiesDataSource.front().second;
}

// Switches the list to a kind and asks for its next page, even when some of its files are already
// held.
void BoxViewController::loadEntities(BXCEntityType kind) {
  _currentEntityType = kind;
  _entities = dataSourceOfKind(kind).entities;
  // Until the kind has files of its own, the matching ones from the full list stand in. If that
  // list holds 20 files of which 3 are pictures, the picture filter shows those 3 at once. They go
  // into _entities but not into the kind's source, so its first answer replaces them instead of
  // doubling them.
  if (_entities.empty() && kind != BXCEntityTypeAll) {
    for (const auto& entity : dataSourceOfKind(BXCEntityTypeAll).entities)
      if (entity->type() == kind) _entities.push_back(entity);
  }
  reloadTable();
  requestNextPage(kind);
}

void BoxViewController::loadMoreEntities() { requestNextPage(_currentEntityType); }

void BoxViewController::requestNextPage(BXCEntityType kind) {
  const auto files = BXCEntityManager::sharedManager();
  // Without a manager no answer will come, so the footer has to be stopped here.
  if (!files) {
    endRefreshing();
    return;
  }
  // The page is noted now and travels with the request, so didLoadEntities() can tell whether the
  // answer is still the awaited one. A failed request leaves the stored page as it was, and the
  // next try asks for the same one.
  const uint64_t page = dataSourceOfKind(kind).page;
  const QPointer<BoxViewController> self(this);
  files->getEntityListByChannelID(
      channelID.toStdString(), channelType, kind, "", page,
      [self, kind, page](std::shared_ptr<BXCEntityGalance> answer) {
        if (self && answer) self->didLoadEntities(*answer, kind, page);
      },
      [self](const BXCError&) {
        if (self) self->endRefreshing();
      });
}

// Only the awaited page of a kind counts; a second answer for the same page
// is dropped.
void BoxViewController::didLoadEntities(const BXCEntityGalance& answer, BXCEntityType kind,
                                        uint64_t pageAsked) {
  // Comes before the checks below, so that the footer stops for a dropped answer and for one of
  // another kind too.
  endRefreshing();
  DataSource& source = dataSourceOfKind(kind);
  // If page 2 is asked for twice, the first answer with files moves the source on to 3, and the
  // second, still marked 2, no longer matches.
  if (pageAsked != source.page) return;
  const Entities received = answer.entities().value_or(Entities());
  // An empty answer does not advance the page, so loading more asks for the same page again and
  // can find files added since.
  if (!received.empty()) {
    source.entities.insert(source.entities.end(), received.begin(), received.end());
    ++source.page;
  }
  // The user has changed the filter meanwhile: the files are kept for that kind, but the list on
  // show is left alone.
  if (kind != _currentEntityType) return;
  _entities = source.entities;
  reloadTable();
}

void BoxViewController::endRefreshing() {
  if (BXKRefreshFooter* const footer = ui_->_refreshScrollView->refreshFooter())
    footer->endRefreshing();
}

// The table is as tall as its rows: the scroll view around it scrolls and
// carries the load-more footer.
void BoxViewController::reloadTable() {
  _tableView->reloadData();
  const QRect last = _tableView->rectOfRow(_tableView->numberOfRows() - 1);
  // QRect::bottom() is the last row of pixels inside the rectangle, hence the 1: a row at y = 100
  // that is 70 high has its bottom at 169, and the table needs 170. A null rectangle gives 0.
  _tableView->setMinimumHeight(last.isNull() ? 0 : last.bottom() + 1);
}

int BoxViewController::numberOfRows(BXKTableView& /*tableView*/) {
  return static_cast<int>(_entities.size());
}

std::unique_ptr<BXKTableRowView> BoxViewController::rowView(BXKTableView& /*tableView*/, int row) {
  auto cell = std::make_unique<BoxDefaultCellView>();
  cell->setObjectName(QString::fromLatin1(kDefaultCellID));
  // The closures below copy this shared pointer, so the file outlives a reload that replaces
  // _entities.
  const std::shared_ptr<BXCEntity> entity = _entities.at(row);
  // A file can lack a creator; its name and tooltip are then left empty, and the spoken text
  // leaves the name out.
  const std::shared_ptr<BXCUser> creator = entity->creator();
  cell->usernameLabel()->setText(creator ? bxk::shownName(creator->displayName()) : QString());
  cell->usernameLabel()->setToolTip(creator ? bxk::shownNameTip(*creator) : QString());
  cell->titleLabel()->setText(bxk::shownName(entity->name()));
  cell->dateLabel()->setText(
      bxk::longDateFormatter().stringFromDate(bxk::dateTimeFromSeconds(entity->createdAt())));
  fillPreview(*cell->previewImageView(), *entity);
  // A screen reader reads the file first, then when and by whom it came.
  QStringList spoken = {cell->titleLabel()->text(), cell->dateLabel()->text()};
  if (!cell->usernameLabel()->text().isEmpty()) spoken.append(cell->usernameLabel()->text());
  cell->setAccessibleName(spoken.join(QStringLiteral(", ")));
  // Each closure makes its own guard: gcc 12 at -O2 takes a copied guard's
  // shared count for freed memory.
  cell->commentButtonClickClosure = [self = QPointer<BoxViewController>(this), entity] {
    if (self) self->openEntityDetail(entity, true);
  };
  cell->moreButtonClickClosure = [self = QPointer<BoxViewController>(this), row,
                                  entity](QAbstractButton* button) {
    if (self) self->showEntityMenu(row, entity, button);
  };
  return cell;
}

void BoxViewController::fillPreview(QLabel& preview, const BXCEntity& entity) const {
  switch (entity.type()) {
    case BXCEntityTypePicture: {
      // The kind icon goes in first and stays if the download brings a null image.
      preview.setPixmap(BXKImage::named(QStringLiteral("ico_box_image")));
      const std::string thumb = BXCThumbURLWithThumb(entity.thumb(), kThumbSide, kThumbSide);
      // No thumbnail name: the kind icon stays and nothing is asked.
      if (thumb.empty()) return;
      // The row may be gone before the download ends, so the label is watched and not captured
      // bare.
      const QPointer<QLabel> target(&preview);
      // The size asked for is in device pixels, 80 by 80 on a screen of scale 2; fittedThumb()
      // then fits the image into 40 by 40.
      BXKWebImageManager::sharedManager().downloadImageWithURL(
          QUrl(QString::fromStdString(thumb)),
          QSize(kThumbSide, kThumbSide) * BXKUtils::screenScale(), [target](const QImage& image) {
            if (target && !image.isNull()) target->setPixmap(fittedThumb(image));
          });
      return;
    }
    case BXCEntityTypeSnippet:
      preview.setPixmap(BXKImage::named(QStringLiteral("ico_box_snippet")));
      return;
    case BXCEntityTypeDocument:
      preview.setPixmap(BXKImage::named(QStringLiteral("ico_box_document")));
      return;
    default:
      // Kinds without an icon of their own get one chosen by the file's extension and name.
      preview.setPixmap(
          FileTypeImage::imageForFile(QString::fromStdString(entity.ext()),
                                      QString::fromStdString(entity.name()))
              .scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
}

int BoxViewController::heightOfRow(BXKTableView& /*tableView*/, int row) {
  const QString name = QString::fromStdString(_entities.at(row)->name());
  // The text height is rounded up so that no part of a pixel is cut off: 31.2 becomes 32, and the
  // row 89.
  return qCeil(bxk::heightWithWidth(name, kNameWidth, kNameFontSize)) + kRowExtraHeight;
}

void BoxViewController::selectionDidChange(BXKTableView& tableView) {
  // The row is read before deselectAll() clears the selection; a negative one means nothing is
  // selected.
  const int row = tableView.selectedRow();
  if (row < 0) return;
  tableView.deselectAll();
  if (row < static_cast<int>(_entities.size())) openEntityDetail(_entities.at(row), false);
}

void BoxViewController::_closeButtonDidClick() {
  // Outside a navigation controller there is nothing to pop, and the click does nothing.
  if (BXKNavigationController* const navigation = navigationController())
    navigation->popViewControllerAnimated(true);
}

void BoxViewController::_filterButtonDidClick(QAbstractButton* sender) {
  if (!sender) return;
  moveIndicatorTo(*sender);
  bxk::chooseSegment(*sender);
  // A button that belongs to no kind matches nothing, and the current list stays.
  for (const auto& [kind, source] : _entitiesDataSource) {
    if (filterButton(kind) == sender) {
      loadEntities(kind);
      break;
    }
  }
  // Starts the chosen list at its top instead of at the offset the previous one was scrolled to.
  ui_->_refreshScrollView->verticalScrollBar()->setValue(0);
}

void BoxViewController::moveIndicatorTo(const QAbstractButton& button) {
  BXKView* const indicator = ui_->_headViewSelectedIndicator;
  // No start value is set, so the slide begins at the indicator's current geometry, even in the
  // middle of an earlier slide. Only x changes.
  auto slide = std::make_unique<QPropertyAnimation>(indicator, "geometry", indicator);
  slide->setDuration(Animation::defaultDurationMs());
  slide->setEndValue(QRect(button.x(), indicator->y(), indicator->width(), indicator->height()));
  // The animation deletes itself when it stops, so the unique_ptr must let go of it here.
  slide.release()->start(QAbstractAnimation::DeleteWhenStopped);
}

void BoxViewController::openEntityDetail(const std::shared_ptr<BXCEntity>& entity,
                                         bool focusComment) {
  BXKNavigationController* const navigation = navigationController();
  if (!navigation) return;
  std::unique_ptr<ViewController> made =
      Storyboard::main().instantiate(QStringLiteral("FileDetailViewController"));
  // If the storyboard gives another type, the return below leaves `made` as the owner, and it
  // destroys the controller.
  auto* const detail = dynamic_cast<FileDetailViewController*>(made.get());
  if (!detail) return;
  // The file and the focus wish are set before the push, so they are in place when the detail view
  // is brought up.
  detail->setEntity(entity);
  detail->setShouldFocusComment(focusComment);
  // Ownership is given up just before the push; from here the raw pointer is what the navigation
  // controller receives.
  made.release();
  navigation->pushViewController(detail, true);
}

// Only public channels have file pages on the team's web site.
void BoxViewController::showEntityMenu(int row, const std::shared_ptr<BXCEntity>& /*entity*/,
                                       QAbstractButton* button) {
  auto menu = std::make_unique<QMenu>();
  if (channelType == BXCChannelTypeChannel && _channel && _channel->isPublicChannel()) {
    QAction* const item = menu->addAction(bxk::literalTitle(qtTrId("S_BOX_OPEN_IN_BROWSER")));
    // The item carries the row number, which _openEntityInBrowserForMenuItem() reads back when it
    // is chosen.
    item->setData(row);
    connect(item, &QAction::triggered, this,
            [this, item] { _openEntityInBrowserForMenuItem(item); });
  }
  // In other channels the menu stays empty; it is then not opened, and the unique_ptr frees it.
  if (button && !menu->isEmpty()) {
    entityMenu_ = InWindowMenu::open(std::move(menu), *button, button->rect());
  }
}

void BoxViewController::_openEntityInBrowserForMenuItem(QAction* item) {
  const int row = item ? item->data().toInt() : -1;
  // The row was noted when the cell was made, and a shorter list may have replaced _entities
  // since, so the range is checked before at().
  if (row < 0 || row >= static_cast<int>(_entities.size())) return;
  const std::string address = BXCEntityURLWithEntityID(_entities.at(row)->entityID());
  if (address.empty()) {
    qWarning("no web page for this file: the team is not known");
    return;
  }
  openExternalUrl(QUrl(QString::fromStdString(address)));
}
