#ifndef BRIXO_APP_CHANNELS_JOIN_GROUP_CELL_VIEW_H_
#define BRIXO_APP_CHANNELS_JOIN_GROUP_CELL_VIEW_H_

#include "app/channels/JoinCellView.h"

// A row of the group join list: one closed private group.
class JoinGroupCellView : public JoinCellView {
  Q_OBJECT

 public:
  explicit JoinGroupCellView(QWidget* parent = nullptr);

  const QString& groupID() const { return conversationID(); }
  void setGroupID(const QString& groupID) { setConversationID(groupID); }
};

#endif  // BRIXO_APP_CHANNELS_JOIN_GROUP_CELL_VIEW_H_
