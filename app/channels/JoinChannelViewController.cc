/*
 * Sets up the shared join list for public channels the user has not joined. It supplies the
 * filter, the name match, the row maker and the join call as function pointers, and the base class
 * runs them. Nothing here keeps state.
 */
#include "app/channels/JoinChannelViewController.h"

#include "app/channels/JoinChannelCellView.h"
#include "app/kit/Constants.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"

namespace {

bool isPublicNotJoined(const BXCChannel& channel) {
  return channel.isPublicChannel() && !channel.isJoined();
}

// Decomposed, with the accents and other non-spacing marks dropped.
QString withoutMarks(const QString& text) {
  const QString decomposed = text.normalized(QString::NormalizationForm_D);
  QString kept;
  kept.reserve(decomposed.size());
  // Walks whole code points, so a mark stored as two UTF-16 surrogates is still recognised.
  for (const char32_t character : decomposed.toUcs4()) {
    if (QChar::category(character) != QChar::Mark_NonSpacing)
      kept.append(QChar::fromUcs4(character));
  }
  return kept;
}

// "cafe" finds "café" but not "Cafe".
bool containsIgnoringMarks(const QString& name, const QString& searchText) {
  // Both sides lose their marks, so a search for "café" also finds "cafe".
  return withoutMarks(name).contains(withoutMarks(searchText), Qt::CaseSensitive);
}

std::unique_ptr<JoinCellView> makeChannelRowView() {
  return std::make_unique<JoinChannelCellView>();
}

}  // namespace

// The row click notification must be the one JoinChannelCellView posts, or a press on Join would
// reach no observer in the list.
JoinChannelViewController::JoinChannelViewController()
    : JoinListViewController(Kind{
          .titleKey = "S_SESSION_JOIN_CHANNEL_TITLE",
          .searchPlaceholderKey = "S_SESSION_SEARCH_PLACEHOLDER",
          .newButtonKey = "S_SESSION_CHANNEL_CREAT",
          .newSegue = "joinchannel2newchannel",
          .isCandidate = &isPublicNotJoined,
          .nameMatches = &containsIgnoringMarks,
          .refillsOnAppearance = true,
          .makeRowView = &makeChannelRowView,
          .rowClickNotification = &sessionJoinChannelButtonDidClickNotification,
          .join = &BXCChannelManager::joinChannelWithID,
          .joinNotification = &channelDidJoinNotification,
          .joinFailureLog = "Join channel failed with error ",
          .createNotification = &channelDidCreateNotification,
      }) {}
