/*
 * Runs the emoji picker: a row of category segments chooses which texts the single EmojiPageView
 * shows. setupUi has to run before viewDidLoad, which reads the emoji list and fills the button
 * group made there. A click on a segment sets category_, swaps the icons and refills the page. A
 * pick travels the other way, from the page to didSelectEmoji, then into the stored recent list
 * and on to the delegate.
 */
#include "app/chat/EmojiViewController.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <array>
#include <memory>

#include "app/kit/Accessibility.h"
#include "app/kit/BXKImage.h"
#include "app/kit/UserDefaults.h"
#include "ui_EmojiViewController.h"

namespace {

// The name is the key into the emoji list, except for the recent one; the title key is looked up
// for the translated tool tip.
struct Category {
  const char* name;
  const char* titleKey;
  const char* idleImage;
  const char* chosenImage;
};

// The position here is also the segment's id in the button group, so the order must match the
// segment buttons listed in _setupSegmentedControl. The first name must stay equal to
// kSegmentRecentName, or the recent list would be looked up in the JSON.
constexpr std::array<Category, 6> kCategories = {{
    {"Recent", "S_EMOJI_CATEGORY_RECENT", "recent_n", "recent_s"},
    {"People", "S_EMOJI_CATEGORY_PEOPLE", "face_n", "face_s"},
    {"Objects", "S_EMOJI_CATEGORY_OBJECTS", "bell_n", "bell_s"},
    {"Nature", "S_EMOJI_CATEGORY_NATURE", "flower_n", "flower_s"},
    {"Places", "S_EMOJI_CATEGORY_PLACES", "car_n", "car_s"},
    {"Symbols", "S_EMOJI_CATEGORY_SYMBOLS", "characters_n", "characters_s"},
}};
constexpr int kPeopleSegment = 1;
const char kEmojisListPath[] = ":/EmojisList.json";

// A file that cannot be opened or parsed gives an empty object; the picker still works, but its
// categories other than the recent one are empty.
QJsonObject loadEmojisList() {
  QFile file(QString::fromLatin1(kEmojisListPath));
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning("no emoji list at %s", kEmojisListPath);
    return {};
  }
  return QJsonDocument::fromJson(file.readAll()).object();
}

QString categoryName(int index) { return QString::fromLatin1(kCategories.at(index).name); }

}  // namespace

const QString EmojiViewController::RECENT_USED_EMOJI_CHARACTER_KEY =
    QStringLiteral("recent_used_emoji_character_key");
const QString EmojiViewController::kSegmentRecentName = QStringLiteral("Recent");

EmojiViewController::EmojiViewController() : ui_(std::make_unique<Ui::EmojiViewController>()) {}

EmojiViewController::~EmojiViewController() = default;

void EmojiViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  root->setAttribute(Qt::WA_StyledBackground);
  // Said as the keyboard enters it, as the side panels are; a dialog before
  // its name is set, for naming it reads it.
  bxk::setDialog(*root);
  root->setAccessibleName(qtTrId("S_TOOLTIP_EMOJI"));
  // The keyboard goes to the emojis, not to their scrolling.
  ui_->scrollView->setFocusPolicy(Qt::NoFocus);
  root->setStyleSheet(QStringLiteral("#EmojiViewController { background: white; }"));
  auto segments = std::make_unique<QButtonGroup>(root);
  segments->setExclusive(true);
  segmentsBar_ = segments.release();  // the view owns it
  connect(segmentsBar_, &QButtonGroup::idClicked, this,
          [this] { _categoryChangedViaSegmentsBar(); });
}

// The first emoji takes the keyboard once the picker is drawn. Drawing its
// hundreds of emoji keeps the app from answering a screen reader for a
// while on a slow machine, and a screen reader that cannot ask about a
// focus at once drops it: the picker was never read.
void EmojiViewController::viewDidAppear() {
  ViewController::viewDidAppear();
  // Drawn before: focus at once. Otherwise only a note is left for the event filter, which acts on
  // the first paint.
  if (drawn_) {
    if (pageView_) pageView_->focusFirstButton();
    return;
  }
  focusWhenDrawn_ = true;
}

bool EmojiViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view() && event->type() == QEvent::Paint && !drawn_) {
    drawn_ = true;
    // A loop turn later: the page's buttons are drawn in the same pass.
    if (focusWhenDrawn_) {
      // Tied to this object, so the call is dropped if the picker is destroyed before the turn
      // comes.
      QTimer::singleShot(0, this, [this] {
        if (pageView_) pageView_->focusFirstButton();
      });
    }
  }
  // The paint is only observed here and goes on to the base class.
  return ViewController::eventFilter(watched, event);
}

QScrollArea* EmojiViewController::scrollView() const { return ui_->scrollView; }

QAbstractButton* EmojiViewController::segment(int index) const {
  return segmentsBar_ ? segmentsBar_->button(index) : nullptr;
}

void EmojiViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  emojis_ = loadEmojisList();
  _setupSegmentedControl();
}

void EmojiViewController::_setupSegmentedControl() {
  const std::array<QAbstractButton*, kCategories.size()> segments = {
      ui_->segment0, ui_->segment1, ui_->segment2, ui_->segment3, ui_->segment4, ui_->segment5};
  // Whole pixels only: a view 250 wide gives six segments of 41 and leaves 4 over.
  const int segmentWidth = view()->width() / static_cast<int>(segments.size());
  for (int index = 0; index < static_cast<int>(segments.size()); ++index) {
    QAbstractButton* const button = segments.at(index);
    button->setFixedWidth(segmentWidth);
    button->setIcon(BXKImage::named(QString::fromLatin1(kCategories.at(index).idleImage)));
    bxk::setSegment(*button);
    bxk::setToolTip(*button, qtTrId(kCategories.at(index).titleKey));
    segmentsBar_->addButton(button, index);
  }
  category_ = categoryName(kPeopleSegment);
  // setChecked does not emit idClicked, so the icons and the page have to be set by hand below.
  segmentsBar_->button(kPeopleSegment)->setChecked(true);
  _setSelectedCategoryWithIndex(kPeopleSegment);
  _setCurrentEmojiPageview();
}

void EmojiViewController::_setSelectedCategoryWithIndex(int index) {
  for (int segment = 0; segment < static_cast<int>(kCategories.size()); ++segment) {
    const Category& category = kCategories.at(segment);
    const char* const image = segment == index ? category.chosenImage : category.idleImage;
    segmentsBar_->button(segment)->setIcon(BXKImage::named(QString::fromLatin1(image)));
  }
  if (QAbstractButton* const chosen = segmentsBar_->button(index)) bxk::chooseSegment(*chosen);
}

// With no segment chosen the picker stays on People.
int EmojiViewController::selectedSegment() const {
  // checkedId() is -1 when no button is checked.
  const int checked = segmentsBar_->checkedId();
  return checked < 0 ? kPeopleSegment : checked;
}

void EmojiViewController::_categoryChangedViaSegmentsBar() {
  const int index = selectedSegment();
  category_ = categoryName(index);
  _setSelectedCategoryWithIndex(index);
  _setCurrentEmojiPageview();
}

QStringList EmojiViewController::_emojiTextsWithCategory(const QString& category) const {
  if (category == kSegmentRecentName) return recentEmojis();
  QStringList texts;
  // A category missing from the list yields an empty array and so no texts; entries that are not
  // strings are skipped.
  for (const QJsonValue& item : emojis_.value(category).toArray()) {
    if (item.isString()) texts.append(item.toString());
  }
  return texts;
}

// At least one column, so a narrow picker never divides by zero.
int EmojiViewController::_numberOfColumnsWithFrameSize(const QSize& size) {
  return std::max(1, size.width() / BUTTON_WIDTH);
}

// Room for the vertical bar is taken off whether or not it is showing, so the column count does
// not depend on how many emoji a category has.
int EmojiViewController::scrollViewContentWidth() const {
  const QScrollArea* const scroll = ui_->scrollView;
  return scroll->width() - 2 * scroll->frameWidth() -
         scroll->verticalScrollBar()->sizeHint().width();
}

void EmojiViewController::_setCurrentEmojiPageview() {
  const QStringList texts = _emojiTextsWithCategory(category_);
  const int count = static_cast<int>(texts.size());
  const int width = scrollViewContentWidth();
  const int columns = _numberOfColumnsWithFrameSize(QSize(width, 0));
  // Rounds up so that a part-filled last row counts: 45 emoji in 8 columns make 52 / 8 = 6 rows,
  // 210 pixels high. No emoji make 0 rows.
  const int rows = (count + columns - 1) / columns;
  // One page serves all categories and is made on the first call; later calls only refill it.
  if (!pageView_) {
    auto page = std::make_unique<EmojiPageView>();
    page->setDelegate(this);
    pageView_ = page.get();
    ui_->scrollView->setWidget(page.release());  // the scroll view owns it
  }
  // The page is placed at the top, so the scroll position starts there too.
  ui_->scrollView->verticalScrollBar()->setValue(0);
  pageView_->setButtonTexts(texts, QRect(0, 0, width, rows * BUTTON_HEIGHT),
                            QSize(BUTTON_WIDTH, BUTTON_HEIGHT), columns, rows);
}

QStringList EmojiViewController::recentEmojis() {
  return UserDefaults::standardUserDefaults().stringArrayForKey(RECENT_USED_EMOJI_CHARACTER_KEY);
}

void EmojiViewController::_addToRecentEmojis(const QString& emoji) {
  QStringList recent = recentEmojis();
  // Removing before prepending keeps each emoji in the list once, newest first. Picking a known
  // emoji only moves it to the front; a new one on top of 45 pushes the oldest out.
  recent.removeAll(emoji);
  recent.prepend(emoji);
  while (recent.size() > RECENT_EMOJIS_MAINTAINED_COUNT) recent.removeLast();
  _setRecentEmojis(recent);
}

// Stores the list as given; the limit is applied in _addToRecentEmojis. A failed write is logged
// and does not keep the pick from the delegate.
void EmojiViewController::_setRecentEmojis(const QStringList& emojis) {
  UserDefaults defaults = UserDefaults::standardUserDefaults();
  defaults.setStringArray(emojis, RECENT_USED_EMOJI_CHARACTER_KEY);
  if (!defaults.synchronize())
    qWarning("recent emoji not written to %s", qPrintable(defaults.filePath()));
}

// The grid is not refilled here, so an open recent page keeps its order until a segment is
// clicked.
void EmojiViewController::didSelectEmoji(EmojiPageView&, const QString& emoji) {
  _addToRecentEmojis(emoji);
  if (auto* const listener = delegate_.get()) listener->didSelectEmoji(*this, emoji);
}
