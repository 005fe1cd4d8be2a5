/*
 * Fills a storyboard with the scenes it can create and the segues that lead to them. Each scene
 * ties an identifier to a controller class, and each segue ties an identifier to a destination
 * scene and a way of presenting it. The links are plain strings, so the compiler cannot catch a
 * mismatch between a segue, its scene and the controller that performs it. Scenes are added first,
 * then the segues that name them.
 */
#include "app/shell/MainStoryboard.h"

#include "app/channels/ChannelAddMemberViewController.h"
#include "app/channels/ChannelMembersViewController.h"
#include "app/channels/ChannelSettingViewController.h"
#include "app/channels/JoinChannelViewController.h"
#include "app/channels/JoinGroupViewController.h"
#include "app/channels/NewChannelViewController.h"
#include "app/channels/NewGroupViewController.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/EmojiViewController.h"
#include "app/files/BoxViewController.h"
#include "app/files/FileDetailViewController.h"
#include "app/files/UploadFileViewController.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/sessions/OpenDMViewController.h"
#include "app/sessions/SessionViewController.h"
#include "app/shell/CheckVersionViewController.h"
#include "app/shell/InitPasswordViewController.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/SubdomainViewController.h"
#include "app/shell/TabBarController.h"

void MainStoryboard::addScenes(Storyboard& storyboard) {
  // The identifier repeats the class name; segue destinations and calls to instantiate use this
  // string, so a renamed scene must be changed in all these places.
  storyboard.addScene<SubdomainViewController>(QStringLiteral("SubdomainViewController"));
  storyboard.addScene<MainViewController>(QStringLiteral("MainViewController"));
  storyboard.addScene<LoginViewController>(QStringLiteral("LoginViewController"));
  storyboard.addScene<InitPasswordViewController>(QStringLiteral("InitPasswordViewController"));
  storyboard.addScene<CheckVersionViewController>(QStringLiteral("CheckVersionViewController"));
  // No segue below leads to the session list, the tab bar or the chat: MainViewController
  // instantiates them by identifier and places their views in its own panes.
  storyboard.addScene<SessionViewController>(QStringLiteral("SessionViewController"));
  storyboard.addScene<TabBarController>(QStringLiteral("TabBarController"));
  storyboard.addScene<ChatViewController>(QStringLiteral("ChatViewController"));
  storyboard.addScene<OpenDMViewController>(QStringLiteral("OpenDMViewController"));
  storyboard.addScene<JoinChannelViewController>(QStringLiteral("JoinChannelViewController"));
  storyboard.addScene<JoinGroupViewController>(QStringLiteral("JoinGroupViewController"));
  // The box, file detail and channel members scenes are not the destination of any segue below
  // either, so they too have to be created by identifier.
  storyboard.addScene<BoxViewController>(QStringLiteral("BoxViewController"));
  storyboard.addScene<FileDetailViewController>(QStringLiteral("FileDetailViewController"));
  storyboard.addScene<ChannelMembersViewController>(QStringLiteral("ChannelMembersViewController"));
  storyboard.addScene<ChannelAddMemberViewController>(
      QStringLiteral("ChannelAddMemberViewController"));
  storyboard.addScene<EmojiViewController>(QStringLiteral("EmojiViewController"));
  storyboard.addScene<UploadFileViewController>(QStringLiteral("UploadFileViewController"));
  storyboard.addScene<NewChannelViewController>(QStringLiteral("NewChannelViewController"));
  storyboard.addScene<NewGroupViewController>(QStringLiteral("NewGroupViewController"));
  storyboard.addScene<ChannelSettingViewController>(QStringLiteral("ChannelSettingViewController"));
  using Presentation = Storyboard::Presentation;
  // addSegue gets no source scene: the part before the 2 is only a naming habit, and nothing in
  // this call ties the segue to that screen.
  storyboard.addSegue(QStringLiteral("subdomain2login"), QStringLiteral("LoginViewController"),
                      Presentation::Window);
  storyboard.addSegue(QStringLiteral("subdomain2checkversion"),
                      QStringLiteral("CheckVersionViewController"), Presentation::Window);
  // Must equal kLoginToSessionSegueID in LoginViewController, which performs the segue by that
  // constant and compares against it in prepareForSegue before closing its window. The same holds
  // for login2initPassword and its constant.
  storyboard.addSegue(QStringLiteral("login2main"), QStringLiteral("MainViewController"),
                      Presentation::Window);
  storyboard.addSegue(QStringLiteral("login2initPassword"),
                      QStringLiteral("InitPasswordViewController"), Presentation::Window);
  // The second way into the main window, for accounts that have just set a first password; it must
  // match kInitPasswordToSessionSegueID.
  storyboard.addSegue(QStringLiteral("initPassword2main"), QStringLiteral("MainViewController"),
                      Presentation::Window);
  storyboard.addSegue(QStringLiteral("session2opendm"), QStringLiteral("OpenDMViewController"),
                      Presentation::Window);
  storyboard.addSegue(QStringLiteral("session2joinchannel"),
                      QStringLiteral("JoinChannelViewController"), Presentation::Window);
  storyboard.addSegue(QStringLiteral("session2joingroup"),
                      QStringLiteral("JoinGroupViewController"), Presentation::Window);
  // Identifiers are matched as strings, so the code that performs this segue has to repeat exactly
  // this spelling.
  storyboard.addSegue(QStringLiteral("memners2addmemer"),
                      QStringLiteral("ChannelAddMemberViewController"), Presentation::Sheet);
  storyboard.addSegue(QStringLiteral("chat2uploadfile"), QStringLiteral("UploadFileViewController"),
                      Presentation::Sheet);
  // The one segue here shown as a popover; the others open a window or a sheet.
  storyboard.addSegue(QStringLiteral("chat2emoji"), QStringLiteral("EmojiViewController"),
                      Presentation::Popover);
  storyboard.addSegue(QStringLiteral("joinchannel2newchannel"),
                      QStringLiteral("NewChannelViewController"), Presentation::Sheet);
  storyboard.addSegue(QStringLiteral("joingroup2newgroup"),
                      QStringLiteral("NewGroupViewController"), Presentation::Sheet);
  storyboard.addSegue(QStringLiteral("chat2channelsetting"),
                      QStringLiteral("ChannelSettingViewController"), Presentation::Sheet);
}
