/*
 * Lists the members of a channel that match a filter in a popup table and keeps the popup just
 * above the caret. Each filter change rebuilds `usersDataSource_`, puts the highlight back on the
 * first row and then sizes and places the popup. The table reads that list through the row
 * callbacks. The keyboard highlight is kept apart from the table's selection;
 * `tableViewDidSelectRowIsForClick` takes the row from one or the other and hands its user to the
 * delegate.
 */
#include "app/chat/SelectContactsViewController.h"

#include <QColor>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QMetaObject>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>

#include "app/channels/MemberAvatar.h"
#include "app/chat/SelectContactsCell.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/Constants.h"
#include "app/kit/TeamNames.h"
#include "app/kit/Views/BXKTableView.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCUser.h"
#include "ui_SelectContactsViewController.h"

namespace {

constexpr uint64_t kActiveUserState = 1;
// Between the popup's bottom edge and the caret's top.
constexpr int kCaretGap = 5;
constexpr int kShadowBlurRadius = 5;
constexpr QPointF kShadowOffset(2, 5);
constexpr double kShadowOpacity = 0.3;

// The filter may match anywhere in the name, but in its own letter case: "an" matches "Jan" and
// not "Anna".
bool containsMatchingCase(const std::string& text, const QString& filter) {
  return QString::fromStdString(text).contains(filter, Qt::CaseSensitive);
}

// Leaves out the current user and members in any other state; of the rest, a match in either name
// is enough.
bool isListed(const BXCUser& user, const std::string& myUID, const QString& filter) {
  if (user.userID() == myUID || user.state() != kActiveUserState) return false;
  return filter.isEmpty() || containsMatchingCase(user.name(), filter) ||
         containsMatchingCase(user.displayName(), filter);
}

// Empty when there is no director or no current user.
std::string myUserID() {
  const auto director = BXCDirector::defaultDirector();
  const auto me = director ? director->me() : nullptr;
  return me ? me->userID() : std::string();
}

}  // namespace

SelectContactsViewController::SelectContactsViewController()
    : ui_(std::make_unique<Ui::SelectContactsViewController>()) {}

// The table goes with the view, after this object, or with a window that
// took the view; it must not call back either way.
SelectContactsViewController::~SelectContactsViewController() {
  if (contactTable_) {
    contactTable_->setDataSource(nullptr);
    contactTable_->setDelegate(nullptr);
  }
}

void SelectContactsViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  root->setAttribute(Qt::WA_StyledBackground);
  root->setStyleSheet(
      QStringLiteral("#SelectContactsViewController { background: white; border-radius: 3px; }"));
  // The border lies over the rows, so that they keep the whole height.
  auto border = std::make_unique<QFrame>(root);
  // Lets clicks through to the rows the border covers.
  border->setAttribute(Qt::WA_TransparentForMouseEvents);
  border->setStyleSheet(QStringLiteral(
      "QFrame { border: 1px solid lightgray; border-radius: 3px; background: transparent; }"));
  border_ = border.release();  // the view owns it
  contactTable_ = ui_->_contactTableView;
  contactTable_->setAccessibleName(qtTrId("S_ACCESSIBLE_MENTIONS"));
  contactTable_->setDataSource(this);
  contactTable_->setDelegate(this);
}

BXKTableView* SelectContactsViewController::contactTableView() const {
  return ui_->_contactTableView;
}

void SelectContactsViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  loadDataWithFilterString(QString());
  // Changed names only redraw the rows; the list is not filtered again. The callback may outlive
  // the table, hence the weak pointer.
  TeamNames::onChange(this, [rows = QPointer(ui_->_contactTableView)] {
    if (rows) rows->reloadData();
  });
}

void SelectContactsViewController::viewWillAppear() {
  ViewController::viewWillAppear();
  auto shadow = std::make_unique<QGraphicsDropShadowEffect>();
  QColor shadowColor(Qt::lightGray);
  shadowColor.setAlphaF(kShadowOpacity);
  shadow->setColor(shadowColor);
  shadow->setOffset(kShadowOffset);
  shadow->setBlurRadius(kShadowBlurRadius);
  // The view takes ownership and deletes the effect it had, so showing the popup again does not
  // pile up shadows.
  view()->setGraphicsEffect(shadow.release());
}

// The keyboard stays in the message input: a screen reader follows the
// highlight as the table's active row.
void SelectContactsViewController::viewDidAppear() {
  ViewController::viewDidAppear();
  if (!usersDataSource_.empty()) ui_->_contactTableView->setActiveRow(heighLightRow_);
}

void SelectContactsViewController::setFilterString(const QString& filter) {
  filterString_ = filter;
  loadDataWithFilterString(filter);
}

// The count is that of the list after the load, so without a cached channel it is the old list's.
int SelectContactsViewController::filterContacts(const QString& filter) {
  setFilterString(filter);
  return static_cast<int>(usersDataSource_.size());
}

// A channel missing from the cache (a direct message has none) leaves the
// list as it was.
void SelectContactsViewController::loadDataWithFilterString(const QString& filter) {
  const auto channels = BXCChannelManager::defaultManager();
  const auto channel =
      channels ? channels->fetchChannelFromCacheByID(channelID_.toStdString()) : nullptr;
  if (channel) {
    const std::string myUID = myUserID();
    usersDataSource_.clear();
    for (const auto& member : channel->members()) {
      if (member && isListed(*member, myUID, filter)) usersDataSource_.push_back(member);
    }
    if (!usersDataSource_.empty()) {
      // Set before the reload, because `rowView` compares each row with it to highlight the new
      // cells.
      heighLightRow_ = 0;
      ui_->_contactTableView->reloadData();
      ui_->_contactTableView->verticalScrollBar()->setValue(0);
      // While the popup is hidden this is left to `viewDidAppear`.
      if (view()->isVisible()) ui_->_contactTableView->setActiveRow(heighLightRow_);
    }
  }
  applySize();
}

void SelectContactsViewController::applySize() {
  // Grows with the rows up to the maximum; an empty list gives a height of 0.
  const int height =
      std::min(kRowPitch * static_cast<int>(usersDataSource_.size()), kMaxPopupHeight);
  view()->resize(kPopupWidth, height);
  border_->setGeometry(0, 0, kPopupWidth, height);
  border_->raise();
  // The popup hangs from its bottom edge, so a new height needs a new position.
  applyAnchor();
}

void SelectContactsViewController::anchorToCaret(const QRect& caretRect, int shiftLeft) {
  caretRect_ = caretRect;
  shiftLeft_ = shiftLeft;
  applyAnchor();
}

void SelectContactsViewController::applyAnchor() {
  // Until `anchorToCaret` has been called there is nothing to place the popup by.
  if (!caretRect_) return;
  QWidget* const popup = view();
  const int parentWidth = popup->parentWidget() ? popup->parentWidget()->width() : kPopupWidth;
  // Moves the popup left where it would pass the parent's right edge.
  const int x = std::min(caretRect_->x() - shiftLeft_, parentWidth - kPopupWidth);
  // With the caret's top at 300 and a height of 120, the popup goes to 300 - 5 - 120 = 175 and
  // ends at 295.
  popup->move(x, caretRect_->top() - kCaretGap - popup->height());
}

void SelectContactsViewController::heighLightLastRow() {
  const int count = static_cast<int>(usersDataSource_.size());
  if (count == 0) return;
  // Wraps around: with three rows, going up from row 0 leads to row 2, and `heighLightNextRow`
  // leads from row 2 to row 0.
  moveHighlightTo(heighLightRow_ <= 0 ? count - 1 : heighLightRow_ - 1);
}

void SelectContactsViewController::heighLightNextRow() {
  const int count = static_cast<int>(usersDataSource_.size());
  if (count == 0) return;
  moveHighlightTo(heighLightRow_ >= count - 1 ? 0 : heighLightRow_ + 1);
}

void SelectContactsViewController::moveHighlightTo(int row) {
  // The old row is cleared before the new one is set: in a list of one row both are the same, and
  // it must end up highlighted.
  setRowHighlighted(heighLightRow_, false);
  setRowHighlighted(row, true);
  ui_->_contactTableView->scrollRowToVisible(row);
  heighLightRow_ = row;
  ui_->_contactTableView->setActiveRow(row);
}

void SelectContactsViewController::setRowHighlighted(int row, bool highlighted) {
  auto* const cell =
      dynamic_cast<SelectContactsCell*>(ui_->_contactTableView->rowViewAtRow(row, highlighted));
  // A row without a cell is passed over; `rowView` gives a cell its highlight when it builds one.
  if (cell) cell->setHighlighted(highlighted);
}

void SelectContactsViewController::tableViewDidSelectRowIsForClick(bool isForClick) {
  // A click counts by the table's selection, any other pick by the highlight.
  const int row = isForClick ? ui_->_contactTableView->selectedRow() : heighLightRow_;
  // Covers no selection, and a list that became shorter before the queued call from
  // `selectionDidChange` ran.
  if (row < 0 || row >= static_cast<int>(usersDataSource_.size())) return;
  if (SelectContactsViewControllerDelegate* const listener = delegate_.get()) {
    listener->didSelecteContacts(*this, usersDataSource_[static_cast<size_t>(row)]);
  }
}

int SelectContactsViewController::numberOfRows(BXKTableView&) {
  return static_cast<int>(usersDataSource_.size());
}

int SelectContactsViewController::heightOfRow(BXKTableView&, int) { return kRowPitch; }

std::unique_ptr<BXKTableRowView> SelectContactsViewController::rowView(BXKTableView&, int row) {
  auto cell = std::make_unique<SelectContactsCell>();
  // A row outside the list gets a blank cell instead of a read past the end.
  if (row < 0 || row >= static_cast<int>(usersDataSource_.size())) return cell;
  const BXCUser& user = *usersDataSource_[static_cast<size_t>(row)];
  cell->nameLabel()->setText(bxk::shownName(user.displayName()));
  cell->nameLabel()->setToolTip(bxk::shownNameTip(user));
  cell->usernameLabel()->setText(QStringLiteral("@") + bxk::shownName(user.name()));
  cell->setHighlighted(row == heighLightRow_);
  MemberAvatar::load(user, BXCSize{kRowHeight, kRowHeight}, kAvatarScale, cell->avatarImageView());
  return cell;
}

// The delegate removes this picker; the click that got here is still
// running inside the table, so the pick comes one turn later.
void SelectContactsViewController::selectionDidChange(BXKTableView&) {
  // With `this` as the context object, Qt drops the queued call if the picker is destroyed first.
  QMetaObject::invokeMethod(
      this, [this] { tableViewDidSelectRowIsForClick(true); }, Qt::QueuedConnection);
}
