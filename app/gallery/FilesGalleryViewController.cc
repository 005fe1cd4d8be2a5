/*
 * Builds one of the files screens from entities made in memory. setupUi picks the box or a detail
 * by page_; either way a helper makes the entities, hands them to the real screen controller,
 * hangs its view under the root and keeps it in shown_, which setupUi then stretches over the
 * page. The session is made in the constructor, before any screen, and is dropped after the
 * screen.
 */
#include "app/gallery/FilesGalleryViewController.h"

#include <QWidget>
#include <string>

#include "app/chat/BXKImageView.h"
#include "app/files/BoxViewController.h"
#include "app/files/FileDetailCellView.h"
#include "app/files/FileDetailViewController.h"
#include "app/gallery/GalleryDemoSession.h"
#include "app/gallery/GalleryPictures.h"
#include "cocoa/BXCComment.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCEntityGalance.h"

namespace {

constexpr int kFileListWidth = 300;
constexpr int kFileListHeight = 640;
// One fixed time for every file made here; the comments in showDetail are dated 60 and 120 after
// it, so they come later than the file and in order.
constexpr double kCreatedAt = 1796000000;

// Common start of all the made-up files, each with "u1" as its user; the helpers below add what
// only their own type has.
std::shared_ptr<BXCEntity> file(const std::string& id, const std::string& name, BXCEntityType type,
                                const std::string& ext, uint64_t size) {
  auto entity = BXCEntity::createWithEntityID(id, name, kCreatedAt, "u1", type);
  entity->setExt(ext);
  entity->setSize(size);
  return entity;
}

std::shared_ptr<BXCEntity> pictureFile() {
  auto picture = file("p1", "harbour at dusk.png", BXCEntityTypePicture, "png", 482133);
  // The same 560 by 300 as the sky that showDetail draws for the header, so the two have to change
  // together.
  picture->setThumbWidth(560);
  picture->setThumbHeight(300);
  return picture;
}

std::shared_ptr<BXCEntity> documentFile() {
  auto document = file("d1", "Release checklist", BXCEntityTypeDocument, "", 1200);
  document->setContent(
      "<b>Before the release</b>\n1. Freeze the branch\n2. Run the full test suite\n"
      "3. Write the <i>notes</i> for the team\n\nAsk in #ops when something is unclear.");
  return document;
}

std::shared_ptr<BXCEntity> snippetFile() {
  auto snippet = file("s1", "retry.erl", BXCEntityTypeSnippet, "erl", 1024);
  snippet->setSnippetType("Erlang");
  snippet->setContent(
      "% Retries a call a few times.\nretry(F, 0) -> F();\nretry(F, N) when N > 0 ->\n"
      "    try F()\n    catch _:_ -> retry(F, N - 1)\n    end.");
  return snippet;
}

}  // namespace

FilesGalleryViewController::FilesGalleryViewController(Page page)
    : page_(page), session_(std::make_unique<GalleryDemoSession>()) {}

FilesGalleryViewController::~FilesGalleryViewController() {
  // The reverse of the declaration order would give the same sequence; spelled out, it holds even
  // if the members are reordered.
  shown_.reset();
  session_.reset();
}

void FilesGalleryViewController::setupUi(QWidget* root) {
  root->resize(kFileListWidth, kFileListHeight);
  if (page_ == Page::Box) {
    showBox(*root);
  } else {
    showDetail(*root);
  }
  // Relies on both helpers having set shown_; a new branch that does not would dereference null
  // here.
  shown_->view()->setGeometry(root->rect());
}

void FilesGalleryViewController::showBox(QWidget& root) {
  auto box = std::make_unique<BoxViewController>();
  // The channel is set before view() is first called, so the screen knows it by the time its view
  // is asked for.
  box->channelType = BXCChannelTypeChannel;
  box->channelID = QStringLiteral("c1");
  box->view()->setParent(&root);
  auto page = BXCEntityGalance::create();
  page->setEntities(BXCEntityGalance::Entities{
      pictureFile(), file("f1", "Quarterly report 2026.pdf", BXCEntityTypeFile, "pdf", 2300000),
      documentFile(), snippetFile(),
      file("f2", "A long file name that wraps onto a second line of the row.txt", BXCEntityTypeFile,
           "txt", 512)});
  // Feeds the page to the box through its own loaded callback, so the rows do not depend on an
  // answer from a server.
  box->didLoadEntities(*page, BXCEntityTypeAll, 1);
  shown_ = std::move(box);
}

void FilesGalleryViewController::showDetail(QWidget& root) {
  std::shared_ptr<BXCEntity> entity;
  switch (page_) {
    case Page::PictureDetail:
      entity = pictureFile();
      break;
    case Page::FileDetail:
      entity = file("f1", "Quarterly report 2026.pdf", BXCEntityTypeFile, "pdf", 2300000);
      break;
    case Page::PlainFileDetail:
      // The size is 70 * 1024 * 1024, a round number for a screen that counts in 1024s.
      entity = file("f3", "site-backup-2026-12.tar.gz", BXCEntityTypeFile, "gz", 73400320);
      break;
    case Page::DocumentDetail:
      entity = documentFile();
      break;
    // Stands for SnippetDetail; Box does not get here, because setupUi sends it to showBox. A new
    // detail page needs its own case or it shows the snippet.
    default:
      entity = snippetFile();
  }
  // Comments go on the entity before setEntity hands it to the screen. Their authors, "u2" and
  // "u3", are users of the demo session.
  entity->setComments({BXCComment::createWithContent("Looks good to me.", "u2", kCreatedAt + 60),
                       BXCComment::createWithContent(
                           "Can we keep the old one too? It has the notes from last week.", "u3",
                           kCreatedAt + 120)});
  auto detail = std::make_unique<FileDetailViewController>();
  detail->setEntity(entity);
  detail->view()->setParent(&root);
  // The header itself decides whether there is a picture to fill: null means it has no preview,
  // and the drawn sky is skipped.
  if (BXKImageView* const picture = detail->headerCell().preImageView())
    picture->setImage(GalleryPictures::sky(560, 300));
  shown_ = std::move(detail);
}
