#include "app/sessions/OpenDMViewController.h"

OpenDMViewController::OpenDMViewController()
    : PlaceholderViewController(qtTrId("S_SESSION_OPEN_DM_TITLE")) {}
