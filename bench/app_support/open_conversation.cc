/*
 * Switches the chat pane by selecting a row of the session list, and takes the pane's paint and
 * its channel together as proof.
 */
#include "bench/app_support/open_conversation.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include "app/chat/ChatViewController.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/sessions/SessionItem.h"
#include "app/sessions/SessionViewController.h"
#include "app/shell/MainViewController.h"
#include "bench/app_support/paint_watch.h"

namespace brixo::bench {

bool OpenConversation(MainViewController& main, const std::string& conversation) {
  ChatViewController& chat = *main.chatViewController();
  // Nothing needs to be painted for a conversation already shown, so waiting for a paint could run
  // into the timeout.
  if (chat.channelID().toStdString() == conversation) return true;
  SessionViewController& list = *main.sessionViewController();
  // Watches from before the selection, so a paint during selectRow counts too.
  const PaintWatch watch(*chat.view());
  list.sessionOutlineView().selectRow(
      list.sessionItem().rowForChannelID(QString::fromStdString(conversation)));
  const bool painted = watch.RunToFirstPaint();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return painted && chat.channelID().toStdString() == conversation;
}

}  // namespace brixo::bench
