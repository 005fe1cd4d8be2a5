/*
 * Loads the form of plain kit views and gives them the colours, presence states and fonts that the
 * form leaves to code. All of it happens in viewDidLoad, since the widgets do not exist before
 * setupUi has run.
 */
#include "app/gallery/KitViewsGalleryViewController.h"

#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Constants.h"
#include "ui_KitViewsGalleryViewController.h"

namespace {

// A pale box behind the text shows where the label's bounds are.
void showBounds(BXKLabel& label) {
  // Edits a copy of the label's palette, so its other colours stay. Without auto-fill the label
  // would leave its background to its parent and no box would show.
  QPalette palette = label.palette();
  palette.setColor(QPalette::Window, bxk::colorWithHexString(QStringLiteral("#F8F8F8")));
  palette.setColor(QPalette::WindowText, sessionTitleColor());
  label.setPalette(palette);
  label.setAutoFillBackground(true);
}

}  // namespace

KitViewsGalleryViewController::KitViewsGalleryViewController()
    : ui_(std::make_unique<Ui::KitViewsGalleryViewController>()) {}

KitViewsGalleryViewController::~KitViewsGalleryViewController() = default;

void KitViewsGalleryViewController::setupUi(QWidget* root) { ui_->setupUi(root); }

void KitViewsGalleryViewController::viewDidLoad() {
  ui_->sidebarView->setBackgroundColor(bxk::colorWithHexRGB(0xF7F8FA));
  ui_->contentView->setBackgroundColor(QColor(Qt::white));
  ui_->lineView->setBackgroundColor(splitLineColor());
  ui_->offlineDot->setUserStatus(BXCStatusTypeOffline);
  ui_->onlineDot->setUserStatus(BXCStatusTypeOnline);
  ui_->busyDot->setUserStatus(BXCStatusTypeBusy);
  ui_->awayDot->setUserStatus(BXCStatusTypeAway);
  for (BXKLabel* label : {ui_->leftLabel, ui_->centreLabel, ui_->rightLabel, ui_->tallLabel}) {
    showBounds(*label);
  }
  // Changes only the size, in pixels, so that it does not vary with the screen's DPI.
  QFont tall = ui_->tallLabel->font();
  tall.setPixelSize(14);
  ui_->tallLabel->setFont(tall);
}
