#ifndef BRIXO_APP_CHAT_MENTION_QUERY_H_
#define BRIXO_APP_CHAT_MENTION_QUERY_H_

#include <QString>
#include <optional>

// What a caret move in the chat input means for the mention popup. Texts
// are looked at in user-perceived characters, so emoji before the caret
// count as one each.
struct MentionQuery {
  enum class Action {
    Open,    // the caret stands right after an "@" that starts the text or follows a space
    Keep,    // the text ends with "#" alone or after a space: the popup stays as it is
    Filter,  // the popup, when open, narrows to `filter`
    Close,   // no "@" before the caret
  };

  Action action = Action::Close;
  QString filter;

  // `caret` is the start of the selection as a position in `text`.
  static MentionQuery forCaret(const QString& text, int caret);

  // Where a picked name goes: from after the last "@" before the caret up
  // to the caret (location and length in `text`); none without an "@".
  struct Range {
    int location;
    int length;
  };
  static std::optional<Range> replacementRange(const QString& text, int caret);
};

#endif  // BRIXO_APP_CHAT_MENTION_QUERY_H_
