#ifndef BRIXO_CORE_CHAT_ROW_KIND_H_
#define BRIXO_CORE_CHAT_ROW_KIND_H_

#include <string>

#include "core/chat/message_kinds.h"

namespace brixo {

class Message;

// The row a message is shown as, from its sender kind, content type and
// attached file. A picture, file or document row needs a file with an id; a
// voice message is one only when its file can be fetched and played: a
// plain file id of the box, and no file kind of another sort. Otherwise the
// row says the message cannot be shown.
RowKind RowKindOf(const Message& message);

// Letters, digits, "_" and "-" only: an id that names one file of the box
// and no path.
bool IsPlainFileId(const std::string& id);

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_ROW_KIND_H_
