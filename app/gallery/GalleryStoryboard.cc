/*
 * Registers the gallery's pages with a storyboard, each under an identifier of its own. Pages that
 * need no argument are registered by type alone; the others come with a function or lambda that
 * builds them, which lets one class serve several scenes in different states. The helpers are
 * grouped by area of the app and depend on nothing but the storyboard passed in, so addScenes may
 * call them in any order. The identifiers end in GalleryViewController, which sets them apart from
 * app scenes such as MainViewController.
 */
#include "app/gallery/GalleryStoryboard.h"

#include <memory>
#include <utility>

#include "app/gallery/CaptureGalleryViewController.h"
#include "app/gallery/ChannelAddMemberGalleryViewController.h"
#include "app/gallery/ChannelMembersGalleryViewController.h"
#include "app/gallery/ChannelSettingGalleryViewController.h"
#include "app/gallery/ChatContentGalleryViewController.h"
#include "app/gallery/ChatGalleryViewController.h"
#include "app/gallery/ChatPickersGalleryViewController.h"
#include "app/gallery/FilesGalleryViewController.h"
#include "app/gallery/JoinChannelGalleryViewController.h"
#include "app/gallery/JoinGroupGalleryViewController.h"
#include "app/gallery/KitControlsGalleryViewController.h"
#include "app/gallery/KitViewsGalleryViewController.h"
#include "app/gallery/MainViewGalleryViewController.h"
#include "app/gallery/OpenDMGalleryViewController.h"
#include "app/gallery/SessionListGalleryViewController.h"
#include "app/gallery/SessionRowsGalleryViewController.h"
#include "app/gallery/UploadFileGallery.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/shell/CheckVersionViewController.h"

namespace {

// Builds the prompt with canned version details, filled in before the caller receives it, so no
// version check has to run first. The return converts the pointer to the base type that the scene
// functions share.
std::unique_ptr<ViewController> newVersionPrompt() {
  auto prompt = std::make_unique<CheckVersionViewController>();
  prompt->versionName = QStringLiteral("2.4.0");
  prompt->versionDesc = QStringLiteral(
      "- Files open in the side panel\n- Faster start with a large cache\n"
      "- Screen capture marks shapes in colour");
  prompt->newVersionPath = QStringLiteral("https://brixo.example/download");
  return prompt;
}

void addKitPages(Storyboard& storyboard) {
  storyboard.addScene<KitViewsGalleryViewController>(
      QStringLiteral("KitViewsGalleryViewController"));
  storyboard.addScene<KitControlsGalleryViewController>(
      QStringLiteral("KitControlsGalleryViewController"));
}

void addShellPages(Storyboard& storyboard) {
  // The function itself is handed over, not a prompt: nothing is built at this point.
  storyboard.addScene(QStringLiteral("NewVersionGalleryViewController"), &newVersionPrompt);
  storyboard.addScene<MainViewGalleryViewController>(
      QStringLiteral("MainViewGalleryViewController"));
  // The same class as the scene above, which falls back on the demo team. The type-only form has
  // no place for a constructor argument, so the other team needs a lambda.
  storyboard.addScene(QStringLiteral("HostileGalleryViewController"), [] {
    return std::make_unique<MainViewGalleryViewController>(GalleryDemoSession::Team::Hostile);
  });
  storyboard.addScene<CaptureGalleryViewController>(QStringLiteral("CaptureGalleryViewController"));
}

void addSessionPages(Storyboard& storyboard) {
  storyboard.addScene<SessionRowsGalleryViewController>(
      QStringLiteral("SessionRowsGalleryViewController"));
  storyboard.addScene<SessionListGalleryViewController>(
      QStringLiteral("SessionListGalleryViewController"));
  storyboard.addScene<OpenDMGalleryViewController>(QStringLiteral("OpenDMGalleryViewController"));
}

// ChatGalleryViewController serves six scenes here and ChatContentGalleryViewController two, told
// apart by their Page value. A further state of the chat screen needs a new Page value and a
// lambda like these. The two upload sheets come from plain functions instead of a page class.
void addChatPages(Storyboard& storyboard) {
  storyboard.addScene<ChatGalleryViewController>(QStringLiteral("ChatGalleryViewController"));
  storyboard.addScene(QStringLiteral("ChatHistoryGalleryViewController"), [] {
    return std::make_unique<ChatGalleryViewController>(ChatGalleryViewController::Page::History);
  });
  storyboard.addScene(QStringLiteral("MentionPopupGalleryViewController"), [] {
    return std::make_unique<ChatGalleryViewController>(
        ChatGalleryViewController::Page::MentionPopup);
  });
  storyboard.addScene(QStringLiteral("QueuedUploadGalleryViewController"), [] {
    return std::make_unique<ChatGalleryViewController>(
        ChatGalleryViewController::Page::QueuedUpload);
  });
  storyboard.addScene(QStringLiteral("LinkQuestionGalleryViewController"), [] {
    return std::make_unique<ChatGalleryViewController>(
        ChatGalleryViewController::Page::LinkQuestion);
  });
  storyboard.addScene(QStringLiteral("LinkQuestionInWindowGalleryViewController"), [] {
    return std::make_unique<ChatGalleryViewController>(
        ChatGalleryViewController::Page::LinkQuestionInWindow);
  });
  storyboard.addScene<ChatContentGalleryViewController>(
      QStringLiteral("ChatContentGalleryViewController"));
  storyboard.addScene(QStringLiteral("ChatPicturesGalleryViewController"), [] {
    return std::make_unique<ChatContentGalleryViewController>(
        ChatContentGalleryViewController::Page::Pictures);
  });
  storyboard.addScene<ChatPickersGalleryViewController>(
      QStringLiteral("ChatPickersGalleryViewController"));
  storyboard.addScene(QStringLiteral("UploadFileImageGalleryViewController"),
                      &UploadFileGallery::imageSheet);
  storyboard.addScene(QStringLiteral("UploadFilePdfGalleryViewController"),
                      &UploadFileGallery::pdfSheet);
}

// Each of these pages has a class of its own that brings its data along, so the type is enough and
// no lambda is needed.
void addChannelPages(Storyboard& storyboard) {
  storyboard.addScene<ChannelMembersGalleryViewController>(
      QStringLiteral("ChannelMembersGalleryViewController"));
  storyboard.addScene<ChannelAddMemberGalleryViewController>(
      QStringLiteral("ChannelAddMemberGalleryViewController"));
  storyboard.addScene<ChannelSettingGalleryViewController>(
      QStringLiteral("ChannelSettingGalleryViewController"));
  storyboard.addScene<JoinChannelGalleryViewController>(
      QStringLiteral("JoinChannelGalleryViewController"));
  storyboard.addScene<JoinGroupGalleryViewController>(
      QStringLiteral("JoinGroupGalleryViewController"));
}

void addFilesPages(Storyboard& storyboard) {
  using Page = FilesGalleryViewController::Page;
  // One row per state of the files page; a new state needs just its Page value and a row here. The
  // identifiers are plain C strings, turned into QString in the loop, because QStringLiteral
  // accepts only a literal written in place.
  const std::pair<const char*, Page> pages[] = {
      {"BoxGalleryViewController", Page::Box},
      {"PictureDetailGalleryViewController", Page::PictureDetail},
      {"FileDetailGalleryViewController", Page::FileDetail},
      {"PlainFileDetailGalleryViewController", Page::PlainFileDetail},
      {"DocumentDetailGalleryViewController", Page::DocumentDetail},
      {"SnippetDetailGalleryViewController", Page::SnippetDetail},
  };
  for (const auto& [identifier, page] : pages) {
    // The init-capture gives each lambda its own copy of the page. A structured binding cannot be
    // captured by plain name before C++20, and a reference would dangle once the loop and its
    // local table are gone.
    storyboard.addScene(QString::fromLatin1(identifier), [page = page] {
      return std::make_unique<FilesGalleryViewController>(page);
    });
  }
}

}  // namespace

// The single entry point. The storyboard is borrowed for the length of the call, and the lambdas
// registered through it keep no reference to it.
void GalleryStoryboard::addScenes(Storyboard& storyboard) {
  addKitPages(storyboard);
  addShellPages(storyboard);
  addSessionPages(storyboard);
  addChatPages(storyboard);
  addChannelPages(storyboard);
  addFilesPages(storyboard);
}
