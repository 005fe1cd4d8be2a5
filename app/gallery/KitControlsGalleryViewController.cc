/*
 * Puts the kit's controls into fixed states so that one page shows them all at once. Once the view
 * is loaded, each show method fills its own part of the form, and none relies on another having
 * run. States that normally need a pointer are reached by sending the widgets synthetic enter and
 * press events, while selected and disabled are set directly.
 */
#include "app/gallery/KitControlsGalleryViewController.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Constants.h"
#include "app/kit/Views/BXKMenuItem.h"
#include "app/kit/Views/BXKMenuItemView.h"
#include "app/kit/Views/BXKToastView.h"
#include "ui_KitControlsGalleryViewController.h"

namespace {

constexpr int kIconSide = 24;

// A five-pointed star, outlined or filled, as the screens' star buttons.
QPixmap starIcon(const QColor& color, bool filled) {
  QPixmap icon(kIconSide, kIconSide);
  icon.fill(Qt::transparent);
  QPainterPath star;
  // The centre sits one pixel low because a star reaches further up than down: 11 above, but only
  // about 8.9 below at its lower tips. It thus spans roughly 2 to 22 of the 24 pixels.
  const QPointF centre(kIconSide / 2.0, kIconSide / 2.0 + 1);
  for (int point = 0; point < 10; ++point) {
    const double radius = point % 2 == 0 ? 11 : 4.6;
    // Starts straight up, as y grows downwards, and turns 36 degrees a step. Even points are the
    // tips and odd ones the notches: point 0 lies at (12, 2), point 5 at (12, 17.6).
    const double angle = -M_PI / 2 + point * M_PI / 5;
    const QPointF at = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
    if (point == 0) {
      star.moveTo(at);
    } else {
      star.lineTo(at);
    }
  }
  star.closeSubpath();
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(filled ? QBrush(color) : Qt::NoBrush);
  painter.drawPath(star);
  return icon;
}

void giveImages(BXKButton& button, bool withSelected) {
  button.setImage(starIcon(bxk::colorWithHexRGB(0x90969E), false), BXKControlStateNormal);
  button.setImage(starIcon(accentColor(), false), BXKControlStateHovered);
  button.setImage(starIcon(bxk::colorWithHexRGB(0x2E7F7A), true), BXKControlStateHighlighted);
  // Without this image the button has none of its own for the selected state, which
  // bareSelectedButton is there to show.
  if (withSelected) button.setImage(starIcon(accentColor(), true), BXKControlStateSelected);
}

// What the window system sends as the pointer comes over a widget or presses it.
void enter(QWidget& widget) {
  const QPointF at(2, 2);
  QEnterEvent event(at, at, at);
  // sendEvent delivers before it returns and does not take ownership, so the event can live on the
  // stack.
  QApplication::sendEvent(&widget, &event);
}

// No release follows, so the button is left held down.
void press(QWidget& widget) {
  const QPointF at(2, 2);
  QMouseEvent event(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

}  // namespace

KitControlsGalleryViewController::KitControlsGalleryViewController()
    : ui_(std::make_unique<Ui::KitControlsGalleryViewController>()) {}

// Defined here because the header only declares the Ui class, and unique_ptr needs the full type
// to delete it.
KitControlsGalleryViewController::~KitControlsGalleryViewController() = default;

void KitControlsGalleryViewController::setupUi(QWidget* root) { ui_->setupUi(root); }

// The widgets behind ui_ exist only after setupUi, so everything that touches them waits until
// here.
void KitControlsGalleryViewController::viewDidLoad() {
  QPalette palette = view()->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, sessionTitleColor());
  view()->setPalette(palette);
  view()->setAutoFillBackground(true);
  showButtons();
  showSearchFields();
  showToasts();
  showMenu();
  ui_->spinner->startAnimation();
}

void KitControlsGalleryViewController::showButtons() {
  for (BXKButton* button : {ui_->normalButton, ui_->hoveredButton, ui_->pressedButton,
                            ui_->selectedButton, ui_->disabledButton}) {
    giveImages(*button, true);
  }
  giveImages(*ui_->bareSelectedButton, false);
  enter(*ui_->hoveredButton);
  press(*ui_->pressedButton);
  ui_->selectedButton->setSelected(true);
  ui_->bareSelectedButton->setSelected(true);
  ui_->disabledButton->setEnabled(false);
}

void KitControlsGalleryViewController::showSearchFields() {
  ui_->filledSearchField->setStringValue(QStringLiteral("design team"));
}

void KitControlsGalleryViewController::showToasts() {
  QWidget& host = *ui_->toastHost;
  ui_->toastHost->setBackgroundColor(bxk::colorWithHexRGB(0xF7F8FA));
  // Gives the host a definite size before any toast is placed in it, without waiting for a layout
  // pass.
  host.resize(host.minimumSize());
  auto top = std::make_unique<BXKToastView>(QStringLiteral("Calling Ada ..."));
  // After release() the smart pointer no longer deletes the toast, which therefore outlives this
  // method.
  top.release()->showInView(host, BXKToastViewPosition::top, false);
  auto centre = std::make_unique<BXKToastView>(QStringLiteral("The call failed"));
  centre->setBackgroundColor(Qt::red);
  centre.release()->showInView(host, BXKToastViewPosition::center, false);
  auto bottom = std::make_unique<BXKToastView>(
      QStringLiteral("A message far too long for the toast is clipped at both ends"));
  bottom.release()->showInView(host, BXKToastViewPosition::bottom, false);
}

// A menu laid into the page as a plain child, so that it shows in the picture.
void KitControlsGalleryViewController::showMenu() {
  auto menu = std::make_unique<QMenu>(ui_->menuHost);
  menu->setWindowFlags(Qt::Widget);
  auto* const profile =
      std::make_unique<BXKMenuItem>(QStringLiteral("Profile"), QKeySequence(), menu.get())
          .release();
  auto* const away =
      std::make_unique<BXKMenuItem>(QStringLiteral("Set away"), QKeySequence(), menu.get())
          .release();
  auto* const signOut =
      std::make_unique<BXKMenuItem>(QStringLiteral("Sign out"), QKeySequence(), menu.get())
          .release();
  // Starts from the item's own font, so only the weight changes.
  QFont bold = signOut->titleFont();
  bold.setBold(true);
  signOut->setTitleFont(bold);
  menu->addAction(profile);
  menu->addAction(away);
  menu->addSeparator();
  menu->addAction(signOut);
  menu->move(0, 0);
  menu->show();
  // Sent once the items are in the menu and it is shown, so that Set away appears as the hovered
  // row.
  enter(away->itemView());
  menu.release();  // the page owns it
}
