#ifndef BRIXO_APP_KIT_SECRET_TEXT_EVENTS_H_
#define BRIXO_APP_KIT_SECRET_TEXT_EVENTS_H_

namespace bxk {

// Qt's line field tells assistive technology each character typed into a
// password field, which a screen reader then speaks aloud. From this call
// on, such news carries the field's mask characters instead, as its text
// interface already does; news of the other texts whose interface counts
// characters counts them too (bxk::forwardInCharacters). Once is enough;
// later calls do nothing.
void maskSecretTextEvents();

}  // namespace bxk

#endif  // BRIXO_APP_KIT_SECRET_TEXT_EVENTS_H_
