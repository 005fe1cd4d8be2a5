/*
 * Lends a dialog to the panel of an InWindowSheet and hands it back afterwards. The constructor
 * notes the dialog's parent and window flags and moves it into the panel, present() places and
 * shows it, and giveBack() undoes both, on the dialog's finish or on destruction.
 */
#include "app/kit/ViewController/InWindowDialog.h"

#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>
#include <QWidget>
#include <utility>

#include "app/kit/Accessibility.h"
#include "app/kit/ViewController/InWindowSheet.h"

InWindowDialog::InWindowDialog(QDialog& dialog, QWidget& hostWindow)
    : dialog_(&dialog),
      parent_(dialog.parentWidget()),
      flags_(dialog.windowFlags()),
      sheet_(std::make_unique<InWindowSheet>(hostWindow)) {
  QWidget& panel = *sheet_->panel();
  panel.setWindowTitle(dialog.windowTitle());
  auto* const layout = new QVBoxLayout(&panel);  // the panel's
  layout->setContentsMargins(0, 0, 0, 0);
  dialog.setParent(&panel, Qt::Widget);
  layout->addWidget(&dialog);
  connect(&dialog, &QDialog::finished, this, &InWindowDialog::giveBack);
}

// The dialog must leave the panel before `sheet_` goes, which deletes the panel with all its
// children.
InWindowDialog::~InWindowDialog() { giveBack(); }

QWidget* InWindowDialog::panel() const { return sheet_ ? sheet_->panel() : nullptr; }

void InWindowDialog::present(const QRect& near, QWidget* focus) {
  QWidget* const panel = this->panel();
  if (!dialog_ || !panel) return;
  opener_ = QApplication::focusWidget();
  QWidget* const host = panel->window();
  sheet_->fitContent(near.isNull() ? QRect()
                                   : QRect(host->mapFromGlobal(near.topLeft()), near.size()));
  dialog_->show();
  // Taken as a popup's: what had the keyboard keeps its place for when it
  // comes back (a message's link).
  sheet_->present(focus ? focus : bxk::firstTabControl(*dialog_), Qt::PopupFocusReason);
}

void InWindowDialog::presentUntilFinished(QDialog& dialog, QWidget& hostWindow) {
  auto* const shown = new InWindowDialog(dialog, hostWindow);  // deletes itself
  // Deletion waits for the event loop, so the other handlers of finished() still run first;
  // destroyed() covers a dialog deleted without finishing.
  connect(&dialog, &QDialog::finished, shown, &QObject::deleteLater);
  connect(&dialog, &QObject::destroyed, shown, &QObject::deleteLater);
  shown->present();
}

// Can run twice, at the finish and at destruction: the second time the dialog is no longer in the
// panel and `opener_` is empty.
void InWindowDialog::giveBack() {
  QWidget* const panel = this->panel();
  if (dialog_ && panel && panel->isAncestorOf(dialog_)) {
    dialog_->hide();
    dialog_->setParent(parent_, flags_);
  }
  // Closing the panel makes the sheet release the covered controls, so it comes before the opener
  // is given the keyboard.
  if (panel && panel->isVisible()) panel->close();
  const QPointer<QWidget> opener = std::exchange(opener_, nullptr);
  if (opener && opener->isVisible() && opener->isEnabled()) {
    opener->setFocus(Qt::PopupFocusReason);
  }
}
