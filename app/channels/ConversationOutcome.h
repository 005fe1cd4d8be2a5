#ifndef BRIXO_APP_CHANNELS_CONVERSATION_OUTCOME_H_
#define BRIXO_APP_CHANNELS_CONVERSATION_OUTCOME_H_

#include <QPointer>
#include <QString>

#include "cocoa/BXCTypes.h"

class ViewController;

// What the forms and lists do once the server has answered.
namespace conversation_outcome {

// Closes the window of `controller` while it lives, then posts
// `notification` with the conversation's id: the answer may come after the
// user closed the window, and the rest of the app must hear of it all the same.
void closeThenAnnounce(const QPointer<ViewController>& controller, const QString& notification,
                       const QString& conversationID);

// Writes `prefix` followed by the error's description to the log; the
// screen stays as it is.
BXCFailureBlock logFailure(const char* prefix);

// Closes the window showing the controller's view, if any.
void closeWindowOf(ViewController& controller);

}  // namespace conversation_outcome

#endif  // BRIXO_APP_CHANNELS_CONVERSATION_OUTCOME_H_
