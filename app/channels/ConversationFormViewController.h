#ifndef BRIXO_APP_CHANNELS_CONVERSATION_FORM_VIEW_CONTROLLER_H_
#define BRIXO_APP_CHANNELS_CONVERSATION_FORM_VIEW_CONTROLLER_H_

#include <QString>
#include <memory>

#include "app/kit/ViewController/ViewController.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class ConversationFormViewController;
}

// A form that creates a conversation on the server from a name and an
// optional purpose. The channel and group forms differ only in their Kind.
class ConversationFormViewController : public ViewController {
  Q_OBJECT

 public:
  struct Kind {
    const char* titleKey;
    const char* descriptionKey;
    bool isPublic;
    // Posted with the new conversation's id once it exists.
    const QString& (*createNotification)();
    // Followed by the error's description in the log.
    const char* failureLog;
  };

  explicit ConversationFormViewController(const Kind& kind);
  ~ConversationFormViewController() override;

  void viewWillAppear() override;

  // The fields are read as typed; an empty name sends nothing.
  void createButtonDidClick();
  void cancelButtonDidClick();

  QLineEdit* nameTextField() const;
  QLineEdit* purposeTextField() const;
  QLabel* descLabel() const;
  QPushButton* cancelButton() const;
  QPushButton* createButton() const;

 protected:
  void setupUi(QWidget* root) override;

 private:
  const Kind kind_;
  std::unique_ptr<Ui::ConversationFormViewController> ui_;
};

#endif  // BRIXO_APP_CHANNELS_CONVERSATION_FORM_VIEW_CONTROLLER_H_
