#include "app/shell/MainStoryboard.h"

#include <memory>
#include <utility>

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
#include "app/shell/CaptureGalleryViewController.h"
#include "app/shell/ChannelAddMemberGalleryViewController.h"
#include "app/shell/ChannelMembersGalleryViewController.h"
#include "app/shell/ChannelSettingGalleryViewController.h"
#include "app/shell/ChatContentGalleryViewController.h"
#include "app/shell/ChatGalleryViewController.h"
#include "app/shell/ChatPickersGalleryViewController.h"
#include "app/shell/CheckVersionViewController.h"
#include "app/shell/FilesGalleryViewController.h"
#include "app/shell/InitPasswordViewController.h"
#include "app/shell/JoinChannelGalleryViewController.h"
#include "app/shell/JoinGroupGalleryViewController.h"
#include "app/shell/KitControlsGalleryViewController.h"
#include "app/shell/KitViewsGalleryViewController.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/MainViewGalleryViewController.h"
#include "app/shell/OpenDMGalleryViewController.h"
#include "app/shell/SessionListGalleryViewController.h"
#include "app/shell/SessionRowsGalleryViewController.h"
#include "app/shell/SubdomainViewController.h"
#include "app/shell/TabBarController.h"
#include "app/shell/UploadFileGallery.h"

namespace {

std::unique_ptr<ViewController> newVersionPrompt() {
  auto prompt = std::make_unique<CheckVersionViewController>();
  prompt->versionName = QStringLiteral("2.4.0");
  prompt->versionDesc = QStringLiteral(
      "- Files open in the side panel\n- Faster start with a large cache\n"
      "- Screen capture marks shapes in colour");
  prompt->newVersionPath = QStringLiteral("https://brixo.example/download");
  return prompt;
}

void addGalleryPages(Storyboard& storyboard) {
  storyboard.addScene(QStringLiteral("NewVersionGalleryViewController"), &newVersionPrompt);
  storyboard.addScene(QStringLiteral("ChatHistoryGalleryViewController"), [] {
    return std::make_unique<ChatGalleryViewController>(ChatGalleryViewController::Page::History);
  });
  storyboard.addScene(QStringLiteral("MentionPopupGalleryViewController"), [] {
    return std::make_unique<ChatGalleryViewController>(
        ChatGalleryViewController::Page::MentionPopup);
  });
  storyboard.addScene(QStringLiteral("HostileGalleryViewController"), [] {
    return std::make_unique<MainViewGalleryViewController>(GalleryDemoSession::Team::Hostile);
  });
  storyboard.addScene<ChannelSettingGalleryViewController>(
      QStringLiteral("ChannelSettingGalleryViewController"));
}

}  // namespace

void MainStoryboard::addScenes(Storyboard& storyboard) {
  addGalleryPages(storyboard);
  storyboard.addScene<SubdomainViewController>(QStringLiteral("SubdomainViewController"));
  storyboard.addScene<KitViewsGalleryViewController>(
      QStringLiteral("KitViewsGalleryViewController"));
  storyboard.addScene<KitControlsGalleryViewController>(
      QStringLiteral("KitControlsGalleryViewController"));
  storyboard.addScene<MainViewController>(QStringLiteral("MainViewController"));
  storyboard.addScene<SessionRowsGalleryViewController>(
      QStringLiteral("SessionRowsGalleryViewController"));
  storyboard.addScene<CaptureGalleryViewController>(QStringLiteral("CaptureGalleryViewController"));
  storyboard.addScene<LoginViewController>(QStringLiteral("LoginViewController"));
  storyboard.addScene<InitPasswordViewController>(QStringLiteral("InitPasswordViewController"));
  storyboard.addScene<CheckVersionViewController>(QStringLiteral("CheckVersionViewController"));
  storyboard.addScene<SessionListGalleryViewController>(
      QStringLiteral("SessionListGalleryViewController"));
  storyboard.addScene<MainViewGalleryViewController>(
      QStringLiteral("MainViewGalleryViewController"));
  storyboard.addScene<OpenDMGalleryViewController>(QStringLiteral("OpenDMGalleryViewController"));
  storyboard.addScene<SessionViewController>(QStringLiteral("SessionViewController"));
  storyboard.addScene<TabBarController>(QStringLiteral("TabBarController"));
  storyboard.addScene<ChatViewController>(QStringLiteral("ChatViewController"));
  storyboard.addScene<ChatGalleryViewController>(QStringLiteral("ChatGalleryViewController"));
  storyboard.addScene<ChatContentGalleryViewController>(
      QStringLiteral("ChatContentGalleryViewController"));
  storyboard.addScene(QStringLiteral("ChatPicturesGalleryViewController"), [] {
    return std::make_unique<ChatContentGalleryViewController>(
        ChatContentGalleryViewController::Page::Pictures);
  });
  storyboard.addScene<OpenDMViewController>(QStringLiteral("OpenDMViewController"));
  storyboard.addScene<JoinChannelViewController>(QStringLiteral("JoinChannelViewController"));
  storyboard.addScene<JoinGroupViewController>(QStringLiteral("JoinGroupViewController"));
  storyboard.addScene<BoxViewController>(QStringLiteral("BoxViewController"));
  storyboard.addScene<FileDetailViewController>(QStringLiteral("FileDetailViewController"));
  using GalleryPage = FilesGalleryViewController::Page;
  const std::pair<const char*, GalleryPage> filesGallery[] = {
      {"BoxGalleryViewController", GalleryPage::Box},
      {"PictureDetailGalleryViewController", GalleryPage::PictureDetail},
      {"FileDetailGalleryViewController", GalleryPage::FileDetail},
      {"PlainFileDetailGalleryViewController", GalleryPage::PlainFileDetail},
      {"DocumentDetailGalleryViewController", GalleryPage::DocumentDetail},
      {"SnippetDetailGalleryViewController", GalleryPage::SnippetDetail},
  };
  for (const auto& [identifier, page] : filesGallery) {
    storyboard.addScene(QString::fromLatin1(identifier), [page = page] {
      return std::make_unique<FilesGalleryViewController>(page);
    });
  }
  storyboard.addScene<ChannelMembersViewController>(QStringLiteral("ChannelMembersViewController"));
  storyboard.addScene<ChannelAddMemberViewController>(
      QStringLiteral("ChannelAddMemberViewController"));
  storyboard.addScene<ChannelMembersGalleryViewController>(
      QStringLiteral("ChannelMembersGalleryViewController"));
  storyboard.addScene<ChannelAddMemberGalleryViewController>(
      QStringLiteral("ChannelAddMemberGalleryViewController"));
  storyboard.addScene<EmojiViewController>(QStringLiteral("EmojiViewController"));
  storyboard.addScene<UploadFileViewController>(QStringLiteral("UploadFileViewController"));
  storyboard.addScene<ChatPickersGalleryViewController>(
      QStringLiteral("ChatPickersGalleryViewController"));
  storyboard.addScene(QStringLiteral("UploadFileImageGalleryViewController"),
                      &UploadFileGallery::imageSheet);
  storyboard.addScene(QStringLiteral("UploadFilePdfGalleryViewController"),
                      &UploadFileGallery::pdfSheet);
  storyboard.addScene<NewChannelViewController>(QStringLiteral("NewChannelViewController"));
  storyboard.addScene<NewGroupViewController>(QStringLiteral("NewGroupViewController"));
  storyboard.addScene<ChannelSettingViewController>(QStringLiteral("ChannelSettingViewController"));
  storyboard.addScene<JoinChannelGalleryViewController>(
      QStringLiteral("JoinChannelGalleryViewController"));
  storyboard.addScene<JoinGroupGalleryViewController>(
      QStringLiteral("JoinGroupGalleryViewController"));
  using Presentation = Storyboard::Presentation;
  storyboard.addSegue(QStringLiteral("subdomain2login"), QStringLiteral("LoginViewController"),
                      Presentation::Window);
  storyboard.addSegue(QStringLiteral("subdomain2checkversion"),
                      QStringLiteral("CheckVersionViewController"), Presentation::Window);
  storyboard.addSegue(QStringLiteral("login2main"), QStringLiteral("MainViewController"),
                      Presentation::Window);
  storyboard.addSegue(QStringLiteral("login2initPassword"),
                      QStringLiteral("InitPasswordViewController"), Presentation::Window);
  storyboard.addSegue(QStringLiteral("initPassword2main"), QStringLiteral("MainViewController"),
                      Presentation::Window);
  storyboard.addSegue(QStringLiteral("session2opendm"), QStringLiteral("OpenDMViewController"),
                      Presentation::Window);
  storyboard.addSegue(QStringLiteral("session2joinchannel"),
                      QStringLiteral("JoinChannelViewController"), Presentation::Window);
  storyboard.addSegue(QStringLiteral("session2joingroup"),
                      QStringLiteral("JoinGroupViewController"), Presentation::Window);
  storyboard.addSegue(QStringLiteral("memners2addmemer"),
                      QStringLiteral("ChannelAddMemberViewController"), Presentation::Sheet);
  storyboard.addSegue(QStringLiteral("chat2uploadfile"), QStringLiteral("UploadFileViewController"),
                      Presentation::Sheet);
  storyboard.addSegue(QStringLiteral("chat2emoji"), QStringLiteral("EmojiViewController"),
                      Presentation::Popover);
  storyboard.addSegue(QStringLiteral("joinchannel2newchannel"),
                      QStringLiteral("NewChannelViewController"), Presentation::Sheet);
  storyboard.addSegue(QStringLiteral("joingroup2newgroup"),
                      QStringLiteral("NewGroupViewController"), Presentation::Sheet);
  storyboard.addSegue(QStringLiteral("chat2channelsetting"),
                      QStringLiteral("ChannelSettingViewController"), Presentation::Sheet);
}
