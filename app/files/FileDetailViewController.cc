/*
 * Runs the detail screen of one shared file: row 0 of the table is the header and each later row
 * is a comment. The screen first shows the entity its opener set, then asks the entity manager for
 * a fresh copy and swaps it in. The swap and each post merge the locally waiting comments into the
 * entity, and the reload that follows reads rows and heights from entity_. The header's height is
 * an estimate until the header cell reports the laid-out one. Comment rows and the comment box are
 * sized by measuring their text.
 */
#include "app/files/FileDetailViewController.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtMath>
#include <map>
#include <tuple>

#include "app/files/FileCommentCellView.h"
#include "app/files/FileDetailCellView.h"
#include "app/files/FileDetailHeaderRowView.h"
#include "app/kit/Accessibility.h"
#include "app/kit/Additions/ButtonAddition.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/BXKImage.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/Constants.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKView.h"
#include "cocoa/BXCComment.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCEntityManager.h"
#include "ui_FileDetailViewController.h"

namespace {

// Text is measured with these widths and font sizes apart from the widgets that draw it. A change
// to the label widths or fonts in the forms must be matched here, or rows come out too tall or cut
// off.
constexpr double kHeaderTitleWidth = 243;
constexpr double kHeaderTitleFontSize = 13;
constexpr double kHeaderTitleLineHeight = 17;
constexpr double kHeaderPictureWidth = 280;
constexpr double kHeaderPictureMaxHeight = 160;
constexpr double kFileHeaderExtra = 240;
constexpr double kCommentWidth = 229;
constexpr double kCommentFontSize = 14;
constexpr int kCommentRowExtra = 40;
constexpr double kFieldWidth = 232;
constexpr double kFieldFontSize = 15;
constexpr double kSingleLineHeight = 30;
constexpr double kMaxGrowHeight = 70;
constexpr int kCommentBoxMinHeight = 40;
constexpr int kCommentBoxPadding = 10;

using CommentKey = std::tuple<std::string, double, std::string>;

// The tuple's ordering lets it serve as a map key. The time is compared exactly, as a double, so
// two comments match only when all three parts are equal.
CommentKey keyOf(const BXCComment& comment) {
  return {comment.creatorUID(), comment.createdAt(), comment.content()};
}

}  // namespace

FileDetailViewController::FileDetailViewController()
    : ui_(std::make_unique<Ui::FileDetailViewController>()),
      headerCell_(std::make_unique<FileDetailCellView>()) {
  headerCell_->hide();
}

// A view its parent took away already has taken the table with it.
FileDetailViewController::~FileDetailViewController() {
  // The table points back at this controller as its data source, so that link is cut before the
  // controller goes. Until the view is loaded the pointers in ui_ are not set and must not be
  // read.
  if (isViewLoaded()) ui_->_tableView->setDataSource(nullptr);
}

BXKTableView* FileDetailViewController::tableView() const { return ui_->_tableView; }
QPlainTextEdit* FileDetailViewController::commentTextField() const {
  return ui_->_commentTextField;
}
QPushButton* FileDetailViewController::postCommentButton() const { return ui_->_postCommentButton; }
BXKView* FileDetailViewController::postCommentBackView() const { return ui_->_postCommentBackView; }
QPushButton* FileDetailViewController::backButton() const { return ui_->_backButton; }
QPushButton* FileDetailViewController::closeButton() const { return ui_->_closeButton; }

void FileDetailViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  // A dialog before its name is set: naming it reads it, and a view once
  // read keeps the interface it was read with.
  bxk::setDialog(*root);
  root->setAccessibleName(qtTrId("S_BOX_TITLE_FILE_DETAIL"));
  bxk::showTitlesLiterally(*root);
  ui_->_closeButton->setIcon(BXKImage::named(QStringLiteral("box_close")));
  ui_->_tableView->setDataSource(this);
  // Sends the box's key presses through eventFilter first, which turns Enter into a post.
  ui_->_commentTextField->installEventFilter(this);
  connect(ui_->_postCommentButton, &QPushButton::clicked, this,
          &FileDetailViewController::_postCommentButtonDidClick);
  connect(ui_->_closeButton, &QPushButton::clicked, this,
          &FileDetailViewController::_closeButtonDidClick);
  connect(ui_->_backButton, &QPushButton::clicked, this, [this] {
    // The button doubles as the screen's title when nothing lies below, so the flag is read at
    // each click and such a click does nothing.
    if (backButtonActive_) _backButtonDidClick();
  });
  connect(ui_->_commentTextField, &QPlainTextEdit::textChanged, this,
          &FileDetailViewController::controlTextDidChange);
}

void FileDetailViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // The estimate comes before the reload, which needs a height for row 0. The request for the
  // server's copy comes last, so the opener's entity is on show while the answer is awaited.
  estimateHeaderRowHeight();
  updateNavigationButtons();
  styleViews();
  ui_->_tableView->reloadData();
  loadServerCopy();
}

// The kit loads a pushed view before it joins the stack, so the buttons
// are set again once the screen is shown in its place.
void FileDetailViewController::viewWillAppear() {
  ViewController::viewWillAppear();
  updateNavigationButtons();
  if (shouldFocusComment_) ui_->_commentTextField->setFocus(Qt::OtherFocusReason);
}

// Guesses the header's height before its cell is laid out. The title adds only what exceeds one
// line of 17: a title measured at 34 adds 17, so a file gets 17 + 240 = 257, and a picture fitted
// to a height of 160 gets 196 + 17 + 160 = 373. With no entity, or one of another type, the height
// stays as it was.
void FileDetailViewController::estimateHeaderRowHeight() {
  if (!entity_) return;
  const double titleExtra = bxk::heightWithWidth(QString::fromStdString(entity_->name()),
                                                 kHeaderTitleWidth, kHeaderTitleFontSize) -
                            kHeaderTitleLineHeight;
  if (entity_->type() == BXCEntityTypePicture) {
    const QSizeF fitted =
        BXKUtils::imageSizeWithOriginSize(QSizeF(entity_->thumbWidth(), entity_->thumbHeight()),
                                          QSizeF(kHeaderPictureWidth, kHeaderPictureMaxHeight));
    _headerRowHeight = kDefaultHeaderRowHeight + titleExtra + fitted.height();
  } else if (entity_->type() == BXCEntityTypeFile) {
    _headerRowHeight = titleExtra + kFileHeaderExtra;
  }
}

// With a single screen, or no navigation controller, the close button shows and the back button is
// a plain title without icon or hand cursor. With two or more screens the close button hides and
// the back button names the screen below. Every property is set on both paths, so a later call
// fully undoes an earlier one.
void FileDetailViewController::updateNavigationButtons() {
  BXKNavigationController* const navigation = navigationController();
  const QList<ViewController*> stack =
      navigation ? navigation->viewControllers() : QList<ViewController*>();
  ui_->_closeButton->setHidden(stack.size() > 1);
  ViewController* const below = stack.size() >= 2 ? navigation->previousViewController() : nullptr;
  backButtonActive_ = below != nullptr;
  ui_->_backButton->setText(
      bxk::literalTitle(below ? below->view()->windowTitle() : qtTrId("S_BOX_TITLE_FILE_DETAIL")));
  ui_->_backButton->setIcon(below ? QIcon(BXKImage::named(QStringLiteral("box_back"))) : QIcon());
  ui_->_backButton->setCursor(below ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void FileDetailViewController::styleViews() {
  ui_->_headerView->setBackgroundColor(QColor(Qt::white));
  ui_->_headerViewBottomLine->setBackgroundColor(splitLineColor());
  ui_->_postCommentBackView->setBackgroundColor(QColor(Qt::white));
  ui_->_postCommentTopLineView->setBackgroundColor(splitLineColor());
  ui_->_postCommentButton->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; }").arg(accentColor().name()));
}

void FileDetailViewController::loadServerCopy() {
  const auto files = BXCEntityManager::sharedManager();
  if (!entity_ || !files) return;
  // The answer can arrive after the screen is gone. A QPointer turns null once the controller is
  // deleted, so the callback then does nothing; a null copy leaves the entity already shown.
  const QPointer<FileDetailViewController> self(this);
  files->getEntityByID(entity_->entityID(),
                       [self](std::shared_ptr<BXCEntity> copy) {
                         if (self && copy) self->didLoadEntity(std::move(copy));
                       },
                       {});
}

void FileDetailViewController::didLoadEntity(std::shared_ptr<BXCEntity> entity) {
  entity_ = std::move(entity);
  // The new copy replaces the whole entity, along with any waiting comments merged into the old
  // one, so they are merged again before the table reads it.
  appendWaitingComments();
  ui_->_tableView->reloadData();
}

// A waiting comment the list already shows (same writer, second and text,
// counted as often as it occurs) is not listed again.
void FileDetailViewController::appendWaitingComments() {
  const auto files = BXCEntityManager::sharedManager();
  if (!entity_ || !files) return;
  // Counts, not a set, so that genuine repeats survive: with two equal comments listed and three
  // equal ones waiting, the first two use up the count and only the third is added. Comments
  // merged by an earlier call count as listed too, so calling this again does not double them.
  std::map<CommentKey, int> listed;
  for (const auto& comment : entity_->comments()) ++listed[keyOf(*comment)];
  BXCEntity::Comments comments = entity_->comments();
  for (const auto& waiting : files->fetchLocalCommentsFromCacheByEntityID(entity_->entityID())) {
    int& shown = listed[keyOf(*waiting)];
    if (shown > 0) {
      --shown;
    } else {
      comments.push_back(waiting);
    }
  }
  entity_->setComments(std::move(comments));
}

int FileDetailViewController::numberOfRows(BXKTableView& /*tableView*/) {
  // The header row is there even without an entity.
  return entity_ ? 1 + static_cast<int>(entity_->comments().size()) : 1;
}

std::unique_ptr<BXKTableRowView> FileDetailViewController::rowView(BXKTableView& /*tableView*/,
                                                                   int row) {
  if (row == 0) {
    if (entity_) {
      headerCell_->layoutWithEntity(entity_);
      // The height the cell reports replaces the estimate. The cell is owned by this controller,
      // so it does not outlive the captured pointer.
      headerCell_->viewLayoutFinished = [this](double height) { headerDidLayout(height); };
      // Heard as the detail opens, after its name: which file it is.
      view()->setAccessibleDescription(headerCell_->spokenLine());
    }
    return std::make_unique<FileDetailHeaderRowView>(*headerCell_);
  }
  auto cell = std::make_unique<FileCommentCellView>();
  // Comment i sits in row i + 1. A row past the list gets a cell with no comment set, and
  // heightOfRow answers with the bare extra height for it.
  if (entity_ && row - 1 < static_cast<int>(entity_->comments().size()))
    cell->setComment(*entity_->comments().at(row - 1));
  return cell;
}

int FileDetailViewController::heightOfRow(BXKTableView& /*tableView*/, int row) {
  if (row == 0) return qCeil(_headerRowHeight);
  if (!entity_ || row - 1 >= static_cast<int>(entity_->comments().size())) return kCommentRowExtra;
  const QString content = QString::fromStdString(entity_->comments().at(row - 1)->content());
  // Rounded up so that the last line is not clipped: text measured at 33.2 gives 34 + 40 = 74.
  return qCeil(bxk::heightWithWidth(content, kCommentWidth, kCommentFontSize)) + kCommentRowExtra;
}

void FileDetailViewController::headerDidLayout(double height) {
  _headerRowHeight = height;
  ui_->_tableView->reloadData();
}

void FileDetailViewController::_postCommentButtonDidClick() {
  const QString text = ui_->_commentTextField->toPlainText();
  const auto files = BXCEntityManager::sharedManager();
  // Leaving here keeps the typed text in the box.
  if (bxk::isBlank(text) || !entity_ || !files) return;
  files->postComment(text.toStdString(), entity_->entityID(), {}, {});
  // The waiting comments are read again at once, so the list does not wait for the server. Added
  // ones go to the end, hence the scroll to the last row.
  appendWaitingComments();
  ui_->_tableView->reloadData();
  ui_->_tableView->scrollRowToVisible(ui_->_tableView->numberOfRows() - 1);
  ui_->_commentTextField->clear();
  resizeCommentBox();
}

void FileDetailViewController::_backButtonDidClick() {
  if (BXKNavigationController* const navigation = navigationController())
    navigation->popViewControllerAnimated(true);
}

void FileDetailViewController::_closeButtonDidClick() {
  if (BXKNavigationController* const navigation = navigationController())
    navigation->popViewControllerAnimated(true);
}

void FileDetailViewController::controlTextDidChange() { resizeCommentBox(); }

// Grows the box with its text up to a limit. A measured height of 17 gives the minimum of 40, and
// 34.5 gives 35 + 10 = 45. From 70 on the box keeps the height it last had.
void FileDetailViewController::resizeCommentBox() {
  const double height =
      bxk::heightWithWidth(ui_->_commentTextField->toPlainText(), kFieldWidth, kFieldFontSize);
  if (height >= kMaxGrowHeight) return;
  const int boxHeight =
      height <= kSingleLineHeight ? kCommentBoxMinHeight : qCeil(height) + kCommentBoxPadding;
  ui_->_postCommentBackView->setFixedHeight(boxHeight);
}

// Enter posts; Shift+Enter and every other key edit as usual.
bool FileDetailViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->_commentTextField && event->type() == QEvent::KeyPress) {
    const auto* const key = static_cast<QKeyEvent*>(event);
    // Key_Return is the main key and Key_Enter the keypad's. The event is swallowed even when
    // nothing was posted, so Enter in a blank box adds no line break.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
      _postCommentButtonDidClick();
      return true;
    }
  }
  return ViewController::eventFilter(watched, event);
}
