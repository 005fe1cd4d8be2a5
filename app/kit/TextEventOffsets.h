#ifndef BRIXO_APP_KIT_TEXT_EVENT_OFFSETS_H_
#define BRIXO_APP_KIT_TEXT_EVENT_OFFSETS_H_

#include <functional>

class QAccessibleEvent;

namespace bxk {

// Qt tells a text's changes, caret and selection by UTF-16 index. Where the
// text's interface counts characters (the kit's text fields and message
// input), hands `forward` a copy of `event` that counts them too and returns
// true; false, having handed on nothing, for any other event.
bool forwardInCharacters(QAccessibleEvent& event,
                         const std::function<void(QAccessibleEvent*)>& forward);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_TEXT_EVENT_OFFSETS_H_
