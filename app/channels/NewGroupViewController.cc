/*
 * Sets up the shared conversation form to create a non-public conversation, with the titles,
 * notification and log text for groups.
 */
#include "app/channels/NewGroupViewController.h"

#include "app/kit/Constants.h"

NewGroupViewController::NewGroupViewController()
    : ConversationFormViewController(Kind{
          .titleKey = "S_SESSION_GROUP_CREAT",
          .descriptionKey = "S_SESSION_CREAT_GROUP_DESC",
          .isPublic = false,
          .createNotification = &groupDidCreateNotification,
          .failureLog = "Group created failed ",
      }) {}
