/*
 * Makes session rows through their factory, shows them in windows and compares visibility,
 * palettes and rendered pixels with the colours expected below. Make gives a typed row, Show opens
 * it, lets it paint and leaves it unhovered, and Enter and Leave then send hover events straight
 * to the widget. Show has to come before a check that something is visible, because a widget in a
 * hidden window does not count as visible. One test puts the rows in a table, and another builds a
 * header from its form by hand.
 */
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <utility>
#include <vector>

#include "app/kit/Views/BXKButton.h"
#include "app/kit/Views/BXKSearchField.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKTableViewDataSource.h"
#include "app/sessions/SessionChannelCellView.h"
#include "app/sessions/SessionGroupCellView.h"
#include "app/sessions/SessionHeaderCellView.h"
#include "app/sessions/SessionIMCellView.h"
#include "app/sessions/SessionRowViewFactory.h"
#include "app/sessions/SessionSearchCellView.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/message_capture.h"
#include "tests/app/support/widget_pixels.h"
#include "ui_OtherHeaderCell.h"

namespace {

using brixo::test::MessageCapture;
using brixo::test::RenderOwnPixels;

// QRgb values are 0xAARRGGBB, and the alpha of FF takes part in the comparisons.
constexpr QRgb kHovered = 0xFFE2E7EE;
constexpr QRgb kSelected = 0xFFD9DFE8;
constexpr QRgb kTitle = 0xFF2D3E50;
constexpr QRgb kReadTitle = 0xFF90969E;

template <typename Row>
std::unique_ptr<Row> Make(const char* identifier) {
  std::unique_ptr<BXKTableRowView> made =
      SessionRowViewFactory::rowViewWithIdentifier(QString::fromLatin1(identifier));
  EXPECT_NE(dynamic_cast<Row*>(made.get()), nullptr) << identifier;
  // The type is checked while the base pointer still owns the row; release() then hands the same
  // object to the typed pointer, so it has one owner throughout.
  return std::unique_ptr<Row>(dynamic_cast<Row*>(made.release()));
}

void Enter(QWidget& row) {
  QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  // sendEvent delivers before it returns, so the caller can check the hover state on its next line
  // without moving a real pointer.
  QApplication::sendEvent(&row, &event);
}

void Leave(QWidget& row) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(&row, &event);
}

// Shows the row in a window of its own and lets it paint once. A new window
// may open under the pointer; the tests start with it outside.
void Show(QWidget& row) {
  row.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
  // Pending enter events must be handled before Leave is sent, or one could set the hover state
  // again afterwards.
  brixo::test::DrainEvents();
  Leave(row);
}

QRgb TextColor(const QLabel* label) {
  // A missing label gives 0, which is fully transparent and equals none of the expected colours.
  return label ? label->palette().color(QPalette::WindowText).rgba() : 0;
}

// The colour at the row's top left corner, where no prototype widget sits.
QRgb CornerColor(QWidget& row) { return RenderOwnPixels(row).pixel(2, 2); }

bool ShowsBackground(const SessionTableRowView& row) { return row.backgroundView().isVisible(); }
bool ShowsCloseButton(const SessionTableRowView& row) { return row.closeButton().isVisible(); }

class SessionRowViewsTest : public brixo::test::AppTest {};

TEST_F(SessionRowViewsTest, EveryIdentifierMakesItsRowWithPlainTextLabels) {
  EXPECT_EQ(SessionRowViewFactory::rowViewWithIdentifier(QStringLiteral("nothing")), nullptr);
  for (const QString& identifier : SessionRowViewFactory::identifiers()) {
    const std::unique_ptr<BXKTableRowView> row =
        SessionRowViewFactory::rowViewWithIdentifier(identifier);
    ASSERT_NE(row, nullptr) << identifier.toStdString();
    for (const QLabel* label : row->findChildren<QLabel*>()) {
      // Qt's default format, AutoText, may take a name with tags for rich text; PlainText shows
      // the tags as typed.
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
  }
  const auto channel = Make<SessionChannelCellView>("session_channel_cell");
  channel->sessionNameLabel()->setText(QStringLiteral("#<b>x</b><img src=a.png>"));
  EXPECT_EQ(channel->sessionNameLabel()->textFormat(), Qt::PlainText);
  EXPECT_NE(Make<SessionIMCellView>("session_im_cell")->userStatusView(), nullptr);
  EXPECT_NE(Make<SessionGroupCellView>("session_group_cell")->nameLabel(), nullptr);
  EXPECT_NE(Make<SessionSearchCellView>("SessionSearchView")->searchField(), nullptr);
}

TEST_F(SessionRowViewsTest, HoverShowsTheCloseButtonOnlyOnRowsThatCanBeClosed) {
  struct Case {
    const char* identifier;
    bool closable;
  };
  for (const Case& c : {Case{"session_channel_cell", false}, Case{"session_im_cell", true},
                        Case{"session_group_cell", true}}) {
    SCOPED_TRACE(c.identifier);
    const auto row = Make<SessionTableRowView>(c.identifier);
    std::vector<std::pair<QString, int>> closed;
    row->setCloseSession([&](const QString& id, BXCChannelType type) {
      closed.emplace_back(id, static_cast<int>(type));
    });
    row->setSessionID(QStringLiteral("s1"));
    Show(*row);
    EXPECT_FALSE(ShowsBackground(*row));

    Enter(*row);
    EXPECT_TRUE(ShowsBackground(*row));
    EXPECT_EQ(CornerColor(*row), kHovered);
    EXPECT_EQ(ShowsCloseButton(*row), c.closable);
    EXPECT_EQ(row->closeButton().geometry(), QRect(223, 13, 10, 10));
    if (c.closable) {
      QTest::mouseClick(&row->closeButton(), Qt::LeftButton);
      // Both closable cells, the group's too, report type 2.
      EXPECT_EQ(closed, (std::vector<std::pair<QString, int>>{{"s1", 2}}));
    }

    Leave(*row);
    EXPECT_FALSE(ShowsBackground(*row));
    EXPECT_FALSE(ShowsCloseButton(*row));
  }
}

TEST_F(SessionRowViewsTest, ACloseClickBeforeTheRowIsFilledAndDrawnIsIgnored) {
  const auto row = Make<SessionTableRowView>("session_im_cell");
  int closes = 0;
  row->setCloseSession([&](const QString&, BXCChannelType) { ++closes; });
  // click() acts without the button being shown, so the row itself has to drop a click that comes
  // too early. The id comes from setSessionID and the type with drawing, so neither alone is
  // enough.
  row->closeButton().click();
  EXPECT_EQ(closes, 0) << "neither id nor type";
  Show(*row);
  row->closeButton().click();
  EXPECT_EQ(closes, 0) << "no id";
  row->setSessionID(QStringLiteral("d1"));
  row->closeButton().click();
  EXPECT_EQ(closes, 1);
}

TEST_F(SessionRowViewsTest, SelectionKeepsItsBackgroundThroughHoverAndLeaving) {
  const auto row = Make<SessionTableRowView>("session_group_cell");
  Show(*row);
  row->setSelected(true);
  EXPECT_EQ(CornerColor(*row), kSelected);

  // Over a selected row, hovering adds the close button but leaves the colour alone.
  Enter(*row);
  EXPECT_EQ(CornerColor(*row), kSelected);
  EXPECT_TRUE(ShowsCloseButton(*row));
  Leave(*row);
  EXPECT_TRUE(ShowsBackground(*row));
  EXPECT_EQ(CornerColor(*row), kSelected);
  EXPECT_FALSE(ShowsCloseButton(*row));

  Enter(*row);
  // Deselecting ends the hover state too, although no Leave was sent; the hover colour returns
  // with the next Enter.
  row->setSelected(false);
  EXPECT_FALSE(ShowsBackground(*row)) << "deselected while hovered";
  EXPECT_FALSE(ShowsCloseButton(*row));
  Enter(*row);
  EXPECT_EQ(CornerColor(*row), kHovered);
}

// A table's viewport has a white base that its rows would otherwise inherit.
TEST_F(SessionRowViewsTest, InsideATableRowsShowTheirOwnBackground) {
  class Source : public BXKTableViewDataSource {
   public:
    int numberOfRows(BXKTableView&) override { return 3; }
    std::unique_ptr<BXKTableRowView> rowView(BXKTableView&, int row) override {
      auto made = SessionRowViewFactory::rowViewWithIdentifier(
          row == 0 ? QStringLiteral("session_header_cell") : QStringLiteral("session_im_cell"));
      // Row 2 is hovered before the table takes it over, so the state has to survive being placed
      // in the table.
      if (row == 2) Enter(*made);
      return made;
    }
    int heightOfRow(BXKTableView&, int row) override { return row == 0 ? 63 : 36; }
  } source;
  // The table is given the address of source, which is declared first and so outlives it.
  BXKTableView table;
  table.setDataSource(&source);
  table.resize(250, 200);
  table.selectRow(1);
  table.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
  table.reloadData();
  // Selected again after the reload, so that the pixels do not depend on whether reloadData keeps
  // the selection.
  table.selectRow(1);
  brixo::test::DrainEvents();
  const QImage pixels = RenderOwnPixels(table);
  // Row 0 is 63 high and row 1 is 36, so these points are at y 65 and 101, each 2 pixels into its
  // row.
  EXPECT_EQ(pixels.pixel(2, 63 + 2), kSelected);
  EXPECT_EQ(pixels.pixel(2, 63 + 36 + 2), kHovered) << "hovered as it was made";
}

TEST_F(SessionRowViewsTest, TheBadgeShowsTheWholeCountAndHidesAtZero) {
  const auto channel = Make<SessionChannelCellView>("session_channel_cell");
  const auto im = Make<SessionIMCellView>("session_im_cell");
  // One unread is the edge between hidden and shown, each way.
  const uint64_t counts[] = {1234, 0, 1, 0, 1};
  for (const auto& [row, badge] :
       {std::pair<QWidget*, SessionUnreadBadge*>{channel.get(), &channel->badge()},
        {im.get(), &im->badge()}}) {
    Show(*row);
    // The row is held as a QWidget here, so dynamic_cast crosses over to the cell interface; on a
    // reference it throws if the row lacks it.
    auto& cell = dynamic_cast<SessionCellProtocol&>(*row);
    for (const uint64_t count : counts) {
      SCOPED_TRACE(count);
      cell.setNumUnread(count);
      const bool shown = count > 0;
      EXPECT_EQ(badge->label()->isVisible(), shown);
      EXPECT_EQ(badge->background()->isVisible(), shown);
      if (!shown) continue;
      EXPECT_EQ(badge->label()->text(), QString::number(count));
      const QImage pixels = RenderOwnPixels(*row);
      const QPoint middle = badge->background()->geometry().center();
      // Read 1 pixel below the badge's top edge, at half its width: the very middle could hit a
      // digit instead of the fill.
      EXPECT_EQ(pixels.pixel(middle.x(), badge->background()->y() + 1), 0xFFFF6C60u)
          << "the red pill";
    }
  }
}

TEST_F(SessionRowViewsTest, OnlyChannelAndGroupNamesFollowTheUnreadMessages) {
  const auto channel = Make<SessionChannelCellView>("session_channel_cell");
  const auto group = Make<SessionGroupCellView>("session_group_cell");
  // SessionGroupCellView derives from the channel cell, so one loop checks both; the cast gives
  // the list a single element type.
  for (SessionChannelCellView* row :
       {channel.get(), static_cast<SessionChannelCellView*>(group.get())}) {
    Show(*row);
    EXPECT_EQ(TextColor(row->sessionNameLabel()), kReadTitle);
    row->setNumAllUnread(3);
    EXPECT_EQ(TextColor(row->sessionNameLabel()), kTitle);
    row->setNumAllUnread(0);
    EXPECT_EQ(TextColor(row->sessionNameLabel()), kReadTitle);

    row->setNumAllUnread(3);
    // Red is forced into the label directly. With 3 unread, setSelected has to work the title
    // colour out again and overwrite it.
    QPalette stale = row->sessionNameLabel()->palette();
    stale.setColor(QPalette::WindowText, Qt::red);
    row->sessionNameLabel()->setPalette(stale);
    row->setSelected(true);
    EXPECT_EQ(TextColor(row->sessionNameLabel()), kTitle) << "a selection change reapplies it";
  }

  const auto im = Make<SessionIMCellView>("session_im_cell");
  Show(*im);
  for (const uint64_t count : {3u, 0u, 7u}) {
    im->setNumAllUnread(count);
    EXPECT_EQ(TextColor(im->nameLabel()), kReadTitle) << count;
  }
}

TEST_F(SessionRowViewsTest, PresenceOutsideTheKnownStatesIsLoggedAndShownOffline) {
  const auto im = Make<SessionIMCellView>("session_im_cell");
  // Starting from busy shows that the first unknown number really changes the view to offline.
  im->setStatus(BXCStatusTypeBusy);
  EXPECT_EQ(im->userStatusView()->userStatus(), BXCStatusTypeBusy);
  // Numbers the server may add later pass the reading as they came.
  for (const int32_t number : {7, -1, INT32_MAX}) {
    MessageCapture log;
    im->setStatus(static_cast<BXCStatusType>(number));
    // The text has to match the row's log message letter for letter, spelling included, so the two
    // change together.
    EXPECT_TRUE(log.contains(QStringLiteral("Unknwon status"))) << number;
    EXPECT_EQ(im->userStatusView()->userStatus(), BXCStatusTypeOffline);
  }
}

TEST_F(SessionRowViewsTest, AHeaderTakesTheListColoursWhateverItsPrototypeSet) {
  SessionHeaderCellView header;
  Ui::other_header_cell form;
  form.setupUi(&header);
  header.setTitleLabel(form.titleLabel);
  header.setSplitLineView(form.splitLineView);
  form.titleLabel->setText(QStringLiteral("CHANNELS"));
  // The form makes the title red, and handing the label over does not change that; the list colour
  // is there once the header is shown.
  EXPECT_EQ(TextColor(form.titleLabel), 0xFFFF0000u);

  Show(header);
  EXPECT_EQ(TextColor(form.titleLabel), kTitle);
  EXPECT_EQ(RenderOwnPixels(header).pixel(100, 11), 0xFFECEFF4u) << "the split line";
}

TEST_F(SessionRowViewsTest, TheSearchRowsFieldReportsTypingToItsDelegate) {
  class Owner : public QObject, public BXKSearchFieldDelegate {
   public:
    QStringList seen;
    void controlTextDidChange(QLineEdit& field) override { seen.append(field.text()); }
  };
  const auto row = Make<SessionSearchCellView>("SessionSearchView");
  Owner owner;
  row->searchField()->setDelegate(&owner);
  Show(*row);
  QTest::keyClicks(&row->searchField()->searchTextField(), QStringLiteral("ge"));
  // One call per key, each with the text so far; a repeated or merged call would change the list.
  EXPECT_EQ(owner.seen, (QStringList{"g", "ge"}));
}

}  // namespace
