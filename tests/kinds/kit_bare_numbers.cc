// The kit's side of bare_numbers.cc: its views take the object API's kinds.
#include "app/chat/BXKChatData.h"
#include "app/kit/Views/BXKUserStatusView.h"
#include "app/sessions/SessionIMCellView.h"

#ifndef BRIXO_BARE_NUMBER
#define BRIXO_BARE_NUMBER 0
#endif

void Presence(SessionIMCellView& row, BXKUserStatusView& dot) {
#if BRIXO_BARE_NUMBER == 1
  row.setStatus(9);
#elif BRIXO_BARE_NUMBER == 2
  (void)(dot.userStatus() == 1);
#else
  row.setStatus(BXCStatusTypeBusy);
  (void)(dot.userStatus() == BXCStatusTypeOnline);
#endif
}

void RowStatus(BXKChatData& row) {
#if BRIXO_BARE_NUMBER == 3
  row.setStatus(3);
#else
  row.setStatus(BXCChatRowStatusFailed);
#endif
}
