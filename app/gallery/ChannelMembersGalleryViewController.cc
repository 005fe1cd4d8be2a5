/*
 * Shows a demo group's member list inside a navigation controller, sized to a fixed page. The
 * session is made first, then the list gets its channel id and size, and the panel takes it over
 * and is placed by hand. Last, a synthetic enter event puts one row into its hovered state.
 */
#include "app/gallery/ChannelMembersGalleryViewController.h"

#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

#include "app/channels/ChannelMembersViewController.h"
#include "app/gallery/GalleryDemoSession.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/Views/BXKTableView.h"

namespace {

constexpr int kPanelWidth = 330;
constexpr int kPanelHeight = 420;
// The add row, the signed-in user, then Ann.
constexpr int kHoveredRow = 2;

}  // namespace

ChannelMembersGalleryViewController::ChannelMembersGalleryViewController() = default;

ChannelMembersGalleryViewController::~ChannelMembersGalleryViewController() = default;

void ChannelMembersGalleryViewController::setupUi(QWidget* root) {
  root->setFixedSize(kPanelWidth, kPanelHeight);
}

void ChannelMembersGalleryViewController::viewDidLoad() {
  session_ = std::make_unique<GalleryDemoSession>();
  std::unique_ptr<ViewController> members =
      Storyboard::main().instantiate(QStringLiteral("ChannelMembersViewController"));
  auto* const list = qobject_cast<ChannelMembersViewController*>(members.get());
  // Leaves panel_ null and the page empty; `members` frees whatever was created.
  if (!list) return;
  list->channelID = QString::fromLatin1(GalleryDemoSession::kGroupID);
  list->view()->resize(view()->size());
  // The panel adopts the list.
  panel_ = std::make_unique<BXKNavigationController>(members.release());
  panel_->view()->setParent(view());
  panel_->view()->setGeometry(view()->rect());
  hoverSecondMember();
}

// What the window system sends as the pointer comes over the row.
void ChannelMembersGalleryViewController::hoverSecondMember() {
  // findChild searches all levels below the page, so the panel's view must already have been
  // parented to it.
  auto* const table = view()->findChild<BXKTableView*>();
  if (!table) return;
  table->resize(view()->width(), table->height());
  BXKTableRowView* const row = table->rowViewAtRow(kHoveredRow, true);
  if (!row) return;
  const QPointF at(10, 10);
  // The same point serves as local, scene and global position, so the global one is not the row's
  // real place on screen.
  QEnterEvent event(at, at, at);
  QApplication::sendEvent(row, &event);
}
