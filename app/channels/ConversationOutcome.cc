/*
 * Finishes a create request for the screen that sent it: success closes the window if the
 * controller still lives and posts the notification either way, and failure becomes a log line.
 */
#include "app/channels/ConversationOutcome.h"

#include <QDebug>

#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/ViewController/ViewController.h"
#include "app/kit/ViewController/WindowController.h"

namespace conversation_outcome {

void closeThenAnnounce(const QPointer<ViewController>& controller, const QString& notification,
                       const QString& conversationID) {
  if (controller) closeWindowOf(*controller);
  ScreenNotificationCenter::defaultCenter().post(notification, conversationID);
}

BXCFailureBlock logFailure(const char* prefix) {
  // The prefix is copied into a QString, so the caller's pointer need not outlive this call.
  return [prefix = QString::fromUtf8(prefix)](const BXCError& error) {
    qWarning().noquote() << prefix + QString::fromStdString(error.localizedDescription);
  };
}

void closeWindowOf(ViewController& controller) {
  if (const auto window = controller.windowController()) window->close();
}

}  // namespace conversation_outcome
