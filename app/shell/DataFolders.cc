/*
 * Claims the folders the app writes to and turns failed local writes into alerts, both by way of
 * BXCLocalFiles.
 */
#include "app/shell/DataFolders.h"

#include <QString>
#include <QTimer>
#include <optional>
#include <string>

#include "app/kit/AlertPresenter.h"
#include "app/kit/BXKImageCache.h"
#include "app/kit/UserDefaults.h"
#include "cocoa/BXCLocalFiles.h"

bool claimDataFolders() {
  const std::string folders[] = {BXCLocalFiles::dataFolder(),
                                 BXKImageCache::cachePath().toStdString(),
                                 UserDefaults::folderPath().toStdString()};
  for (const std::string& folder : folders) {
    // A returned text means refusal. The first one ends the loop, so one alert is shown and the
    // folders after it are not tried.
    if (const std::optional<std::string> refusal = BXCLocalFiles::claimFolder(folder)) {
      AlertPresenter::present(QString::fromStdString(*refusal));
      return false;
    }
  }
  return true;
}

void alertLocalWriteFailures(bool enabled) {
  if (!enabled) return BXCLocalFiles::setWriteFailureHandler(nullptr);
  // The text is copied into the inner lambda, since the reference may be gone when the timer
  // fires.
  BXCLocalFiles::setWriteFailureHandler([](const std::string& text) {
    // Not inside the task that heard it: the alert runs a loop of its own.
    QTimer::singleShot(
        0, [message = QString::fromStdString(text)] { AlertPresenter::present(message); });
  });
}
