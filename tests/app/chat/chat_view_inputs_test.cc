/*
 * Drives the chat view's input area as a user would, by dropping, pasting, capturing, choosing and
 * clicking, and checks what comes out at the other end: upload sheets, alerts and the requests the
 * test service receives. A fixture shows channel c1 and finds the text input; the tests then offer
 * a file, take the sheet that opens, click its upload button and wait for the uploader to finish
 * before reading the request. Two helpers replace what the view reads from: one stands between it
 * and the file system, the other plays a clipboard or drag source that runs dry. The file source
 * and the file chooser are installed globally, so each is reset once its user is done.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QThread>
#include <QUrl>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/capture/SnipManager.h"
#include "app/chat/ChatUploader.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/EmojiPageView.h"
#include "app/chat/EmojiViewController.h"
#include "app/chat/UploadFileChooser.h"
#include "app/files/UploadFileSource.h"
#include "app/files/UploadFileViewController.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/Views/BXKTextView.h"
#include "tests/app/support/chat_pane_fixture.h"

namespace brixo::test {
namespace {

// The file system as the upload road sees it, with one path it may not read
// (the tests run as root, who may read any file), recording on which threads
// files are opened.
class RecordingFileSource {
 public:
  // Both functions capture this, so the object has to stay in place for as long as they are
  // installed.
  explicit RecordingFileSource(QString unreadable) : unreadable_(std::move(unreadable)) {
    UploadFileSource::setSource(
        [this](const QString& path) {
          return path == unreadable_ ? UploadFileSource::Kind::Unreadable
                                     : UploadFileSource::examineOnDisk(path);
        },
        [this](const QString& path) {
          const std::lock_guard<std::mutex> lock(mutex_);
          // The attempt is noted before the outcome is decided, so even a refused open of the
          // unreadable path shows up in Opened.
          opened_.push_back({path, QThread::currentThread() == qApp->thread()});
          return path == unreadable_ ? nullptr : UploadFileSource::openOnDisk(path);
        });
  }
  // Empty functions replace the two that point at this object, so that later tests don't call into
  // a destroyed one.
  ~RecordingFileSource() { UploadFileSource::setSource({}, {}); }
  // A copy would leave the installed functions tied to the first object, and its destructor would
  // uninstall them early.
  RecordingFileSource(const RecordingFileSource&) = delete;
  RecordingFileSource& operator=(const RecordingFileSource&) = delete;

  // The paths opened on the GUI thread, or on workers.
  QStringList Opened(bool onGuiThread) const {
    // Workers may be adding entries while the test thread reads, hence the lock here as well as in
    // the open function.
    const std::lock_guard<std::mutex> lock(mutex_);
    QStringList paths;
    for (const auto& [path, gui] : opened_) {
      if (gui == onGuiThread) paths.append(path);
    }
    return paths;
  }

 private:
  QString unreadable_;
  mutable std::mutex mutex_;
  std::vector<std::pair<QString, bool>> opened_;
};

// Offers addresses as a clipboard owner that serves its data `serves` times
// and then nothing, as some clipboard managers do, while still naming the
// format.
class FadingUrls : public QMimeData {
 public:
  FadingUrls(QByteArray uriList, int serves) : uriList_(std::move(uriList)), serves_(serves) {}
  QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }
  // Answers from the list of formats alone, so asking whether addresses are on offer doesn't use
  // up a serve.
  bool hasFormat(const QString& format) const override { return formats().contains(format); }

 protected:
  // Each successful read costs one serve. With serves at 1 the first read gets the list and the
  // second an invalid QVariant, although formats() goes on naming text/uri-list. QMimeData turns
  // the raw bytes into URLs for its callers.
  QVariant retrieveData(const QString& format, QMetaType) const override {
    if (format != QStringLiteral("text/uri-list") || serves_ <= 0) return {};
    --serves_;
    return uriList_;
  }

 private:
  const QByteArray uriList_;
  // Mutable because retrieveData is const in QMimeData, yet has to count down.
  mutable int serves_;
};

// The chat view of channel c1 with its input, upload and emoji buttons.
class ChatViewInputsTest : public ChatPaneTest {
 protected:
  void SetUp() override {
    ChatPaneTest::SetUp();
    // A fatal assertion leaves just the function it fails in, so the failure has to be asked about
    // before going on with a half-built pane.
    if (HasFatalFailure()) return;
    // Both channels are cached before c1 is shown; c2 is there for the test that switches
    // conversation in the middle of an upload.
    FillCaches(
        {{"channels", {{{"_id", "c1"}, {"name", "dev"}}, {{"_id", "c2"}, {"name", "ops"}}}}});
    folder_ = QString::fromStdString(MakeTempDir("inputs"));
    ShowChannel(QStringLiteral("c1"));
    if (HasFatalFailure()) return;
    input_ = chat_->view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"));
    ASSERT_NE(input_, nullptr);
  }

  void TearDown() override {
    // A chooser set by a test may hold references to the fixture, so it is dropped before the
    // fixture goes.
    UploadFileChooser::setChooser({});
    ChatPaneTest::TearDown();
  }

  // The upload sheets opened so far.
  std::vector<UploadFileViewController*> Sheets() const {
    return app().destinations<UploadFileViewController>(QStringLiteral("chat2uploadfile"));
  }

  // Returns the full path. The file is closed as the function returns, so its contents are on disk
  // by the time the caller offers it. The check is an EXPECT because ASSERT can't be used in a
  // function that returns a value.
  QString Write(const QString& name, const QByteArray& contents) const {
    QFile file(folder_ + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    return file.fileName();
  }

  QString folder_;
  BXKTextView* input_ = nullptr;
};

TEST_F(ChatViewInputsTest, DroppedPastedCapturedAndChosenFilesOpenTheSheet) {
  const QString path = Write("report.final.pdf", "%PDF body");
  chat_->didDragInFile(*input_, QUrl::fromLocalFile(folder_));
  chat_->didDragInFile(*input_, QUrl::fromLocalFile(folder_ + "/missing.txt"));
  ScreenNotificationCenter::defaultCenter().post(kNotifyCaptureEnd);  // cancelled
  EXPECT_TRUE(Sheets().empty());
  // The folder and the missing file account for one alert each; the capture that ended without an
  // image adds none.
  EXPECT_EQ(app().alerts().size(), 2);

  chat_->didDragInFile(*input_, QUrl::fromLocalFile(path));
  chat_->didPasteFile(*input_, QUrl::fromLocalFile(path));
  QImage picture(6, 4, QImage::Format_RGB32);
  picture.fill(Qt::green);
  chat_->didPasteImage(*input_, picture);
  ScreenNotificationCenter::defaultCenter().post(kNotifyCaptureEnd, {},
                                                 {{QStringLiteral("image"), picture}});
  // Stands in for the file dialog and answers at once, so the fifth sheet is already there when
  // the click returns.
  UploadFileChooser::setChooser([&](QWidget*, UploadFileChooser::Chosen chosen) {
    chosen(Write("a b.txt", "text"), folder_);
  });
  QTest::mouseClick(chat_->view()->findChild<QPushButton*>(QStringLiteral("_uploadButton")),
                    Qt::LeftButton);

  // The sheets come in the order of the offers: 0 dropped, 1 pasted, 2 pasted image, 3 capture, 4
  // chosen.
  const std::vector<UploadFileViewController*> sheets = Sheets();
  ASSERT_EQ(sheets.size(), 5u);
  for (int dropped : {0, 1}) {
    EXPECT_EQ(sheets[dropped]->fileName(), QStringLiteral("report.final.pdf"));
    EXPECT_EQ(sheets[dropped]->fileExtension(), QStringLiteral("pdf"));
  }
  for (int image : {2, 3}) {
    EXPECT_TRUE(sheets[image]->fileName().startsWith(QStringLiteral("From screen capture-")));
    EXPECT_EQ(sheets[image]->fileExtension(), QStringLiteral("png"));
    EXPECT_EQ(sheets[image]->filePreviewImage().size(), QSize(6, 4));
  }
  EXPECT_EQ(sheets[4]->fileNameTextField()->text(), QStringLiteral("a b.txt"));
}

// What is offered is read once: an owner that serves its addresses once is
// one file offered, and an offer that arrives empty, pasted or dropped, does
// nothing at all.
TEST_F(ChatViewInputsTest, PastesAndDropsWhoseDataFadesOfferEachFileOnceOrNothing) {
  const QString path = Write("notes.txt", "some notes");
  const QByteArray uriList = QUrl::fromLocalFile(path).toEncoded() + "\r\n";
  input_->setFocus();
  const auto paste = [&](int serves) {
    // The clipboard takes ownership of the data, so each paste needs a new object.
    QApplication::clipboard()->setMimeData(new FadingUrls(uriList, serves));
    QTest::keyClick(input_, Qt::Key_V, Qt::ControlModifier);
  };
  // Whether the drop was taken.
  const auto drop = [&](int serves) {
    // The events merely point at this data. It can live on the stack because sendEvent returns
    // after the event has been handled.
    FadingUrls data(uriList, serves);
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Drops on a scroll area arrive at its viewport. Enter, move and drop share one data object,
    // so a read during the first two would use up a serve meant for the drop.
    QApplication::sendEvent(input_->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(input_->viewport(), &move);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(input_->viewport(), &dropped);
    return dropped.isAccepted();
  };
  EXPECT_TRUE(drop(1));
  paste(1);
  // One sheet from the drop and one from the paste: a second read that mattered would lose a file,
  // and a file offered twice would make a third sheet.
  ASSERT_EQ(Sheets().size(), 2u);
  for (const UploadFileViewController* sheet : Sheets()) {
    EXPECT_EQ(sheet->fileName(), QStringLiteral("notes.txt"));
  }

  // The format is still named but no data follows, so the drop must be declined, and neither a
  // sheet, an alert nor stray text may appear.
  EXPECT_FALSE(drop(0));
  paste(0);
  EXPECT_EQ(Sheets().size(), 2u);
  EXPECT_TRUE(app().alerts().isEmpty());
  EXPECT_TRUE(input_->toPlainText().isEmpty());
}

TEST_F(ChatViewInputsTest, ConfirmUploadsIntoTheConversationOpenAtTheStart) {
  chat_->didDragInFile(*input_, QUrl::fromLocalFile(Write("notes.txt", "some notes")));
  ASSERT_EQ(Sheets().size(), 1u);
  QTest::mouseClick(Sheets().front()->uploadButton(), Qt::LeftButton);
  EXPECT_TRUE(chat_->uploader().isUploading());
  // The view moves to c2 while the upload begun in c1 is still under way; the header checked below
  // must still name c1.
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c2"));
  ASSERT_TRUE(WaitFor([&] { return !chat_->uploader().isUploading(); }));
  const Json request = RequestEvent("POST", "/upload");
  EXPECT_EQ(HeaderValues(request, "addition"), std::vector<std::string>{"1-c1"});
}

// A click aimed at the emoji button as an upload starts must still land on
// it, and the percentage is read beside the bar, not over it.
TEST_F(ChatViewInputsTest, TheComposerKeepsItsControlsInPlaceWhileAnUploadRuns) {
  QWidget& view = *chat_->view();
  // Gives a control's rectangle in the view's coordinates, so controls with different parents can
  // be compared. A missing control is reported and yields an empty rectangle.
  const auto place = [&view](const char* name) {
    const QWidget* const control = view.findChild<QWidget*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control ? QRect(control->mapTo(&view, QPoint(0, 0)), control->size()) : QRect();
  };
  const char* const controls[] = {"_uploadButton", "_chatInputView", "_emojiButton",
                                  "_screenShotButton"};
  std::vector<QRect> before;
  for (const char* control : controls) before.push_back(place(control));
  auto* const bar = view.findChild<QWidget*>(QStringLiteral("_uploadProgressBar"));
  auto* const percentage = view.findChild<QWidget*>(QStringLiteral("_uploadProgressLabel"));
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(percentage, nullptr);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(percentage->isVisible());

  // The service holds its answer: a small file's upload would otherwise end,
  // and its bar go, while the layout settles on a busy machine.
  ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"answer", "hold"}}), "ok"));
  chat_->didDragInFile(*input_, QUrl::fromLocalFile(Write("notes.txt", "some notes")));
  ASSERT_EQ(Sheets().size(), 1u);
  QTest::mouseClick(Sheets().front()->uploadButton(), Qt::LeftButton);
  ASSERT_TRUE(chat_->uploader().isUploading());
  DrainEvents();
  // Confirms that the upload outlasted the layout pass; otherwise the positions below would be
  // those of an idle composer.
  EXPECT_TRUE(chat_->uploader().isUploading());
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(percentage->isVisible());
  EXPECT_FALSE(place("_uploadProgressBar").intersects(place("_uploadProgressLabel")));
  for (size_t i = 0; i < std::size(controls); ++i) {
    EXPECT_EQ(place(controls[i]), before[i]) << controls[i] << " moved as the upload started";
  }

  ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"answer", "normal"}}), "ok"));
  ASSERT_TRUE(WaitFor([&] { return !chat_->uploader().isUploading(); }));
  DrainEvents();
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(percentage->isVisible());
  // The controls must also be where they began once the bar has gone again.
  for (size_t i = 0; i < std::size(controls); ++i) EXPECT_EQ(place(controls[i]), before[i]);
}

TEST_F(ChatViewInputsTest, OfferedFilesThatAreNoRegularReadableFilesAreRefusedInAnAlert) {
  const QString fifo = folder_ + "/pipe";
  // Opening a FIFO that has no writer blocks, and /dev/zero has no end, so these have to be
  // refused from examination alone, without an open.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString unreadable = Write("secret.txt", "secret");
  const RecordingFileSource files(unreadable);
  const struct {
    const char* name;
    QString path;
    const char* reason;
  } cases[] = {
      {"a FIFO", fifo, "S_UPLOAD_REASON_FIFO"},
      {"a device", QStringLiteral("/dev/zero"), "S_UPLOAD_REASON_DEVICE"},
      {"a folder", folder_, "S_UPLOAD_REASON_DIRECTORY"},
      {"an unreadable file", unreadable, "S_UPLOAD_REASON_UNREADABLE"},
      {"a missing file", folder_ + "/missing.txt", "S_UPLOAD_REASON_MISSING"},
  };
  const std::vector<std::pair<const char*, std::function<void(const QString&)>>> roads = {
      {"dropped",
       [&](const QString& path) { chat_->didDragInFile(*input_, QUrl::fromLocalFile(path)); }},
      {"pasted",
       [&](const QString& path) { chat_->didPasteFile(*input_, QUrl::fromLocalFile(path)); }},
      {"chosen",
       [&](const QString& path) {
         // The path is captured by value because the chooser stays installed after this function
         // has returned.
         UploadFileChooser::setChooser([path](QWidget*, UploadFileChooser::Chosen chosen) {
           chosen(path, QStringLiteral("/"));
         });
         QTest::mouseClick(chat_->view()->findChild<QPushButton*>(QStringLiteral("_uploadButton")),
                           Qt::LeftButton);
       }},
  };
  qsizetype alerts = 0;
  for (const auto& c : cases) {
    for (const auto& [road, offer] : roads) {
      SCOPED_TRACE(std::string(c.name) + " " + road);
      offer(c.path);
      // Each offer must add exactly one alert by the time it returns, which makes 15 for five
      // cases on three roads.
      ASSERT_EQ(app().alerts().size(), ++alerts);
      EXPECT_EQ(app().alerts().back(),
                qtTrId("S_UPLOAD_REFUSED_ALERT").arg(c.path, qtTrId(c.reason)));
    }
  }
  EXPECT_TRUE(Sheets().empty());
  // Nothing was opened on either kind of thread, not even unsuccessfully.
  EXPECT_EQ(files.Opened(true), QStringList());
  EXPECT_EQ(files.Opened(false), QStringList());
  EXPECT_FALSE(service().TakeEvent(IsRequest("POST", "/upload")));
}

TEST_F(ChatViewInputsTest, APictureFilesPreviewIsReadOnAWorkerAndItsRemovalBeforeUploadIsSaid) {
  const RecordingFileSource files{QString()};
  QImage picture(900, 600, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QString path = folder_ + "/photo.png";
  ASSERT_TRUE(picture.save(path));
  chat_->didPasteFile(*input_, QUrl::fromLocalFile(path));
  ASSERT_EQ(Sheets().size(), 1u);
  UploadFileViewController* const sheet = Sheets().front();
  // The kind icon stands in until the worker's preview, at most the drawn size, comes.
  const auto isPhoto = [](const QImage& image) {
    return !image.isNull() && std::abs(image.width() * 2 - image.height() * 3) <= 3;
  };
  ASSERT_TRUE(WaitFor([&] { return isPhoto(sheet->filePreviewImage()); }))
      << sheet->filePreviewImage().width() << "x" << sheet->filePreviewImage().height();
  EXPECT_LT(sheet->filePreviewImage().width(), picture.width());
  // A single open, on a worker, made the preview.
  EXPECT_EQ(files.Opened(false), QStringList{path});
  EXPECT_EQ(files.Opened(true), QStringList());

  // The sheet was opened while the file existed, so the click has to examine the path again to
  // notice that it is gone.
  ASSERT_TRUE(QFile::remove(path));
  QTest::mouseClick(sheet->uploadButton(), Qt::LeftButton);
  EXPECT_EQ(
      app().alerts(),
      QStringList{qtTrId("S_UPLOAD_REFUSED_ALERT").arg(path, qtTrId("S_UPLOAD_REASON_MISSING"))});
  EXPECT_FALSE(chat_->uploader().isUploading());
  EXPECT_FALSE(service().TakeEvent(IsRequest("POST", "/upload")));
}

TEST_F(ChatViewInputsTest, AFileArrivesUnderTheNameTheSheetShowsAndAPictureWithOnePng) {
  const std::vector<std::function<void()>> offers = {
      [&] {
        chat_->didPasteFile(*input_, QUrl::fromLocalFile(Write("notes.py", "print('hi')\n")));
      },
      [&] {
        QImage picture(6, 4, QImage::Format_RGB32);
        picture.fill(Qt::green);
        chat_->didPasteImage(*input_, picture);
      },
  };
  std::vector<std::string> names;
  for (const auto& offer : offers) {
    offer();
    // The sheet before has closed and gone: only the last one may be asked for.
    auto* const sheet =
        app().waitForSegue<UploadFileViewController>(QStringLiteral("chat2uploadfile"), kAppWait);
    ASSERT_NE(sheet, nullptr);
    // The name is read before the click, since the sheet may not outlive it.
    names.push_back(sheet->fileName().toStdString());
    QTest::mouseClick(sheet->uploadButton(), Qt::LeftButton);
    // Uploads run one after another, so the requests arrive in the order of names and can be
    // paired with them below.
    ASSERT_TRUE(WaitFor([&] { return !chat_->uploader().isUploading(); }));
  }
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "notes.py");
  EXPECT_TRUE(QString::fromStdString(names[1]).endsWith(QStringLiteral(".png")));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Json request = RequestEvent("POST", "/upload");
    const Json& parts = json::Array(request, "parts");
    ASSERT_EQ(parts.size(), 2u) << request.dump();
    EXPECT_EQ(json::Text(parts.at(0), "filename"), name);
  }
  EXPECT_TRUE(app().alerts().isEmpty());
}

// The title goes as typed, byte for byte; only the stored file name, a
// header parameter, loses its folders and keeps to one line.
TEST_F(ChatViewInputsTest, ATypedTitleArrivesByteForByte) {
  const QString path = Write("notes.txt", "some notes");
  // Covers folder separators of both kinds, quotes, text that looks like percent escapes, line
  // breaks, parent folders, and characters outside Latin script, one of them beyond the 16-bit
  // range. Any escaping or trimming on the way would change at least one of them.
  const QString titles[] = {
      QStringLiteral("AC/DC tour"),
      QStringLiteral("Q1/Q2 \"final\" figures"),
      QStringLiteral("C:\\Reports\\2026\\q1"),
      QStringLiteral("100% sure, not %22 nor %0D%0A"),
      QStringLiteral("line one\r\nline two\r\n"),
      QStringLiteral("../../etc/passwd"),
      QStringLiteral("Gr\u00fc\u00dfe \u65e5\u672c\u8a9e \U0001F3B8 \u05e9\u05dc\u05d5\u05dd"),
  };
  for (const QString& title : titles) {
    SCOPED_TRACE(title.toStdString());
    chat_->didPasteFile(*input_, QUrl::fromLocalFile(path));
    auto* const sheet =
        app().waitForSegue<UploadFileViewController>(QStringLiteral("chat2uploadfile"), kAppWait);
    ASSERT_NE(sheet, nullptr);
    sheet->fileNameTextField()->setText(title);
    // Makes sure the text field itself altered nothing, so a difference found later comes from the
    // sending.
    ASSERT_EQ(sheet->fileNameTextField()->text(), title);
    QTest::mouseClick(sheet->uploadButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !chat_->uploader().isUploading(); }));
    const Json request = RequestEvent("POST", "/upload");
    const Json& parts = json::Array(request, "parts");
    ASSERT_EQ(parts.size(), 2u) << request.dump();
    // The second part carries the title, compared as UTF-8 bytes; the first carries the file and
    // its name.
    EXPECT_EQ(json::Text(parts.at(1), "text"), title.toStdString());
    const std::string fileName = json::Text(parts.at(0), "filename");
    EXPECT_EQ(fileName.find_first_of("/\\\"\r\n"), std::string::npos) << fileName;
    // The extension comes from the offered notes.txt, as titles such as "AC/DC tour" have none.
    EXPECT_TRUE(fileName.ends_with(".txt")) << fileName;
  }
  EXPECT_TRUE(app().alerts().isEmpty());
}

TEST_F(ChatViewInputsTest, APickedEmojiGoesInFrontOfTheSelectionAndClosesThePicker) {
  input_->setPlainText(QStringLiteral("a word"));
  QTextCursor word = input_->textCursor();
  // Anchor at 2 and cursor at 6 select "word" in "a word". The cursor is a copy, so it has to be
  // set back on the input to take effect.
  word.setPosition(2);
  word.setPosition(6, QTextCursor::KeepAnchor);
  input_->setTextCursor(word);
  QPushButton* const button =
      chat_->view()->findChild<QPushButton*>(QStringLiteral("_emojiButton"));
  EmojiViewController* const picker = OpenEmojiPicker();
  ASSERT_NE(picker, nullptr);
  QWidget* const popup = picker->view()->window();
  EXPECT_TRUE(popup->isVisible());
  // The popup has to sit above the button, so its bottom edge is compared with the button's top in
  // screen coordinates.
  EXPECT_LE(popup->geometry().bottom(), button->mapToGlobal(QPoint(0, 0)).y());

  QPushButton* const first = picker->pageView()->buttons().front();
  // The text is taken before the click, which closes the picker.
  const QString emoji = first->text();
  QTest::mouseClick(first, Qt::LeftButton);
  EXPECT_EQ(input_->toPlainText(), QStringLiteral("a ") + emoji + QStringLiteral("word"));
  // The selection still covers "word", now shifted along by the length of the emoji, rather than
  // being replaced by it.
  EXPECT_EQ(input_->textCursor().selectedText(), QStringLiteral("word"));
  EXPECT_TRUE(WaitFor([&] { return !popup->isVisible(); }));
}

}  // namespace
}  // namespace brixo::test
