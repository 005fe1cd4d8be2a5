#include "app/channels/JoinGroupViewController.h"

JoinGroupViewController::JoinGroupViewController()
    : PlaceholderViewController(qtTrId("S_SESSION_CREATE_GROUP_MENU_TITLE")) {}
