#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "app/channels/ChannelMembersCell.h"
#include "app/channels/ChannelMembersForAddCell.h"
#include "app/channels/ChannelMembersViewController.h"
#include "app/channels/ChannelSettingViewController.h"
#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKChatData.h"
#include "app/chat/ChatViewController.h"
#include "app/files/BoxViewController.h"
#include "app/files/FileDetailViewController.h"
#include "app/files/UploadFileViewController.h"
#include "app/kit/Accessibility.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKTableRowView.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKTableViewDataSource.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/SubdomainViewController.h"
#include "cocoa/Chat/BXCMessage.h"
#include "core/utils/json.h"
#include "tests/app/support/accessibility_bus.h"
#include "tests/app/support/demo_walk_fixture.h"
#include "tests/app/support/focus_return.h"

// What a screen reader gets: the app's accessibility tree read over AT-SPI
// with pyatspi, as a separate program, while the app runs on a virtual X
// server (ctest label xvfb).
namespace brixo::test {
namespace {

constexpr std::chrono::seconds kTreeWait{60};

QString Python() {
  // The system's interpreter, which has the distribution's pyatspi.
  return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                           : QStringLiteral("python3");
}

bool RunToEnd(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForStarted()) return false;
  WaitFor([&] { return process.state() == QProcess::NotRunning; }, kTreeWait);
  if (output) *output = process.readAllStandardOutput();
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The showing windows of this process as pyatspi reads them; with a
// `cover`, a panel on the screen, also what focusable elements it hides.
QJsonArray ReadTree(const QRect& cover = {}) {
  QByteArray output;
  const QString script = QStringLiteral(BRIXO_SOURCE_DIR "/tests/app/a11y/x11/atspi_tree.py");
  QStringList arguments = {script, QString::number(QCoreApplication::applicationPid())};
  if (!cover.isNull()) {
    arguments.append(QStringLiteral("%1,%2,%3,%4")
                         .arg(cover.x())
                         .arg(cover.y())
                         .arg(cover.width())
                         .arg(cover.height()));
  }
  EXPECT_TRUE(RunToEnd(Python(), arguments, &output)) << output.constData();
  return QJsonDocument::fromJson(output).object().value("windows").toArray();
}

// One line for each unnamed element or window; "no window" when none shows.
QStringList Unnamed(const QJsonArray& windows) {
  if (windows.isEmpty()) return {QStringLiteral("no window")};
  QStringList unnamed;
  for (const QJsonValue& window : windows) {
    const QString name = window["name"].toString();
    if (name.isEmpty()) unnamed.append(QStringLiteral("a window"));
    for (const QJsonValue& element : window["unnamed"].toArray()) {
      unnamed.append(name + ": " + element.toString());
    }
  }
  return unnamed;
}

// What the screen reader is told of one widget, in the order it is told.
struct Told {
  static void Hear(QAccessibleEvent* event) {
    if (event->object() == widget) events.push_back(event->type());
  }
  static inline const QObject* widget = nullptr;
  static inline std::vector<QAccessible::Event> events;
};

// Orca moves to a field silently when news of its text comes first: Tab into
// a field must announce the focus before the selection and the caret, and
// still select the field's text.
TEST(FocusSpokenFirstTest, AFieldTabbedIntoIsFocusedBeforeItsTextIsSelected) {
  if (!StartAccessibilityBus()) GTEST_SKIP() << "no AT-SPI bus or the app's bridge stays off";
  QWidget window;
  auto* const user = new QLineEdit(QStringLiteral("alice"), &window);
  auto* const password = new QLineEdit(QStringLiteral("demo"), &window);
  password->setEchoMode(QLineEdit::Password);
  password->move(0, 40);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  user->setFocus();
  Told::widget = password;
  Told::events.clear();
  const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&Told::Hear);
  QTest::keyClick(user, Qt::Key_Tab);
  // The text is selected as Tab always did, once the focus is told.
  EXPECT_TRUE(WaitFor([&] { return password->hasSelectedText(); }));
  QAccessible::installUpdateHandler(previous);
  ASSERT_TRUE(password->hasFocus());
  std::string told;
  for (const QAccessible::Event event : Told::events) told += std::to_string(event) + " ";
  // The field's text news (its selection, its caret) comes after its focus.
  const auto textNews =
      std::find_if(Told::events.begin(), Told::events.end(),
                   [](QAccessible::Event event) { return event != QAccessible::Focus; });
  ASSERT_NE(textNews, Told::events.end()) << told;
  EXPECT_EQ(Told::events.front(), QAccessible::Focus) << told;
}

// Three rows of a label each.
class ThreeRows : public BXKTableViewDataSource {
 public:
  int numberOfRows(BXKTableView&) override { return 3; }
  std::unique_ptr<BXKTableRowView> rowView(BXKTableView&, int row) override {
    auto view = std::make_unique<BXKTableRowView>();
    view->setAccessibleName(QStringLiteral("row %1").arg(row));
    return view;
  }
  int heightOfRow(BXKTableView&, int) override { return 30; }
};

// Everything the screen reader is told of focus, in order.
struct FocusTold {
  static void Hear(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Focus) told.push_back(event->accessibleInterface());
  }
  static inline std::vector<QAccessibleInterface*> told;
};

// Tab into a list: the screen reader hears of the list, then of its row, and
// so ends on the row, which it reads.
TEST(ListFocusTest, TabIntoAListTellsOfItsRowLast) {
  if (!StartAccessibilityBus()) GTEST_SKIP() << "no AT-SPI bus or the app's bridge stays off";
  QWidget window;
  auto* const field = new QLineEdit(&window);
  auto* const table = new BXKTableView(&window);
  ThreeRows rows;
  table->setDataSource(&rows);
  table->setGeometry(0, 40, 200, 100);
  table->reloadData();
  window.resize(200, 140);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  field->setFocus();
  FocusTold::told.clear();
  const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&FocusTold::Hear);
  QTest::keyClick(field, Qt::Key_Tab);
  ASSERT_TRUE(table->hasFocus());
  BXKTableRowView* const row = table->rowViewAtRow(table->currentRow(), false);
  ASSERT_NE(row, nullptr);
  QAccessibleInterface* const rowFace = QAccessible::queryAccessibleInterface(row);
  const bool rowLast =
      WaitFor([&] { return !FocusTold::told.empty() && FocusTold::told.back() == rowFace; });
  QAccessible::installUpdateHandler(previous);
  EXPECT_TRUE(rowLast) << FocusTold::told.size() << " focus events";
  table->setDataSource(nullptr);
}

// What the script `name` of this folder prints of this process, as JSON.
QJsonObject ReadOverAtspi(const char* name) {
  QByteArray output;
  const QString path =
      QStringLiteral(BRIXO_SOURCE_DIR "/tests/app/a11y/x11/") + QString::fromLatin1(name);
  EXPECT_TRUE(
      RunToEnd(Python(), {path, QString::number(QCoreApplication::applicationPid())}, &output))
      << output.constData();
  return QJsonDocument::fromJson(output).object();
}

// What a screen reader reads of this process's fields and dialogs.
QJsonObject ScreenReaderReading() { return ReadOverAtspi("atspi_reading.py"); }

// The text fields of this process as a screen reader reads them, by the
// whole text each gives.
std::map<QString, QJsonObject> ReadFields() {
  std::map<QString, QJsonObject> fields;
  for (const QJsonValue& field : ScreenReaderReading().value("fields").toArray()) {
    fields[field["text"].toString()] = field.toObject();
  }
  return fields;
}

// A name of 1 to 40 characters, half of them beyond the 16-bit plane, of
// the kinds a name can hold as Unicode classes them: no controls, line
// breaks, surrogates, private use or unassigned code points.
QString RandomName(std::mt19937& random) {
  std::uniform_int_distribution<char32_t> basic(0x20, 0xFFFF);
  std::uniform_int_distribution<char32_t> beyond(0x10000, 0x2FFFF);
  std::bernoulli_distribution astral(0.5);
  QString name;
  for (int left = std::uniform_int_distribution<int>(1, 40)(random); left > 0;) {
    const char32_t point = astral(random) ? beyond(random) : basic(random);
    switch (QChar::category(point)) {
      case QChar::Other_Control:
      case QChar::Other_Surrogate:
      case QChar::Other_PrivateUse:
      case QChar::Other_NotAssigned:
      case QChar::Separator_Line:
      case QChar::Separator_Paragraph:
        continue;
      default:
        name += QString::fromUcs4(&point, 1);
        --left;
    }
  }
  return name;
}

// A field is read whole, as it takes the keyboard, whatever characters its
// text holds: the upload sheet's name field and any other. Orca read
// "upload-me.tx" for upload-me.txt: the stock interface gave each offset an
// empty run of attributes, by which the reader cuts the line, and counted
// in UTF-16 units where AT-SPI counts characters.
TEST(TextFieldTest, AFieldIsReadWholeWhateverCharactersItHolds) {
  if (!StartAccessibilityBus()) GTEST_SKIP() << "no AT-SPI bus or the app's bridge stays off";
  bxk::installAccessibleFactory();
  const QStringList names = {
      QStringLiteral("upload-me.txt"),
      QStringLiteral("x"),
      QStringLiteral(u"Übersicht café.pdf"),
      QStringLiteral(u"re\u0301sume\u0301 de\u0301ja\u0300.doc"),
      QStringLiteral(u"日本語のファイル名.txt"),
      QStringLiteral(u"שלום עולם.txt"),
      QStringLiteral(u"😀 party 🎉.png"),
      QStringLiteral(u"👩‍👩‍👧 family 👍🏽.jpg"),
      QStringLiteral(u"🇩🇪🇫🇷.txt"),
      QStringLiteral(u"notes😀"),
      QStringLiteral(u"report\u202Etxt.exe"),
      QStringLiteral("quarterly-report-").repeated(20) + QStringLiteral("final.xlsx"),
  };
  QWidget window;
  auto* const layout = new QVBoxLayout(&window);
  std::vector<std::unique_ptr<UploadFileViewController>> sheets;
  QStringList expected;
  for (const QString& name : names) {
    auto& sheet = *sheets.emplace_back(std::make_unique<UploadFileViewController>());
    sheet.prepareForUploadField("x", name, name);
    layout->addWidget(sheet.view());
    expected.append(sheet.fileNameTextField()->text());
  }
  std::mt19937 random(20261217);
  for (int n = 0; n < 32; ++n) {
    auto* const field = new QLineEdit(RandomName(random), &window);
    // The caret at either end.
    if (n % 2 == 1) field->setCursorPosition(0);
    layout->addWidget(field);
    expected.append(field->text());
  }
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  sheets.front()->fileNameTextField()->setFocus(Qt::TabFocusReason);

  std::map<QString, QJsonObject> fields;
  WaitFor(
      [&] {
        fields = ReadFields();
        return fields.size() >= static_cast<size_t>(expected.size());
      },
      kTreeWait);
  for (const QString& text : expected) {
    SCOPED_TRACE(text.toStdString());
    ASSERT_TRUE(fields.contains(text)) << "no field gives its whole text";
    const QJsonObject& field = fields[text];
    EXPECT_EQ(field["count"].toInt(), text.toUcs4().size());
    EXPECT_EQ(field["spoken"].toString().toStdString(), text.toStdString());
  }
}

// Rows of the member panel's kinds: the add row and a member whose name is
// markup.
class MemberRows : public BXKTableViewDataSource {
 public:
  static inline const QString kHostileName = QStringLiteral("<b>Mallory</b> <img src=x>");

  int numberOfRows(BXKTableView&) override { return 2; }
  std::unique_ptr<BXKTableRowView> rowView(BXKTableView&, int row) override {
    if (row == 0) return std::make_unique<ChannelMembersForAddCell>();
    auto member = std::make_unique<ChannelMembersCell>();
    member->nameLabel()->setText(kHostileName);
    member->usernameLabel()->setText(QStringLiteral("@mallory"));
    return member;
  }
  int heightOfRow(BXKTableView&, int row) override { return row == 0 ? 65 : 48; }
};

// A panel opens as its name and its own description; its rows are read as
// rows, by their names, markup as plain text, and never their labels apart
// as loose texts of the panel ("Channel Members dialog Add channel member
// <b>Mallory</b> <img src=x>").
TEST(DialogReadingTest, APanelOpensWithoutItsRowsLabelsReadApart) {
  if (!StartAccessibilityBus()) GTEST_SKIP() << "no AT-SPI bus or the app's bridge stays off";
  bxk::installAccessibleFactory();
  QWidget window;
  auto* const panel = new QWidget(&window);
  bxk::setDialog(*panel);
  panel->setAccessibleName(qtTrId("S_CHANNEL_MEMBERS_LABEL"));
  auto* const layout = new QVBoxLayout(panel);
  layout->addWidget(new QLabel(qtTrId("S_CHANNEL_MEMBERS_LABEL")));
  const QString description = QStringLiteral("Everyone here sees the channel's files");
  layout->addWidget(new QLabel(description));
  auto* const table = new BXKTableView;
  MemberRows rows;
  table->setDataSource(&rows);
  table->setMinimumHeight(160);
  layout->addWidget(table);
  window.resize(330, 300);
  panel->resize(330, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  table->reloadData();
  ASSERT_NE(table->rowViewAtRow(1, false), nullptr);
  const QString member =
      QAccessible::queryAccessibleInterface(table->rowViewAtRow(1, false))->text(QAccessible::Name);
  EXPECT_EQ(member, MemberRows::kHostileName + QStringLiteral(", @mallory"));

  QJsonArray dialogs;
  WaitFor(
      [&] {
        dialogs = ScreenReaderReading().value("dialogs").toArray();
        return !dialogs.isEmpty() && dialogs[0].toObject()["items"].toArray().size() == 2;
      },
      kTreeWait);
  ASSERT_EQ(dialogs.size(), 1);
  const QJsonObject read = dialogs[0].toObject();
  const auto joined = [&read](const char* key) {
    QStringList texts;
    for (const QJsonValue& text : read[QLatin1String(key)].toArray()) texts.append(text.toString());
    return texts.join(QLatin1String(" | ")).toStdString();
  };
  EXPECT_EQ(read["name"].toString(), qtTrId("S_CHANNEL_MEMBERS_LABEL"));
  EXPECT_EQ(joined("loose"), description.toStdString());
  EXPECT_EQ(joined("items"), (qtTrId("S_CHANNEL_ADD_MEMBER") + " | " + member).toStdString());
  table->setDataSource(nullptr);
}

// The tree once the app's windows show in it: a bridge that connected a
// moment ago may not have registered them yet.
QJsonArray ShowingWindows() {
  QJsonArray windows;
  WaitFor(
      [&] {
        windows = ReadTree();
        return !windows.isEmpty();
      },
      kTreeWait);
  return windows;
}

// Prints how many interactive elements of each window have no name.
void Report(const char* scene, const QJsonArray& windows) {
  for (const QJsonValue& window : windows) {
    std::cout << scene << ": window '" << window["name"].toString().toStdString() << "', "
              << window["unnamed"].toArray().size() << " unnamed interactive elements\n";
  }
}

// The focusable elements a panel hides, as "role 'name'".
QStringList Covered(const QJsonArray& windows) {
  QStringList covered;
  for (const QJsonValue& window : windows) {
    for (const QJsonValue& element : window["covered"].toArray())
      covered.append(element.toString());
  }
  return covered;
}

// The side panel open over the pane, on the screen.
QRect PanelOnScreen(const ChatViewController& chat) {
  const QWidget& panel = *chat.childNavigationController()->view();
  return {panel.mapToGlobal(QPoint(0, 0)), panel.size()};
}

QStringList Texts(const QJsonArray& windows) {
  QStringList texts;
  for (const QJsonValue& window : windows) {
    for (const QJsonValue& text : window["texts"].toArray())
      texts.append(text.toString().simplified());
  }
  return texts;
}

class AtSpiTest : public DemoWalkTest {
 protected:
  void SetUp() override {
    DemoWalkTest::SetUp();
    if (HasFatalFailure()) return;
    if (!RunToEnd(Python(), {"-c", "import pyatspi"})) GTEST_SKIP() << "no pyatspi";
    if (!StartAccessibilityBus()) GTEST_SKIP() << "no AT-SPI bus or the app's bridge stays off";
  }

  // The files box of the open conversation, open with its files listed.
  BoxViewController* OpenTheFilesBox() {
    QTest::mouseClick(Chat().view()->findChild<QPushButton*>(QStringLiteral("_boxButton")),
                      Qt::LeftButton);
    if (!WaitFor([&] { return PanelSettled(); })) return nullptr;
    auto* const box =
        qobject_cast<BoxViewController*>(Chat().childNavigationController()->topViewController());
    return box && WaitFor([box] { return !box->entities().empty(); }) ? box : nullptr;
  }
};

TEST_F(AtSpiTest, EveryControlHasANameAndTheNewestMessageReads) {
  SubdomainViewController& first = ShowFirstWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(first.view()->window()));
  const QJsonArray team = ReadTree();
  Report("team", team);
  EXPECT_EQ(Unnamed(team).join('\n').toStdString(), "");

  const Json credentials = Credentials();
  LoginViewController* const login =
      LookUp(first, QString::fromStdString(json::Text(credentials, "team")));
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(login->view()->window()));
  const QJsonArray signIn = ReadTree();
  Report("sign-in", signIn);
  EXPECT_EQ(Unnamed(signIn).join('\n').toStdString(), "");
  TypeCredentials(*login, QString::fromStdString(json::Text(credentials, "username")),
                  QString::fromStdString(json::Text(credentials, "password")));
  QTest::mouseClick(login->view()->findChild<QPushButton*>(QStringLiteral("_loginButton")),
                    Qt::LeftButton);
  main_ = WaitForSegue<MainViewController>(QStringLiteral("login2main"), kAppWait * 4);
  ASSERT_NE(main_, nullptr);

  ClickConversation(QStringLiteral("c1"));
  ASSERT_EQ(Chat().channelID(), QStringLiteral("c1"));
  ASSERT_TRUE(
      WaitFor([&] { return !Chat().chatDatas().empty() && Chat().chatDatas().back()->message(); }));
  const QString newest =
      QString::fromStdString(Chat().chatDatas().back()->message()->text()).simplified();
  QJsonArray windows;
  ASSERT_TRUE(WaitFor(
      [&] {
        windows = ReadTree();
        return Texts(windows).contains(newest);
      },
      kTreeWait))
      << newest.toStdString() << " not among " << Texts(windows).join(" | ").toStdString();
  Report("main", windows);
  EXPECT_EQ(Unnamed(windows).join('\n').toStdString(), "");

  // A file's detail over the files box, and the emoji picker: every control
  // of each window has a name, the comment field too. (One test: the app's
  // bridge stays with the first accessibility bus of the process.)
  BoxViewController* const box = OpenTheFilesBox();
  ASSERT_NE(box, nullptr);
  windows = ShowingWindows();
  Report("files box", windows);
  EXPECT_EQ(Unnamed(windows).join('\n').toStdString(), "");

  BXKTableView& files = *box->tableView();
  QTest::mouseClick(files.viewport(), Qt::LeftButton, {}, files.rectOfRow(0).center());
  ASSERT_TRUE(WaitFor([&] {
    return PanelSettled() && qobject_cast<FileDetailViewController*>(
                                 Chat().childNavigationController()->topViewController());
  }));
  auto* const detail = qobject_cast<FileDetailViewController*>(
      Chat().childNavigationController()->topViewController());
  windows = ShowingWindows();
  Report("file detail", windows);
  EXPECT_EQ(Unnamed(windows).join('\n').toStdString(), "");
  EXPECT_FALSE(detail->commentTextField()->accessibleName().isEmpty());
  // A screen reader says the detail as a named dialog as the keyboard enters.
  QAccessibleInterface* const detailFace = QAccessible::queryAccessibleInterface(detail->view());
  EXPECT_EQ(detailFace->role(), QAccessible::Dialog);
  EXPECT_EQ(detailFace->text(QAccessible::Name), qtTrId("S_BOX_TITLE_FILE_DETAIL"));
  windows = ReadTree(PanelOnScreen(Chat()));
  std::cout << "file detail: " << Covered(windows).size()
            << " focusable elements covered by the panel\n";
  EXPECT_EQ(Covered(windows).join('\n').toStdString(), "");

  // The member list: nothing it hides can take the keyboard either.
  QTest::mouseClick(Chat().view()->findChild<QPushButton*>(QStringLiteral("_membersButton")),
                    Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] {
    return PanelSettled() && qobject_cast<ChannelMembersViewController*>(
                                 Chat().childNavigationController()->topViewController());
  }));
  windows = ReadTree(PanelOnScreen(Chat()));
  std::cout << "member list: " << Covered(windows).size()
            << " focusable elements covered by the panel\n";
  EXPECT_EQ(Covered(windows).join('\n').toStdString(), "");

  Chat().childNavigationController()->removeViewControllerAnimated(false);
  ASSERT_TRUE(WaitFor([&] { return Chat().childNavigationController() == nullptr; }));
  Chat().emojiButtonClick();
  ASSERT_TRUE(WaitFor([&] { return SegueCount(QStringLiteral("chat2emoji")) == 1; }));
  windows = ShowingWindows();
  Report("emoji picker", windows);
  if (QWidget* const picker = QApplication::activePopupWidget()) {
    QWidget* const emoji = picker->findChild<QWidget*>(QStringLiteral("EmojiViewController"));
    ASSERT_NE(emoji, nullptr);
    QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(emoji);
    EXPECT_EQ(face->role(), QAccessible::Dialog);
    EXPECT_EQ(face->text(QAccessible::Name), qtTrId("S_TOOLTIP_EMOJI"));
  }
  EXPECT_EQ(Unnamed(windows).join('\n').toStdString(), "");
  if (QWidget* const picker = QApplication::activePopupWidget()) picker->close();
  EXPECT_TRUE(SignOut());
}

// Where the showing objects of this process are and what they say.
QJsonObject ReadPlaces() { return ReadOverAtspi("atspi_places.py"); }

std::string Joined(const QJsonObject& places, const char* key) {
  QStringList lines;
  for (const QJsonValue& line : places[QLatin1String(key)].toArray()) lines.append(line.toString());
  return lines.join('\n').toStdString();
}

// Nothing shows outside the scrolled boxes it is in, and a hit test in the
// middle of what shows of a link finds it.
void ExpectOnlyWhatIsDrawnShows(const char* scene, const QJsonObject& places) {
  SCOPED_TRACE(scene);
  EXPECT_FALSE(places["nodes"].toArray().isEmpty()) << "nothing read";
  EXPECT_EQ(Joined(places, "hidden"), "");
  EXPECT_EQ(Joined(places, "missed"), "");
}

QRect Extents(const QJsonObject& node) {
  const QJsonArray box = node["extents"].toArray();
  return box.size() == 4 ? QRect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt())
                         : QRect();
}

// The showing objects of `role`, by name.
std::map<QString, QJsonObject> Showing(const QJsonObject& places, const QString& role) {
  std::map<QString, QJsonObject> found;
  for (const QJsonValue& node : places["nodes"].toArray()) {
    if (node["role"].toString() == role) found[node["name"].toString()] = node.toObject();
  }
  return found;
}

// The names of the files box's filters that read as selected.
QStringList SelectedFilters(const QJsonObject& places, const BoxViewController& box) {
  const std::map<QString, QJsonObject> tabs = Showing(places, QStringLiteral("page tab"));
  QStringList selected;
  for (const BXCEntityType kind :
       {BXCEntityTypeAll, BXCEntityTypePicture, BXCEntityTypeSnippet, BXCEntityTypeDocument}) {
    const QString name = box.filterButton(kind)->text();
    const auto tab = tabs.find(name);
    if (tab == tabs.end()) {
      selected.append(QStringLiteral("(no tab ") + name + QStringLiteral(")"));
    } else if (tab->second["selected"].toBool()) {
      selected.append(name);
    }
  }
  return selected;
}

// What a screen reader finds over AT-SPI is what is drawn, where it is
// drawn: no message above the list's visible part or link under the header
// reads as showing, and a hit test there finds the header; the message list
// reads as its visible part, not as a box reaching out of the window; no
// emoji below the picker's visible part shows; and the files box's filters
// tell which one is chosen.
TEST_F(AtSpiTest, OnlyWhatIsDrawnReadsAsShowingWhereItIsDrawn) {
  ASSERT_NE(SignInThroughTheScreens(), nullptr);
  ClickConversation(QStringLiteral("c1"));
  ASSERT_TRUE(WaitFor([&] { return Chat().channelID() == QStringLiteral("c1"); }));
  Deliver(ChannelStanza("two-links", "c1", "u2", kTwoAskingLinks));
  QScrollArea& pane = *Chat().view()->findChild<QScrollArea*>(QStringLiteral("_chatScrollView"));
  QScrollBar& scroll = *pane.verticalScrollBar();
  BXKTableView& messages = *Chat().chatTableView();
  // A message with links half under the header.
  QPointer<BXKAttributedLabel> links;
  ASSERT_TRUE(WaitFor([&] {
    for (BXKAttributedLabel* const label : messages.findChildren<BXKAttributedLabel*>()) {
      const int middle = label->mapTo(&messages, QPoint(0, label->height() / 2)).y();
      if (label->hyperlinkCount() > 0 && middle <= scroll.maximum() && middle >= label->height()) {
        links = label;
        scroll.setValue(middle);
        break;
      }
    }
    return links && links->mapTo(pane.viewport(), QPoint(0, 0)).y() < 0;
  })) << "no message with links can scroll under the header";
  QJsonObject places;
  WaitFor(
      [&] {
        places = ReadPlaces();
        return Showing(places, QStringLiteral("list")).contains(qtTrId("S_ACCESSIBLE_MESSAGES"));
      },
      kTreeWait);
  ExpectOnlyWhatIsDrawnShows("messages", places);
  const QRect shownPane(pane.viewport()->mapToGlobal(QPoint(0, 0)), pane.viewport()->size());
  const QRect list =
      Extents(Showing(places, QStringLiteral("list"))[qtTrId("S_ACCESSIBLE_MESSAGES")]);
  EXPECT_TRUE(shownPane.contains(list))
      << "the list reads at " << list.y() << ", its pane at " << shownPane.y();

  BoxViewController* const box = OpenTheFilesBox();
  ASSERT_NE(box, nullptr);
  const QString all = box->filterButton(BXCEntityTypeAll)->text();
  const QString pictures = box->filterButton(BXCEntityTypePicture)->text();
  EXPECT_TRUE(
      WaitFor([&] { return SelectedFilters(ReadPlaces(), *box) == QStringList{all}; }, kTreeWait))
      << SelectedFilters(ReadPlaces(), *box).join(", ").toStdString();
  box->filterButton(BXCEntityTypePicture)->click();
  EXPECT_TRUE(WaitFor([&] { return SelectedFilters(ReadPlaces(), *box) == QStringList{pictures}; },
                      kTreeWait))
      << SelectedFilters(ReadPlaces(), *box).join(", ").toStdString();

  Chat().childNavigationController()->removeViewControllerAnimated(false);
  ASSERT_TRUE(WaitFor([&] { return Chat().childNavigationController() == nullptr; }));
  Chat().emojiButtonClick();
  ASSERT_TRUE(WaitFor([&] { return SegueCount(QStringLiteral("chat2emoji")) == 1; }));
  ASSERT_TRUE(WaitFor(
      [&] {
        return !Showing(places = ReadPlaces(), QStringLiteral("page tab")).empty() &&
               QApplication::activePopupWidget();
      },
      kTreeWait));
  ExpectOnlyWhatIsDrawnShows("emoji picker", places);
  if (QWidget* const picker = QApplication::activePopupWidget()) picker->close();

  // A sheet in a window of its own reads as a dialog named by its title.
  Chat().view()->findChild<QPushButton*>(QStringLiteral("_settingButton"))->click();
  QString sheet;
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& controller : WindowController::openControllers()) {
      if (qobject_cast<ChannelSettingViewController*>(controller->contentViewController()) &&
          controller->window()->isVisible()) {
        sheet = controller->window()->windowTitle();
      }
    }
    return !sheet.isEmpty();
  }));
  EXPECT_TRUE(WaitFor(
      [&] { return Showing(ReadPlaces(), QStringLiteral("dialog")).contains(sheet); }, kTreeWait))
      << sheet.toStdString();
  for (const auto& controller : WindowController::openControllers()) controller->window()->close();
  EXPECT_TRUE(SignOut());
}

}  // namespace
}  // namespace brixo::test
