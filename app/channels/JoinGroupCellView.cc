/*
 * Makes a join row whose button title and click notification are the ones for groups.
 */
#include "app/channels/JoinGroupCellView.h"

#include "app/kit/Constants.h"

JoinGroupCellView::JoinGroupCellView(QWidget* parent)
    : JoinCellView(Kind{.joinTitleKey = "S_SESSION_GROUP_JOIN",
                        .clickNotification = &sessionJoinGroupButtonDidClickNotification},
                   parent) {}
