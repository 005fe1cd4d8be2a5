/*
 * Makes a join row whose button title and click notification are the ones for channels.
 */
#include "app/channels/JoinChannelCellView.h"

#include "app/kit/Constants.h"

JoinChannelCellView::JoinChannelCellView(QWidget* parent)
    : JoinCellView(Kind{.joinTitleKey = "S_SESSION_CHANNEL_JOIN",
                        .clickNotification = &sessionJoinChannelButtonDidClickNotification},
                   parent) {}
