/*
 * Sets up the shared conversation form to create a public conversation, with the titles,
 * notification and log text for channels.
 */
#include "app/channels/NewChannelViewController.h"

#include "app/kit/Constants.h"

NewChannelViewController::NewChannelViewController()
    : ConversationFormViewController(Kind{
          .titleKey = "S_SESSION_CHANNEL_CREAT",
          .descriptionKey = "S_SESSION_CREAT_CHANNEL_DESC",
          .isPublic = true,
          .createNotification = &channelDidCreateNotification,
          .failureLog = "Channel created failed ",
      }) {}
