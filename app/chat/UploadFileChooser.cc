#include "app/chat/UploadFileChooser.h"

#include <QStringList>
#include <memory>
#include <utility>

#include "app/chat/UploadFileDialog.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/ViewController/InWindowDialog.h"

namespace {

UploadFileChooser::Chooser& installedChooser() {
  static UploadFileChooser::Chooser chooser;
  return chooser;
}

}  // namespace

void UploadFileChooser::choose(QWidget* window, Chosen chosen) {
  if (const Chooser& chooser = installedChooser()) {
    chooser(window, std::move(chosen));
    return;
  }
  chooseInDialog(window, std::move(chosen));
}

void UploadFileChooser::setChooser(Chooser chooser) { installedChooser() = std::move(chooser); }

void UploadFileChooser::chooseInDialog(QWidget* window, Chosen chosen) {
  auto dialog = std::make_unique<UploadFileDialog>(window);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QFileDialog* const shown = dialog.release();  // deletes itself on close
  // A compositor places a dialog where it likes, off the window's edge even:
  // drawn inside the window, in the program's own chooser.
  const bool inWindow = window && BXKUtils::isWaylandSession();
  if (inWindow) {
    shown->setOption(QFileDialog::DontUseNativeDialog);
    InWindowDialog::presentUntilFinished(*shown, *window->window());
  }
  // Handed on once the chooser is gone and the keyboard is back where it was.
  QObject::connect(shown, &QDialog::finished, shown,
                   [shown, chosen = std::move(chosen)](int result) {
                     const QStringList files = shown->selectedFiles();
                     if (result == QDialog::Accepted && files.size() == 1 && chosen) {
                       chosen(files.front(), shown->directory().absolutePath());
                     }
                   });
  if (!inWindow) shown->open();
}
