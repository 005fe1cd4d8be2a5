#include "app/channels/JoinChannelViewController.h"

JoinChannelViewController::JoinChannelViewController()
    : PlaceholderViewController(qtTrId("S_SESSION_JOIN_CHANNEL_MENU_TITLE")) {}
