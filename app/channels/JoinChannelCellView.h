#ifndef BRIXO_APP_CHANNELS_JOIN_CHANNEL_CELL_VIEW_H_
#define BRIXO_APP_CHANNELS_JOIN_CHANNEL_CELL_VIEW_H_

#include "app/channels/JoinCellView.h"

// A row of the channel join list: one public channel.
class JoinChannelCellView : public JoinCellView {
  Q_OBJECT

 public:
  explicit JoinChannelCellView(QWidget* parent = nullptr);

  const QString& channelID() const { return conversationID(); }
  void setChannelID(const QString& channelID) { setConversationID(channelID); }
};

#endif  // BRIXO_APP_CHANNELS_JOIN_CHANNEL_CELL_VIEW_H_
