/*
 * Starts a demo session, then creates the add-member screen from the storyboard and embeds its
 * view in a layout without margins that fills the page.
 */
#include "app/gallery/ChannelAddMemberGalleryViewController.h"

#include <QVBoxLayout>
#include <QWidget>

#include "app/channels/ChannelAddMemberViewController.h"
#include "app/gallery/GalleryDemoSession.h"
#include "app/kit/ViewController/Storyboard.h"

ChannelAddMemberGalleryViewController::ChannelAddMemberGalleryViewController() = default;

ChannelAddMemberGalleryViewController::~ChannelAddMemberGalleryViewController() = default;

void ChannelAddMemberGalleryViewController::setupUi(QWidget* root) {
  auto layout = std::make_unique<QVBoxLayout>(root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout.release();  // the root owns it
}

void ChannelAddMemberGalleryViewController::viewDidLoad() {
  session_ = std::make_unique<GalleryDemoSession>();
  screen_ = Storyboard::main().instantiate(QStringLiteral("ChannelAddMemberViewController"));
  auto* const addMember = qobject_cast<ChannelAddMemberViewController*>(screen_.get());
  // Also taken when instantiate gave nothing, as qobject_cast passes null through; the page then
  // stays empty.
  if (!addMember) return;
  // Set before view() is first called here, so the id is already there if that call loads the
  // screen.
  addMember->channelID = QString::fromLatin1(GalleryDemoSession::kChannelID);
  view()->resize(addMember->view()->size());
  view()->layout()->addWidget(addMember->view());
}
