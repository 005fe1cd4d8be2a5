/*
 * A dialog for opening one file that checks the choice in accept() and keeps itself open when
 * UploadFile gives a refusal.
 */
#include "app/chat/UploadFileDialog.h"

#include <QFileInfo>
#include <QStringList>
#include <optional>

#include "app/chat/UploadFile.h"
#include "app/kit/AlertPresenter.h"

UploadFileDialog::UploadFileDialog(QWidget* parent) : QFileDialog(parent) {
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
}

void UploadFileDialog::accept() {
  const QStringList chosen = selectedFiles();
  if (chosen.size() == 1 && !QFileInfo(chosen.front()).isDir()) {
    const UploadFile file = UploadFile::fromChosenPath(chosen.front(), directory().absolutePath());
    if (const std::optional<QString> refusal = file.refusal()) {
      AlertPresenter::present(*refusal);
      // Skipping the base accept() is what keeps the dialog from finishing.
      return;
    }
  }
  QFileDialog::accept();
}
