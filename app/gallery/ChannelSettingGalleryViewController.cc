/*
 * Gives the demo channel's id to the sheet the base class holds, and does nothing when content()
 * is of another type.
 */
#include "app/gallery/ChannelSettingGalleryViewController.h"

#include "app/channels/ChannelSettingViewController.h"

ChannelSettingGalleryViewController::ChannelSettingGalleryViewController()
    : GalleryDemoViewController(QStringLiteral("ChannelSettingViewController"), QSize(400, 200)) {
  if (auto* const sheet = qobject_cast<ChannelSettingViewController*>(content())) {
    sheet->setChannelID(QString::fromLatin1(GalleryDemoSession::kChannelID));
  }
}
