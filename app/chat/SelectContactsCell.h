#ifndef BRIXO_APP_CHAT_SELECT_CONTACTS_CELL_H_
#define BRIXO_APP_CHAT_SELECT_CONTACTS_CELL_H_

#include <QLabel>
#include <memory>

#include "app/kit/Views/BXKTableRowView.h"

namespace Ui {
class select_contacts_cell;
}

// One member row of the mention picker: avatar and display name; the user
// name is kept but not shown.
class SelectContactsCell : public BXKTableRowView {
  Q_OBJECT

 public:
  explicit SelectContactsCell(QWidget* parent = nullptr);
  ~SelectContactsCell() override;

  QLabel* avatarImageView() const;
  QLabel* nameLabel() const;
  QLabel* usernameLabel() const;

  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<Ui::select_contacts_cell> ui_;
  bool highlighted_ = false;
};

#endif  // BRIXO_APP_CHAT_SELECT_CONTACTS_CELL_H_
