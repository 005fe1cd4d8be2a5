#ifndef BRIXO_APP_CHAT_EMOJI_PAGE_VIEW_H_
#define BRIXO_APP_CHAT_EMOJI_PAGE_VIEW_H_

#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <QStringList>
#include <vector>

#include "app/chat/EmojiPageViewDelegate.h"
#include "app/kit/Views/BXKView.h"
#include "app/kit/WeakDelegate.h"

// A grid of emoji buttons. Buttons are made when a category first needs
// them and then only hidden or retitled; each keeps the place it was made at.
// The arrows move the keyboard through the grid; Return, Enter and Space pick.
class EmojiPageView : public BXKView {
  Q_OBJECT

 public:
  static constexpr int BUTTON_FONT_SIZE = 25;

  explicit EmojiPageView(QWidget* parent = nullptr);

  // Heard only while `owner` lives.
  template <typename Owner>
  void setDelegate(Owner* owner) {
    delegate_.set(owner);
  }

  // Takes the page's frame and grid, then shows `texts`.
  void setButtonTexts(const QStringList& texts, const QRect& frame, const QSize& buttonSize,
                      int columns, int rows);
  // Shows the first texts.size() buttons with those titles, hides the rest.
  void setButtonTexts(const QStringList& texts);

  // Every button made so far, by index.
  const std::vector<QPushButton*>& buttons() const { return buttons_; }
  int columns() const { return columns_; }
  // Puts the keyboard on the first emoji, when there is one.
  void focusFirstButton();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

  int rows() const { return rows_; }

 private:
  QPushButton* createButton(int index);
  double XMarginForButton(int column) const;
  double YMarginForButton(int row) const;
  void addToViewButton(QPushButton* button);
  void emojiButtonPressed(const QPushButton& button);

  WeakDelegate<EmojiPageViewDelegate> delegate_;
  QSize buttonSize_;
  std::vector<QPushButton*> buttons_;
  int columns_ = 0;
  int rows_ = 0;
};

#endif  // BRIXO_APP_CHAT_EMOJI_PAGE_VIEW_H_
