#include "app/kit/Views/BXKSearchField.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>

#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/AppLog.h"
#include "app/kit/Views/BXKLabel.h"

namespace {

constexpr double kCornerRadius = 4;
// The text field stands this far below the top; its foot is clipped.
constexpr int kTextFieldDrop = 5;

QLineEdit* makeTextField(QWidget* parent) {
  auto field = std::make_unique<QLineEdit>(parent);
  field->setFrame(false);
  // Text at the top of the field, which stands lower than the box, keeps it
  // clear of the box's foot.
  field->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, bxk::colorWithHexRGB(0xB3BFD1));
  field->setPalette(palette);
  QFont font = field->font();
  font.setPixelSize(14);
  field->setFont(font);
  field->setPlaceholderText(QStringLiteral("   搜索"));
  return field.release();
}

}  // namespace

BXKSearchField::BXKSearchField(QWidget* parent)
    : QWidget(parent),
      searchTextField_(makeTextField(this)),
      placeHoldLabel_(std::make_unique<BXKLabel>()) {
  searchTextField_->setGeometry(rect().translated(0, kTextFieldDrop));
  placeHoldLabel_->setGeometry(searchTextField_->rect().translated(20, -3));
  placeHoldLabel_->setText(QStringLiteral("搜索"));
  connect(searchTextField_, &QLineEdit::textEdited, this, &BXKSearchField::textEdited);
  searchTextField_->installEventFilter(this);
}

BXKSearchField::~BXKSearchField() = default;

void BXKSearchField::setDelegate(QObject* lifetime, BXKSearchFieldDelegate* delegate) {
  ownerTookOver_ = true;
  delegateLifetime_ = lifetime;
  delegate_ = delegate;
}

QString BXKSearchField::stringValue() const { return searchTextField_->text(); }

void BXKSearchField::setStringValue(const QString& text) {
  const QSignalBlocker quiet(searchTextField_);
  searchTextField_->setText(text);
}

void BXKSearchField::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(bxk::colorWithHexRGB(0xDDE2EA));
  painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
}

// The size comes from the scene after construction, so the field follows it.
void BXKSearchField::resizeEvent(QResizeEvent* event) {
  searchTextField_->setGeometry(rect().translated(0, kTextFieldDrop));
  QWidget::resizeEvent(event);
}

bool BXKSearchField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == searchTextField_ && event->type() == QEvent::FocusOut) editing_ = false;
  return QWidget::eventFilter(watched, event);
}

void BXKSearchField::textEdited() {
  if (ownerTookOver_) {
    if (delegateLifetime_) delegate_->controlTextDidChange(*searchTextField_);
    return;
  }
  // An editing session begins with its first edit and ends when the field
  // loses the focus.
  if (!editing_) {
    editing_ = true;
    qCDebug(appLog, "------begin");
  }
  qCDebug(appLog).noquote() << QStringLiteral("------changed:") + searchTextField_->text();
}
