#ifndef BRIXO_TESTS_APP_SUPPORT_CONVERSATION_REFS_H_
#define BRIXO_TESTS_APP_SUPPORT_CONVERSATION_REFS_H_

#include <QString>
#include <ostream>

#include "app/sessions/ConversationRef.h"

// Shown in failures; found by argument lookup, so beside the type.
inline void PrintTo(const ConversationRef& ref, std::ostream* out) {
  *out << "(" << static_cast<int>(ref.type) << ", " << ref.id.toStdString() << ")";
}

namespace brixo::test {

inline ConversationRef Conv(int type, const char* id) {
  return {static_cast<BXCChannelType>(type), QString::fromLatin1(id)};
}

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_CONVERSATION_REFS_H_
