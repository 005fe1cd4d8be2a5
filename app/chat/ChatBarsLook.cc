/*
 * Gives the chat's tool bar and input area their images, colours, font and focus rule in a single
 * pass. The widgets must already exist, since `ui` is expected to hold valid pointers to them.
 */
#include "app/chat/ChatBarsLook.h"

#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPushButton>

#include "app/kit/BXKImage.h"
#include "app/kit/Constants.h"
#include "app/kit/Views/BXKSpinner.h"
#include "app/sessions/SessionRowLook.h"
#include "ui_ChatViewController.h"

namespace chat_bars_look {

namespace {

void dressStar(BXKButton& star) {
  star.setImage(BXKImage::named(QStringLiteral("ico_chat_star")), BXKControlStateNormal);
  star.setImage(BXKImage::named(QStringLiteral("ico_chat_star_h")), BXKControlStateHovered);
  star.setImage(BXKImage::named(QStringLiteral("ico_chat_starred")), BXKControlStateSelected);
  star.setToggle(true);
}

void dressInput(BXKTextView& input) {
  // The palette is copied, changed in one role and set back, so the input's other colours stay as
  // they were. The font below is treated alike: only its pixel size changes.
  QPalette palette = input.palette();
  palette.setColor(QPalette::Base, chatToolbarBackgroundColor());
  input.setPalette(palette);
  QFont font = input.font();
  font.setPixelSize(kInputFontSize);
  input.setFont(font);
  input.setCanDragIn(true);
}

}  // namespace

void dress(Ui::ChatViewController& ui) {
  dressStar(*ui._starButton);
  ui._boxButton->setIcon(QIcon(BXKImage::named(QStringLiteral("ico_chat_box"))));
  ui._settingButton->setIcon(QIcon(BXKImage::named(QStringLiteral("ico_chat_setting"))));
  // The tool bar, the input's background and the input's own base share one colour, so they look
  // like one surface divided only by the split lines; change them together.
  session_row_look::setFillColor(ui._toolBarView, chatToolbarBackgroundColor());
  session_row_look::setFillColor(ui._textInputBackgroundView, chatToolbarBackgroundColor());
  session_row_look::setFillColor(ui._toolBarSplitLineView, splitLineColor());
  session_row_look::setFillColor(ui._inputViewSplitLineView, splitLineColor());
  dressInput(*ui._chatInputView);
  // A click on an input bar button leaves the keyboard in the input; Tab
  // still reaches them.
  for (QPushButton* button : {ui._uploadButton, ui._emojiButton, ui._screenShotButton}) {
    button->setFocusPolicy(Qt::TabFocus);
  }
}

}  // namespace chat_bars_look
