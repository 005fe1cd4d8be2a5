#include "app/sessions/SessionRowViewFactory.h"

#include <functional>
#include <map>

#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/LabelTruncation.h"
#include "app/sessions/SessionChannelCellView.h"
#include "app/sessions/SessionGroupCellView.h"
#include "app/sessions/SessionHeaderCellView.h"
#include "app/sessions/SessionIMCellView.h"
#include "app/sessions/SessionSearchCellView.h"
#include "ui_SessionChannelCellView.h"
#include "ui_SessionGroupCellView.h"
#include "ui_SessionHeaderCellView.h"
#include "ui_SessionIMCellView.h"
#include "ui_SessionSearchCellView.h"

namespace {

using Maker = std::function<std::unique_ptr<BXKTableRowView>()>;

template <typename Row, typename Form, typename Connect>
Maker maker(Connect connect) {
  return [connect] {
    auto row = std::make_unique<Row>();
    Form form;
    form.setupUi(row.get());
    connect(*row, form);
    // No badge until the list gives a count.
    if (auto* const cell = dynamic_cast<SessionCellProtocol*>(row.get())) cell->setNumUnread(0);
    return std::unique_ptr<BXKTableRowView>(std::move(row));
  };
}

const std::map<QString, Maker>& makers() {
  static const std::map<QString, Maker> all = {
      {QStringLiteral("session_channel_cell"),
       maker<SessionChannelCellView, Ui::session_channel_cell>([](auto& row, auto& form) {
         row.setSessionNameLabel(form.sessionNameLabel);
         LabelTruncation::install(*form.sessionNameLabel);
         row.badge().setLabel(form.numUnreadLabel);
         row.badge().setBackground(form.numUnreadBackgroundView);
       })},
      {QStringLiteral("session_group_cell"),
       maker<SessionGroupCellView, Ui::session_group_cell>([](auto& row, auto& form) {
         row.setNameLabel(form.nameLabel);
         LabelTruncation::install(*form.nameLabel);
         row.badge().setLabel(form.numUnreadLabel);
         row.badge().setBackground(form.numUnreadBackgroundView);
       })},
      {QStringLiteral("session_im_cell"),
       maker<SessionIMCellView, Ui::session_im_cell>([](auto& row, auto& form) {
         row.setNameLabel(form.nameLabel);
         LabelTruncation::install(*form.nameLabel);
         row.setAvatarImageView(form.avatarImageView);
         row.setUserStatusView(form.userStatusView);
         row.badge().setLabel(form.numUnreadLabel);
         row.badge().setBackground(form.numUnreadBackgroundView);
       })},
      {QStringLiteral("session_header_cell"),
       maker<SessionHeaderCellView, Ui::session_header_cell>([](auto& row, auto& form) {
         row.setTitleLabel(form.titleLabel);
         row.setSplitLineView(form.splitLineView);
       })},
      {QStringLiteral("SessionSearchView"),
       maker<SessionSearchCellView, Ui::SessionSearchView>(
           [](auto& row, auto& form) { row.setSearchField(form.searchField); })},
  };
  return all;
}

}  // namespace

const QStringList& SessionRowViewFactory::identifiers() {
  static const QStringList all = [] {
    QStringList ids;
    for (const auto& [identifier, make] : makers()) ids.append(identifier);
    return ids;
  }();
  return all;
}

std::unique_ptr<BXKTableRowView> SessionRowViewFactory::rowViewWithIdentifier(
    const QString& identifier) {
  const auto found = makers().find(identifier);
  if (found == makers().end()) return nullptr;
  std::unique_ptr<BXKTableRowView> row = found->second();
  row->setReuseIdentifier(identifier);
  return row;
}

std::unique_ptr<BXKTableRowView> SessionRowViewFactory::rowView(BXKTableView& table,
                                                                const QString& identifier) {
  if (std::unique_ptr<BXKTableRowView> kept = table.dequeueReusableRow(identifier)) return kept;
  return rowViewWithIdentifier(identifier);
}
