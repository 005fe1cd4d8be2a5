/*
 * Puts the decisions of a refresh header's or footer's logic on screen. Scroll and refresh events
 * go to the logic together with the host's current sizes, and render() then copies the text and
 * spinner state to the child widgets and carries out a pending move. The logic knows no widgets,
 * so a change made to it stays invisible until render() runs. attachTo() has to come first, as it
 * supplies the host and the starting frame.
 */
#include "app/kit/RefreshScrollView/BXKRefreshComponent.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <memory>
#include <utility>

#include "app/kit/Animation.h"
#include "app/kit/RefreshScrollView/BXKRefreshScrollView.h"
#include "app/kit/Views/BXKSpinner.h"

std::optional<BXKRefreshComponent::BXKRefreshState> BXKRefreshComponent::stateFromRawValue(
    int rawValue) {
  return BXKRefreshComponentLogic::stateFromRawValue(rawValue);
}

BXKRefreshComponent::BXKRefreshComponent(std::unique_ptr<BXKRefreshComponentLogic> logic)
    : logic_(std::move(logic)) {
  setGeometry(0, 0, 0, 0);
  setupViews();
}

BXKRefreshComponent::~BXKRefreshComponent() = default;

void BXKRefreshComponent::setupViews() {
  auto label = std::make_unique<QLabel>(logic_->text(), this);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(kHeight, 0, BXKRefreshComponentLogic::kWidth, kHeight);
  auto spinner = std::make_unique<BXKSpinner>(this);
  spinner->setGeometry(0, 0, kHeight, kHeight);
  // Both children have this widget as parent, which deletes them, so the members are plain
  // pointers.
  stateLabel_ = label.release();
  refreshSpinner_ = spinner.release();
}

BXKRefreshScrollView* BXKRefreshComponent::scrollView() const { return scrollView_.data(); }

void BXKRefreshComponent::setScrollView(BXKRefreshScrollView* scrollView) {
  scrollView_ = scrollView;
}

// The sizes are read anew for each event. The result is empty before a host is set and after it is
// destroyed, as scrollView_ then reads null.
std::optional<BXKRefreshComponentLogic::Host> BXKRefreshComponent::host() const {
  if (!scrollView_) return std::nullopt;
  BXKRefreshComponentLogic::Host host{scrollView_->height(), scrollView_->viewport()->height(),
                                      std::nullopt};
  if (const QWidget* document = scrollView_->widget()) host.documentHeight = document->height();
  return host;
}

void BXKRefreshComponent::setRefreshState(BXKRefreshState state) {
  logic_->setRefreshState(state);
  render();
}

void BXKRefreshComponent::executeRefreshingClosure() { logic_->executeRefreshingClosure(); }

void BXKRefreshComponent::beginRefreshing() {
  const QPointer<BXKRefreshComponent> alive(this);
  logic_->beginRefreshing(host());
  // The closure may have replaced this component on its host.
  if (alive) render();
}

void BXKRefreshComponent::endRefreshing() {
  // The logic is asked first so that the load ends even when the host is gone; the insets are
  // cleared only if a load was under way.
  if (logic_->endRefreshing(host()) && scrollView_) scrollView_->setContentInsets(QMargins());
  render();
}

void BXKRefreshComponent::attachTo(BXKRefreshScrollView& host) {
  scrollView_ = &host;
  // The horizontal place is worked out once, from the host's width at this moment; later moves
  // keep x() and change only the height.
  logic_->attach(host.width());
  setGeometry(logic_->frame());
}

void BXKRefreshComponent::scrollViewBoundsDidChange() {
  if (!scrollView_) return;
  logic_->boundsDidChange(scrollView_->contentOffset(), host());
  render();
}

void BXKRefreshComponent::scrollViewContentOffsetDidChange(double offset) {
  logic_->contentOffsetDidChange(offset, host());
  render();
}

void BXKRefreshComponent::scrollViewScrollWheelEnd() {
  const QPointer<BXKRefreshComponent> alive(this);
  logic_->scrollWheelEnd(host());
  if (alive) render();
}

void BXKRefreshComponent::render() {
  stateLabel_->setText(logic_->text());
  refreshSpinner_->setAnimating(logic_->isSpinning());
  // Taking the move also clears it, so a further render() with no new decision does not start the
  // slide again.
  const std::optional<BXKRefreshComponentLogic::Move> move = logic_->takeMove();
  if (!move) return;
  if (!move->slide) return this->move(x(), move->y);
  // No start value is set, so the slide begins wherever the component is now. The animation
  // deletes itself when it stops.
  auto slide = std::make_unique<QPropertyAnimation>(this, "pos", this);
  slide->setDuration(Animation::defaultDurationMs());
  slide->setEndValue(QPoint(x(), move->y));
  slide.release()->start(QAbstractAnimation::DeleteWhenStopped);
}
