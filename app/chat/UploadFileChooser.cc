#include "app/chat/UploadFileChooser.h"

#include <memory>
#include <utility>

#include "app/chat/UploadFileDialog.h"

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
  QObject::connect(shown, &QFileDialog::fileSelected, shown,
                   [shown, chosen = std::move(chosen)](const QString& path) {
                     if (!path.isEmpty() && chosen) chosen(path, shown->directory().absolutePath());
                   });
  shown->open();
}
