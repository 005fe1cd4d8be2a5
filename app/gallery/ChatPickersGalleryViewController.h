#ifndef BRIXO_APP_GALLERY_CHAT_PICKERS_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_CHAT_PICKERS_GALLERY_VIEW_CONTROLLER_H_

#include <QString>
#include <memory>
#include <vector>

#include "app/kit/ViewController/ViewController.h"
#include "app/kit/Views/BXKTableViewDataSource.h"

namespace Ui {
class ChatPickersGalleryViewController;
}

class EmojiViewController;

// A gallery page of the chat input's pickers: mention rows over the input,
// the first one highlighted, and the emoji picker on People.
class ChatPickersGalleryViewController : public ViewController, public BXKTableViewDataSource {
  Q_OBJECT

 public:
  ChatPickersGalleryViewController();
  ~ChatPickersGalleryViewController() override;

  void viewDidLoad() override;

  int numberOfRows(BXKTableView& tableView) override;
  std::unique_ptr<BXKTableRowView> rowView(BXKTableView& tableView, int row) override;
  int heightOfRow(BXKTableView& tableView, int row) override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  struct Member {
    QString displayName;
    uint32_t avatarColour;
  };

  std::unique_ptr<Ui::ChatPickersGalleryViewController> ui_;
  std::unique_ptr<EmojiViewController> emojiPicker_;
  std::vector<Member> members_;
};

#endif  // BRIXO_APP_GALLERY_CHAT_PICKERS_GALLERY_VIEW_CONTROLLER_H_
