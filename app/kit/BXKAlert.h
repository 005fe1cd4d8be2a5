#ifndef BRIXO_APP_KIT_BXK_ALERT_H_
#define BRIXO_APP_KIT_BXK_ALERT_H_

#include "cocoa/BXCTypes.h"

// Failures the user must see, as a modal alert.
class BXKAlert {
 public:
  BXKAlert() = delete;

  // + (void)alertError:(NSError *)error
  // Shows the error's description with one button; returns once dismissed.
  static void alertError(const BXCError& error);
};

#endif  // BRIXO_APP_KIT_BXK_ALERT_H_
