#ifndef BRIXO_APP_CHANNELS_CHANNEL_MEMBERS_FOR_ADD_CELL_H_
#define BRIXO_APP_CHANNELS_CHANNEL_MEMBERS_FOR_ADD_CELL_H_

#include <memory>

#include "app/kit/Views/BXKTableRowView.h"

namespace Ui {
class channel_member_for_add_cell;
}
class QLabel;

// The member list's first row: an accent-bordered box that opens the
// add-member screen.
class ChannelMembersForAddCell : public BXKTableRowView {
  Q_OBJECT

 public:
  explicit ChannelMembersForAddCell(QWidget* parent = nullptr);
  ~ChannelMembersForAddCell() override;

  QWidget* backView() const;
  QLabel* titleLabel() const;

 private:
  std::unique_ptr<Ui::channel_member_for_add_cell> ui_;
};

#endif  // BRIXO_APP_CHANNELS_CHANNEL_MEMBERS_FOR_ADD_CELL_H_
