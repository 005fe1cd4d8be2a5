<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name></name>
    <message id="S_ACTION_CONFIGURE_INTEGRATIONS">
        <source>Configure Integrations</source>
        <translation>Configure Integrations</translation>
    </message>
    <message id="S_ACTION_HELP_AND_FEEDBACK">
        <source>Help &amp; Feedback</source>
        <translation>Help &amp; Feedback</translation>
    </message>
    <message id="S_ACTION_OPEN_TEAM_SETTING">
        <source>Open Team Setting</source>
        <translation>Open Team Setting</translation>
    </message>
    <message id="S_ACTION_OPEN_TEAM_SITE">
        <source>Open Team Site</source>
        <translation>Open Team Site</translation>
    </message>
    <message id="S_ACTION_SEND_INVITATIONS">
        <source>Send invites</source>
        <translation>Send invites</translation>
    </message>
    <message id="S_ACTION_YOUR_ACCOUNT">
        <source>Your Account</source>
        <translation>Your Account</translation>
    </message>
    <message id="S_BOX_ALL_BUTTON">
        <source>All</source>
        <translation>All</translation>
    </message>
    <message id="S_BOX_CODE_SNIPPET_WORD">
        <source>Code snippet</source>
        <translation>Code snippet</translation>
    </message>
    <message id="S_BOX_COMMENTS_WORD">
        <source>Comments</source>
        <translation>Comments</translation>
    </message>
    <message id="S_BOX_DOCUMENT_BUTTON">
        <source>Document</source>
        <translation>Document</translation>
    </message>
    <message id="S_BOX_OPEN_IN_BROWSER">
        <source>Open in brower</source>
        <translation>Open in brower</translation>
    </message>
    <message id="S_BOX_PICTURE_BUTTON">
        <source>Picture</source>
        <translation>Picture</translation>
    </message>
    <message id="S_BOX_POST_COMMENT_BUTTON">
        <source>Post</source>
        <translation>Post</translation>
    </message>
    <message id="S_BOX_SNIPPET_BUTTON">
        <source>Snippet</source>
        <translation>Snippet</translation>
    </message>
    <message id="S_BOX_TITLE_CHANNEL">
        <source>Channel Files</source>
        <translation>Channel Files</translation>
    </message>
    <message id="S_BOX_TITLE_FILE_DETAIL">
        <source>File Details</source>
        <translation>File Details</translation>
    </message>
    <message id="S_BOX_TITLE_GROUP">
        <source>Group Files</source>
        <translation>Group Files</translation>
    </message>
    <message id="S_BOX_TITLE_IM">
        <source>Files</source>
        <translation>Files</translation>
    </message>
    <message id="S_BUTTON_TITLE_CANCEL">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="S_BUTTON_TITLE_COMFIRM">
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message id="S_BUTTON_TITLE_CREATE">
        <source>Create</source>
        <translation>Create</translation>
    </message>
    <message id="S_BUTTON_TITLE_DOWNLOAD">
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message id="S_BUTTON_TITLE_OPEN_LINK">
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message id="S_BUTTON_TITLE_NEXT_TIME">
        <source>Next time</source>
        <translation>Next time</translation>
    </message>
    <message id="S_BUTTON_TITLE_UPLOAD">
        <source>Upload</source>
        <translation>Upload</translation>
    </message>
    <message id="S_CALL_CALLING_TOAST">
        <source>Calling...</source>
        <translation>Calling...</translation>
    </message>
    <message id="S_CALL_FAILED_TOAST">
        <source>Call failed...</source>
        <translation>Call failed...</translation>
    </message>
    <message id="S_CALL_MEMBER_NOT_BOUND_ALERT">
        <source>He or she not bound phone number.</source>
        <translation>He or she not bound phone number.</translation>
    </message>
    <message id="S_CALL_NOT_BOUND_ALERT">
        <source>You haven&apos;t binding mobile phone, after binding can start free calls.</source>
        <translation>You haven&apos;t binding mobile phone, after binding can start free calls.</translation>
    </message>
    <message id="S_CHANNEL_ADD_MEMBER">
        <source>Add channel member</source>
        <translation>Add channel member</translation>
    </message>
    <message id="S_CHANNEL_MEMBERS_LABEL">
        <source>Channel Members</source>
        <translation>Channel Members</translation>
    </message>
    <message id="S_CHAT_BUTTON_TITLE_INVITE">
        <source>Invite</source>
        <translation>Invite</translation>
    </message>
    <message id="S_CHAT_NOTIF_PREF">
        <source>Notification preference: </source>
        <translation>Notification preference: </translation>
    </message>
    <message id="S_CHAT_NOTIF_PREF_ALL">
        <source>All new messages</source>
        <translation>All new messages</translation>
    </message>
    <message id="S_CHAT_NOTIF_PREF_MENTIONS">
        <source>Only direct messages and mentions</source>
        <translation>Only direct messages and mentions</translation>
    </message>
    <message id="S_CHAT_NOTIF_PREF_NOTHING">
        <source>Nothing</source>
        <translation>Nothing</translation>
    </message>
    <message id="S_CHAT_UPLOADED">
        <source>uploaded</source>
        <translation>uploaded</translation>
    </message>
    <message id="S_CONNECTION_NO_REPLY">
        <source>No answer from the server %1. Check your network connection and try again.</source>
        <translation>No answer from the server %1. Check your network connection and try again.</translation>
    </message>
    <message id="S_DOWNLOAD_WORD">
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message id="S_CHAT_MAIL_PRETEXT">
        <source>New mail</source>
        <translation>New mail</translation>
    </message>
    <message id="S_CHAT_MAIL_TITLE_WORD">
        <source>Subject: </source>
        <translation>Subject: </translation>
    </message>
    <message id="S_CHAT_MAIL_FROM_WORD">
        <source>From: </source>
        <translation>From: </translation>
    </message>
    <message id="S_CHAT_COMMENTED">
        <source>commented on</source>
        <translation>commented on</translation>
    </message>
    <message id="S_CHAT_COMMENTED_FILE">
        <source>'s file</source>
        <translation>'s file</translation>
    </message>
    <message id="S_CAPTURE_NO_ANSWER">
        <source>The desktop did not answer the screenshot request in time. Please try again.</source>
        <translation>The desktop did not answer the screenshot request in time. Please try again.</translation>
    </message>
    <message id="S_CHAT_NOT_SUPPORTED_MESSAGE">
        <source>This message type is not supported in this version.</source>
        <translation>This message type is not supported in this version.</translation>
    </message>
    <message id="S_CHAT_SCREEN_CAPTURE_IMAGE_NAME">
        <source>From screen capture</source>
        <translation>From screen capture</translation>
    </message>
    <message id="S_CHECK_TEAM_ERROR_404">
        <source>That team doesn&apos;t exist</source>
        <translation>That team doesn&apos;t exist</translation>
    </message>
    <message id="S_CONFIRM_PASSWORD_NOT_MATCH">
        <source>Confirm Password do not match</source>
        <translation>Confirm Password do not match</translation>
    </message>
    <message id="S_DISCONNECTED_ACTION">
        <source>Click to connect again</source>
        <translation>Click to connect again</translation>
    </message>
    <message id="S_DISCONNECTED_LABEL">
        <source>Disconnected!</source>
        <translation>Disconnected!</translation>
    </message>
    <message id="S_GROUP_ADD_MEMBER">
        <source>Add group member</source>
        <translation>Add group member</translation>
    </message>
    <message id="S_GROUP_MEMBERS_LABEL">
        <source>Group Members</source>
        <translation>Group Members</translation>
    </message>
    <message id="S_JOIN_LIST_CLOSE_BUTTON_TITLE">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="S_LEAVE_CHANNEL_ALERT">
        <source>Leave Channel</source>
        <translation>Leave Channel</translation>
    </message>
    <message id="S_LEAVE_GROUP_ALERT">
        <source>Leave Group</source>
        <translation>Leave Group</translation>
    </message>
    <message id="S_LINK_QUESTION_TITLE">
        <source>Open this link?</source>
        <translation>Open this link?</translation>
    </message>
    <message id="S_LINK_OPENS_ELSEWHERE">
        <source>This link opens %1, not the address its text shows. Open it?</source>
        <translation>This link opens %1, not the address its text shows. Open it?</translation>
    </message>
    <message id="S_LINK_OPENS_NO_HOST">
        <source>This link names no host to open (%1). Open it?</source>
        <translation>This link names no host to open (%1). Open it?</translation>
    </message>
    <message id="S_LOCAL_DATA_DISK_FULL">
        <source>Brixo cannot save its data in the folder “%1”: the disk is full. Free some space and sign in again.</source>
        <translation>Brixo cannot save its data in the folder “%1”: the disk is full. Free some space and sign in again.</translation>
    </message>
    <message id="S_LOCAL_DATA_FAILED">
        <source>Brixo cannot open its data in the folder “%1”: %2</source>
        <translation>Brixo cannot open its data in the folder “%1”: %2</translation>
    </message>
    <message id="S_LOCAL_DATA_LINK_TO_OTHER">
        <source>Brixo cannot save its data in the folder “%1”: it is a link to a place of another user.</source>
        <translation>Brixo cannot save its data in the folder “%1”: it is a link to a place of another user.</translation>
    </message>
    <message id="S_LOCAL_DATA_NO_PERMISSION">
        <source>Brixo cannot save its data in the folder “%1”: you have no permission to write there.</source>
        <translation>Brixo cannot save its data in the folder “%1”: you have no permission to write there.</translation>
    </message>
    <message id="S_LOCAL_DATA_OTHER_OWNER">
        <source>Brixo cannot save its data in the folder “%1”: it belongs to another user.</source>
        <translation>Brixo cannot save its data in the folder “%1”: it belongs to another user.</translation>
    </message>
    <message id="S_LOCAL_DATA_READ_ONLY">
        <source>Brixo cannot save its data in the folder “%1”: the folder is read-only.</source>
        <translation>Brixo cannot save its data in the folder “%1”: the folder is read-only.</translation>
    </message>
    <message id="S_LOCAL_DATA_WRITE_FAILED">
        <source>Brixo cannot save its data in the folder “%1”: %2</source>
        <translation>Brixo cannot save its data in the folder “%1”: %2</translation>
    </message>
    <message id="S_LOCAL_FILE_SET_ASIDE">
        <source>The local copy “%1” was damaged. It has been kept as “%2” and a fresh copy started.</source>
        <translation>The local copy “%1” was damaged. It has been kept as “%2” and a fresh copy started.</translation>
    </message>
    <message id="S_LOGGINING_IN">
        <source>Logging in ...</source>
        <translation>Logging in ...</translation>
    </message>
    <message id="S_LOGIN">
        <source>Log in</source>
        <translation>Log in</translation>
    </message>
    <message id="S_LOGIN_CONFIRM_PASSWORD">
        <source>Confirm your password</source>
        <translation>Confirm your password</translation>
    </message>
    <message id="S_LOGIN_CREATE_NEW_TEAM">
        <source>Create new team</source>
        <translation>Create new team</translation>
    </message>
    <message id="S_LOGIN_DOMAIN_PLACEHOLDER">
        <source>teamdomain</source>
        <translation>teamdomain</translation>
    </message>
    <message id="S_LOGIN_FORGET_DOMAIN">
        <source>Forget domain?</source>
        <translation>Forget domain?</translation>
    </message>
    <message id="S_LOGIN_FORGET_PASSWORD">
        <source>Forgot password?</source>
        <translation>Forgot password?</translation>
    </message>
    <message id="S_LOGIN_PASSWORD">
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message id="S_LOGIN_TO">
        <source>Log In to </source>
        <translation>Log In to </translation>
    </message>
    <message id="S_LOGIN_USERNAME_PLACEHOLDER">
        <source>Username</source>
        <translation>Username</translation>
    </message>
    <message id="S_NAME_LOOKS_LIKE_ANOTHER">
        <source>This name draws like another name of the team: %1</source>
        <translation>This name draws like another name of the team: %1</translation>
    </message>
    <message id="S_NAME_MIXES_SCRIPTS">
        <source>This name mixes letters of different scripts, as a look-alike name would: %1</source>
        <translation>This name mixes letters of different scripts, as a look-alike name would: %1</translation>
    </message>
    <message id="S_NEW_VERSION_DESC_WORD">
        <source>What&apos;s new: 

</source>
        <translation>What&apos;s new: 

</translation>
    </message>
    <message id="S_NEW_VERSION_WORD">
        <source>New version: </source>
        <translation>New version: </translation>
    </message>
    <message id="S_NO_BROWSER_ALERT">
        <source>No web browser was found to open %1. Install one, or open the address yourself.</source>
        <translation>No web browser was found to open %1. Install one, or open the address yourself.</translation>
    </message>
    <message id="S_NO_SCREENSHOT_PORTAL_ALERT">
        <source>The screen cannot be captured: this desktop has no screenshot service (xdg-desktop-portal) running.</source>
        <translation>The screen cannot be captured: this desktop has no screenshot service (xdg-desktop-portal) running.</translation>
    </message>
    <message id="S_PASTE_TOO_LONG">
        <source>This text is too long to paste: it has %1 characters, and a message holds at most %2. Nothing was pasted.</source>
        <translation>This text is too long to paste: it has %1 characters, and a message holds at most %2. Nothing was pasted.</translation>
    </message>
    <message id="S_RECONNECTING_LABEL">
        <source>Connecting...</source>
        <translation>Connecting...</translation>
    </message>
    <message id="S_REFRESH_LOADING">
        <source>Loading...</source>
        <translation>Loading...</translation>
    </message>
    <message id="S_REFRESH_LOAD_MORE">
        <source>Scroll to load more</source>
        <translation>Scroll to load more</translation>
    </message>
    <message id="S_REFRESH_NO_MORE">
        <source>No more record</source>
        <translation>No more record</translation>
    </message>
    <message id="S_REFRESH_RELEASE_LOAD">
        <source>Release to load more</source>
        <translation>Release to load more</translation>
    </message>
    <message id="S_RESTCODE_MSG_INVALID_DISPLAYNAME">
        <source>The display name is not valid</source>
        <translation>The display name is not valid</translation>
    </message>
    <message id="S_RESTCODE_MSG_INVALID_INPUT">
        <source>The input is not valid</source>
        <translation>The input is not valid</translation>
    </message>
    <message id="S_RESTCODE_MSG_NOT_FOUND">
        <source>Not found</source>
        <translation>Not found</translation>
    </message>
    <message id="S_RESTCODE_MSG_OK">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="S_RESTCODE_MSG_PASSWORD_ERROR">
        <source>Incorrect password</source>
        <translation>Incorrect password</translation>
    </message>
    <message id="S_RESTCODE_MSG_PERMISSON_DENIED">
        <source>Permission denied</source>
        <translation>Permission denied</translation>
    </message>
    <message id="S_RESTCODE_MSG_SECURITY_GET_ERROR">
        <source>The security settings could not be read</source>
        <translation>The security settings could not be read</translation>
    </message>
    <message id="S_RESTCODE_MSG_SIGNATURE_ERROR">
        <source>The request signature was refused</source>
        <translation>The request signature was refused</translation>
    </message>
    <message id="S_RESTCODE_MSG_UNKNOWN_CODE">
        <source>The service could not do this. Try again later.</source>
        <translation>The service could not do this. Try again later.</translation>
    </message>
    <message id="S_RESTCODE_MSG_UPDATE_USER_ERROR">
        <source>The user could not be updated</source>
        <translation>The user could not be updated</translation>
    </message>
    <message id="S_RESTCODE_MSG_USER_EXIST">
        <source>The user already exists</source>
        <translation>The user already exists</translation>
    </message>
    <message id="S_SESSION_ADD_CHAT_MENU_TITLE">
        <source>Add Chat</source>
        <translation>Add Chat</translation>
    </message>
    <message id="S_SESSION_CHANNEL">
        <source>CHANNELS</source>
        <translation>CHANNELS</translation>
    </message>
    <message id="S_SESSION_CHANNEL_CREAT">
        <source>New channel</source>
        <translation>New channel</translation>
    </message>
    <message id="S_SESSION_CHANNEL_JOIN">
        <source>Join</source>
        <translation>Join</translation>
    </message>
    <message id="S_SESSION_CREATED_STRING">
        <source>Created by %1 on %2</source>
        <translation>Created by %1 on %2</translation>
    </message>
    <message id="S_SESSION_CREATE_GROUP_MENU_TITLE">
        <source>Create Group</source>
        <translation>Create Group</translation>
    </message>
    <message id="S_SESSION_CREATE_NAME_LABEL">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="S_SESSION_CREATE_OPTIONAL_LABEL">
        <source>optinal</source>
        <translation>optinal</translation>
    </message>
    <message id="S_SESSION_CREATE_PURPOSE_LABEL">
        <source>Purpose</source>
        <translation>Purpose</translation>
    </message>
    <message id="S_SESSION_CREAT_CHANNEL_DESC">
        <source>This will create a new public channel that anyone on your team can join.</source>
        <translation>This will create a new public channel that anyone on your team can join.</translation>
    </message>
    <message id="S_SESSION_CREAT_GROUP_DESC">
        <source>A private group is only visible to its members, and only members of a private group can read or search its contents.</source>
        <translation>A private group is only visible to its members, and only members of a private group can read or search its contents.</translation>
    </message>
    <message id="S_SESSION_GROUP">
        <source>PRIVATE GROUPS</source>
        <translation>PRIVATE GROUPS</translation>
    </message>
    <message id="S_SESSION_GROUP_CREAT">
        <source>New group</source>
        <translation>New group</translation>
    </message>
    <message id="S_SESSION_GROUP_JOIN">
        <source>Join</source>
        <translation>Join</translation>
    </message>
    <message id="S_SESSION_IM">
        <source>DIRECT MESSAGES</source>
        <translation>DIRECT MESSAGES</translation>
    </message>
    <message id="S_SESSION_IM_MESSAGES">
        <source>Messages</source>
        <translation>Messages</translation>
    </message>
    <message id="S_SESSION_JOIN_CHANNEL_MENU_TITLE">
        <source>Join Channel</source>
        <translation>Join Channel</translation>
    </message>
    <message id="S_SESSION_JOIN_CHANNEL_TITLE">
        <source>Join or create channel</source>
        <translation>Join or create channel</translation>
    </message>
    <message id="S_SESSION_JOIN_GROUP_TITLE">
        <source>Join or create group</source>
        <translation>Join or create group</translation>
    </message>
    <message id="S_SESSION_OPEN_DM_TITLE">
        <source>Open a direct message</source>
        <translation>Open a direct message</translation>
    </message>
    <message id="S_SESSION_SEARCH_GROUP_PLACEHOLDER">
        <source>Search groups by name</source>
        <translation>Search groups by name</translation>
    </message>
    <message id="S_SESSION_SEARCH_PLACEHOLDER">
        <source>Search channels by name</source>
        <translation>Search channels by name</translation>
    </message>
    <message id="S_SESSION_SEARCH_USER_PLACEHOLDER">
        <source>Search team members by name</source>
        <translation>Search team members by name</translation>
    </message>
    <message id="S_SESSION_STARRED">
        <source>STARRED</source>
        <translation>STARRED</translation>
    </message>
    <message id="S_SIGNED_IN_ELSEWHERE_ACTION">
        <source>Click to connect here</source>
        <translation>Click to connect here</translation>
    </message>
    <message id="S_SIGNED_IN_ELSEWHERE_LABEL">
        <source>Signed in elsewhere</source>
        <translation>Signed in elsewhere</translation>
    </message>
    <message id="S_STATUS_AWAY">
        <source>away</source>
        <translation>away</translation>
    </message>
    <message id="S_STATUS_BUSY">
        <source>busy</source>
        <translation>busy</translation>
    </message>
    <message id="S_STATUS_ITEM_QUIT">
        <source>Quit %1</source>
        <translation>Quit %1</translation>
    </message>
    <message id="S_STATUS_ITEM_UNREAD">
        <source>%1: %2 unread</source>
        <translation>%1: %2 unread</translation>
    </message>
    <message id="S_STATUS_ONLINE">
        <source>online</source>
        <translation>online</translation>
    </message>
    <message id="S_TEAM_NOT_STORED">
        <source>%1

The team could not be stored, so it is not shown. Sign in again to store it.</source>
        <translation>%1

The team could not be stored, so it is not shown. Sign in again to store it.</translation>
    </message>
    <message id="S_TLS_CA_FILE_UNREADABLE">
        <source>The CA file that the line ca_file of Brixo&apos;s service.conf names cannot be read, so the server %1 cannot be trusted. Check that it is a file, not a folder, pipe or device, of at most 4 MB of PEM certificates.</source>
        <translation>The CA file that the line ca_file of Brixo&apos;s service.conf names cannot be read, so the server %1 cannot be trusted. Check that it is a file, not a folder, pipe or device, of at most 4 MB of PEM certificates.</translation>
    </message>
    <message id="S_TLS_EXPIRED">
        <source>The server %1 presented a certificate that has expired or is not valid yet. Check your computer&apos;s date and time, or tell the service&apos;s administrator.</source>
        <translation>The server %1 presented a certificate that has expired or is not valid yet. Check your computer&apos;s date and time, or tell the service&apos;s administrator.</translation>
    </message>
    <message id="S_TLS_FAILED">
        <source>A secure connection to the server %1 could not be made. Check the network you are on and try again.</source>
        <translation>A secure connection to the server %1 could not be made. Check the network you are on and try again.</translation>
    </message>
    <message id="S_TLS_UNTRUSTED_ISSUER">
        <source>The server %1 presented a certificate that is not trusted. Check the network you are on; a service with a certificate authority of its own needs its CA file named by the line ca_file of Brixo&apos;s service.conf.</source>
        <translation>The server %1 presented a certificate that is not trusted. Check the network you are on; a service with a certificate authority of its own needs its CA file named by the line ca_file of Brixo&apos;s service.conf.</translation>
    </message>
    <message id="S_TLS_WRONG_NAME">
        <source>The server %1 presented a certificate made out for another name. Check the network you are on, or the lines service_domain and connect_to of Brixo&apos;s service.conf.</source>
        <translation>The server %1 presented a certificate made out for another name. Check the network you are on, or the lines service_domain and connect_to of Brixo&apos;s service.conf.</translation>
    </message>
    <message id="S_UNKNOWN_ERROR_CODE">
        <source>The service could not do this. Try again later; if it goes on, tell your team&apos;s administrator the error code</source>
        <translation>The service could not do this. Try again later; if it goes on, tell your team&apos;s administrator the error code</translation>
    </message>
    <message id="S_UPLOAD_PROGRESS_WAITING">
        <source>%p%, %1 more queued</source>
        <translation>%p%, %1 more queued</translation>
    </message>
    <message id="S_UPLOAD_FILE_DESC_LABEL">
        <source>Upload files to the channel, the file will become public documents, all team members can access; uploaded to the private chat and group dialogue, the file will remain private files.</source>
        <translation>Upload files to the channel, the file will become public documents, all team members can access; uploaded to the private chat and group dialogue, the file will remain private files.</translation>
    </message>
    <message id="S_UPLOAD_FILE_NAME_LABEL">
        <source>File name</source>
        <translation>File name</translation>
    </message>
    <message id="S_UPLOAD_FAILED_ALERT">
        <source>%1 was not uploaded: %2.</source>
        <translation>%1 was not uploaded: %2.</translation>
    </message>
    <message id="S_UPLOAD_NO_CONNECTION_ALERT">
        <source>%1 was not uploaded: the connection to the service failed (%2). Upload it again once you are connected.</source>
        <translation>%1 was not uploaded: the connection to the service failed (%2). Upload it again once you are connected.</translation>
    </message>
    <message id="S_UPLOAD_REASON_DEVICE">
        <source>it is a device, not a regular file.</source>
        <translation>it is a device, not a regular file.</translation>
    </message>
    <message id="S_UPLOAD_REASON_DIRECTORY">
        <source>it is a folder.</source>
        <translation>it is a folder.</translation>
    </message>
    <message id="S_UPLOAD_REASON_FIFO">
        <source>it is a pipe (FIFO), not a regular file.</source>
        <translation>it is a pipe (FIFO), not a regular file.</translation>
    </message>
    <message id="S_UPLOAD_REASON_MISSING">
        <source>it no longer exists.</source>
        <translation>it no longer exists.</translation>
    </message>
    <message id="S_UPLOAD_REASON_OTHER">
        <source>it is not a regular file.</source>
        <translation>it is not a regular file.</translation>
    </message>
    <message id="S_UPLOAD_REASON_SOCKET">
        <source>it is a socket, not a regular file.</source>
        <translation>it is a socket, not a regular file.</translation>
    </message>
    <message id="S_UPLOAD_REASON_UNREADABLE">
        <source>it cannot be read.</source>
        <translation>it cannot be read.</translation>
    </message>
    <message id="S_UPLOAD_REFUSED_ALERT">
        <source>%1 cannot be uploaded: %2</source>
        <translation>%1 cannot be uploaded: %2</translation>
    </message>
    <message id="S_UPLOAD_SERVICE_FAILED_ALERT">
        <source>%1 was not uploaded: the service did not take it (%2).</source>
        <translation>%1 was not uploaded: the service did not take it (%2).</translation>
    </message>
    <message id="S_UPLOAD_TOO_LARGE_ALERT">
        <source>%1 was not uploaded: the service does not take a file of its size (%2).</source>
        <translation>%1 was not uploaded: the service does not take a file of its size (%2).</translation>
    </message>
    <message id="S_USERNAME_PASSWORD_8000">
        <source>Incorrect username or password</source>
        <translation>Incorrect username or password</translation>
    </message>
    <message id="S_TOOLTIP_STAR">
        <source>Star</source>
        <translation>Star</translation>
    </message>
    <message id="S_TOOLTIP_CALL">
        <source>Call</source>
        <translation>Call</translation>
    </message>
    <message id="S_TOOLTIP_MEMBERS">
        <source>Members</source>
        <translation>Members</translation>
    </message>
    <message id="S_TOOLTIP_FILES">
        <source>Files</source>
        <translation>Files</translation>
    </message>
    <message id="S_TOOLTIP_NOTIFICATIONS">
        <source>Notification preferences</source>
        <translation>Notification preferences</translation>
    </message>
    <message id="S_TOOLTIP_LEAVE">
        <source>Leave</source>
        <translation>Leave</translation>
    </message>
    <message id="S_TOOLTIP_UPLOAD">
        <source>Upload a file</source>
        <translation>Upload a file</translation>
    </message>
    <message id="S_TOOLTIP_EMOJI">
        <source>Emoji</source>
        <translation>Emoji</translation>
    </message>
    <message id="S_TOOLTIP_SCREENSHOT">
        <source>Screenshot</source>
        <translation>Screenshot</translation>
    </message>
    <message id="S_TOOLTIP_TEAM">
        <source>Team</source>
        <translation>Team</translation>
    </message>
    <message id="S_TOOLTIP_STATUS">
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message id="S_TOOLTIP_MORE">
        <source>More</source>
        <translation>More</translation>
    </message>
    <message id="S_TOOLTIP_ADD">
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message id="S_TOOLTIP_COMMENT">
        <source>Comment</source>
        <translation>Comment</translation>
    </message>
    <message id="S_TOOLTIP_SHARE">
        <source>Share</source>
        <translation>Share</translation>
    </message>
    <message id="S_TOOLTIP_CLOSE">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="S_TOOLTIP_BACK">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="S_TOOLTIP_PLAY">
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message id="S_TOOLTIP_MESSAGE">
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message id="S_EMOJI_CATEGORY_RECENT">
        <source>Recent</source>
        <translation>Recent</translation>
    </message>
    <message id="S_EMOJI_CATEGORY_PEOPLE">
        <source>People</source>
        <translation>People</translation>
    </message>
    <message id="S_EMOJI_CATEGORY_OBJECTS">
        <source>Objects</source>
        <translation>Objects</translation>
    </message>
    <message id="S_EMOJI_CATEGORY_NATURE">
        <source>Nature</source>
        <translation>Nature</translation>
    </message>
    <message id="S_EMOJI_CATEGORY_PLACES">
        <source>Places</source>
        <translation>Places</translation>
    </message>
    <message id="S_EMOJI_CATEGORY_SYMBOLS">
        <source>Symbols</source>
        <translation>Symbols</translation>
    </message>
    <message id="S_ACCESSIBLE_UNREAD">
        <source>%1 unread</source>
        <translation>%1 unread</translation>
    </message>
    <message id="S_ACCESSIBLE_CONVERSATIONS">
        <source>Conversations</source>
        <translation>Conversations</translation>
    </message>
    <message id="S_ACCESSIBLE_MENTIONS">
        <source>Mention someone</source>
        <translation>Mention someone</translation>
    </message>
    <message id="S_ACCESSIBLE_MESSAGES">
        <source>Messages</source>
        <translation>Messages</translation>
    </message>
    <message id="S_ACCESSIBLE_MESSAGE_INPUT">
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message id="S_ACCESSIBLE_UPLOAD_SHEET">
        <source>Upload a file</source>
        <translation>Upload a file</translation>
    </message>
    <message id="S_ACCESSIBLE_NEW_MESSAGES">
        <source>%1 new messages</source>
        <translation>%1 new messages</translation>
    </message>
    <message id="S_ACCESSIBLE_VOICE_MESSAGE">
        <source>Voice message, %1</source>
        <translation>Voice message, %1</translation>
    </message>
    <message id="S_ACCESSIBLE_ONE_SECOND">
        <source>1 second</source>
        <translation>1 second</translation>
    </message>
    <message id="S_ACCESSIBLE_SECONDS">
        <source>%1 seconds</source>
        <translation>%1 seconds</translation>
    </message>
    <message id="S_ACCESSIBLE_ONE_MINUTE">
        <source>1 minute</source>
        <translation>1 minute</translation>
    </message>
    <message id="S_ACCESSIBLE_MINUTES">
        <source>%1 minutes</source>
        <translation>%1 minutes</translation>
    </message>
    <message id="S_XMPP_FOREIGN_ADDRESS">
        <source>The server %1 gave this connection another user&apos;s address, so it was closed. Check the network you are on, or tell the service&apos;s administrator.</source>
        <translation>The server %1 gave this connection another user&apos;s address, so it was closed. Check the network you are on, or tell the service&apos;s administrator.</translation>
    </message>
    <message id="S_XMPP_SIGN_IN_REFUSED">
        <source>The server %1 refused to sign you in to messaging. Sign in again; if it goes on, tell your team&apos;s administrator.</source>
        <translation>The server %1 refused to sign you in to messaging. Sign in again; if it goes on, tell your team&apos;s administrator.</translation>
    </message>
    <message id="S_XMPP_SIGN_IN_TOO_COSTLY">
        <source>The server %1 asked for far more sign-in work than a sign-in does, so it was not signed in. Check the network you are on, or tell the service&apos;s administrator.</source>
        <translation>The server %1 asked for far more sign-in work than a sign-in does, so it was not signed in. Check the network you are on, or tell the service&apos;s administrator.</translation>
    </message>
</context>
</TS>
