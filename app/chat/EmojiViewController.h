#ifndef BRIXO_APP_CHAT_EMOJI_VIEW_CONTROLLER_H_
#define BRIXO_APP_CHAT_EMOJI_VIEW_CONTROLLER_H_

#include <QJsonObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/chat/EmojiPageView.h"
#include "app/chat/EmojiPageViewDelegate.h"
#include "app/chat/EmojiViewControllerDelegate.h"
#include "app/kit/ViewController/ViewController.h"
#include "app/kit/WeakDelegate.h"

namespace Ui {
class EmojiViewController;
}

class QAbstractButton;
class QButtonGroup;
class QScrollArea;

// The emoji picker: six category buttons over a grid of emoji. A pick is
// remembered in the recent list before the delegate hears of it.
class EmojiViewController : public ViewController, public EmojiPageViewDelegate {
  Q_OBJECT

 public:
  static constexpr int BUTTON_WIDTH = 35;
  static constexpr int BUTTON_HEIGHT = 35;
  static constexpr int64_t RECENT_EMOJIS_MAINTAINED_COUNT = 45;
  static constexpr int64_t DEFAULT_SELECTED_SEGMENT = 0;
  static const QString RECENT_USED_EMOJI_CHARACTER_KEY;
  static const QString kSegmentRecentName;

  EmojiViewController();
  ~EmojiViewController() override;

  // Heard only while `owner` lives.
  template <typename Owner>
  void setDelegate(Owner* owner) {
    delegate_.set(owner);
  }

  void viewDidLoad() override;

  void _setSelectedCategoryWithIndex(int index);
  void _categoryChangedViaSegmentsBar();
  QStringList _emojiTextsWithCategory(const QString& category) const;
  static int _numberOfColumnsWithFrameSize(const QSize& size);
  void _setCurrentEmojiPageview();

  static QStringList recentEmojis();
  static void _addToRecentEmojis(const QString& emoji);
  static void _setRecentEmojis(const QStringList& emojis);

  void didSelectEmoji(EmojiPageView& pageView, const QString& emoji) override;

  QString category() const { return category_; }
  EmojiPageView* pageView() const { return pageView_.data(); }
  QScrollArea* scrollView() const;
  QAbstractButton* segment(int index) const;

 protected:
  void setupUi(QWidget* root) override;
  // The keyboard starts on the first emoji, once the picker is drawn.
  void viewDidAppear() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _setupSegmentedControl();
  int selectedSegment() const;
  // The grid's width: the scroll view less its vertical scroll bar.
  int scrollViewContentWidth() const;

  std::unique_ptr<Ui::EmojiViewController> ui_;
  QButtonGroup* segmentsBar_ = nullptr;
  WeakDelegate<EmojiViewControllerDelegate> delegate_;
  QPointer<EmojiPageView> pageView_;
  QJsonObject emojis_;
  QString category_;
  bool drawn_ = false;
  bool focusWhenDrawn_ = false;
};

#endif  // BRIXO_APP_CHAT_EMOJI_VIEW_CONTROLLER_H_
