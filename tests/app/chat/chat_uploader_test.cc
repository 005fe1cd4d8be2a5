#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QProgressBar>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/chat/ChatUploadProgress.h"
#include "app/chat/ChatUploader.h"
#include "app/files/UploadFileViewController.h"
#include "cocoa/BXCFileOffer.h"
#include "cocoa/BXCNetworkingObject.h"
#include "core/network/file_body_reader.h"
#include "tests/app/support/app_session_fixture.h"

namespace {

using brixo::Json;
using brixo::test::WaitFor;

class ChatUploaderTest : public brixo::test::AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(SignIn("u1"), nullptr);
    bar_ = std::make_unique<QProgressBar>();
    bar_->show();
    uploader_ = std::make_unique<ChatUploader>(*bar_);
  }

  void TearDown() override {
    uploader_.reset();
    bar_.reset();
    AppSessionTest::TearDown();
  }

  bool Upload(const QByteArray& data, const char* name, const char* channelID) {
    return uploader_->uploadFile(data, QString::fromUtf8(name), QString::fromUtf8(name),
                                 QStringLiteral("pdf"), QString::fromUtf8(channelID),
                                 BXCChannelTypeChannel);
  }

  // The service holds the body of the upload, not of some other request.
  static brixo::test::TestService::Predicate IsUploadHeld() {
    return [](const Json& event) {
      return brixo::test::IsEvent("body_held")(event) &&
             brixo::json::Text(event, "target") == "/upload";
    };
  }

  std::vector<Json> Uploads() {
    std::vector<Json> uploads;
    for (const Json& request : RequestEvents()) {
      if (brixo::json::Text(request, "method") == "POST" &&
          brixo::json::Text(request, "target") == "/upload") {
        uploads.push_back(request);
      }
    }
    return uploads;
  }

  void SetAnswer(const char* answer) {
    ASSERT_TRUE(brixo::json::Bool(service().Command({{"op", "set"}, {"answer", answer}}), "ok"));
  }

  // The service has the whole upload and holds its answer.
  static brixo::test::TestService::Predicate IsAnswerHeld() {
    return [](const Json& event) {
      return brixo::test::IsEvent("answer_held")(event) &&
             brixo::json::Text(event, "target") == "/upload";
    };
  }

  bool Ended(std::chrono::milliseconds timeout = brixo::test::kAppWait) {
    return WaitFor([this] { return !uploader_->isUploading(); }, timeout);
  }

  std::unique_ptr<QProgressBar> bar_;
  std::unique_ptr<ChatUploader> uploader_;
};

TEST_F(ChatUploaderTest, ConfirmShowsTheBarSendsOneUploadForTheGivenConversationAndHidesIt) {
  // Read in slow steps, so the progress may move between its ends; how
  // often it moves depends on the socket buffers, so each move is checked
  // against the front's progress object instead of being counted.
  service().Command({{"op", "set"}, {"read", "slow"}, {"port", "https"}});
  std::vector<std::pair<int, double>> moves;
  QObject::connect(bar_.get(), &QProgressBar::valueChanged, [&](int value) {
    const auto& progress = uploader_->fileUploadProgress();
    moves.emplace_back(value, progress ? progress->fractionCompleted() : -1);
  });
  const QByteArray data(1 << 20, 'p');
  ASSERT_TRUE(Upload(data, "report final.pdf", "c1"));
  EXPECT_TRUE(bar_->isVisible());
  EXPECT_EQ(bar_->value(), 0);
  EXPECT_EQ(bar_->maximum(), 1000);
  // The slow reads alone take a second or more.
  ASSERT_TRUE(Ended(std::chrono::seconds(30)));
  EXPECT_FALSE(bar_->isVisible());

  const std::vector<Json> uploads = Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(brixo::test::HeaderValues(uploads.front(), "addition"),
            std::vector<std::string>{"1-c1"});
  const Json& parts = brixo::json::Array(uploads.front(), "parts");
  ASSERT_EQ(parts.size(), 2u) << uploads.front().dump();
  EXPECT_EQ(brixo::json::Int64(parts.at(0), "size"), data.size());
  EXPECT_EQ(brixo::json::Text(parts.at(1), "name"), "name");
  EXPECT_EQ(brixo::json::Text(parts.at(1), "text"), "report final.pdf");

  // The first move, to 0, comes before the framework hands out its progress.
  ASSERT_GE(moves.size(), 1u);
  EXPECT_EQ(moves.back().first, 1000);
  for (size_t index = 1; index < moves.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(moves[index].first, std::lround(moves[index].second * 1000));
  }
  EXPECT_TRUE(app().alerts().isEmpty());
}

// Another conversation may open while the sheet is up (from a notification,
// or another window): the sheet's file still goes where it was offered.
TEST_F(ChatUploaderTest, ASheetUploadsIntoTheConversationItWasOpenedIn) {
  uploader_->setConversation(QStringLiteral("c1"), BXCChannelTypeChannel);
  UploadFileViewController sheet;
  uploader_->prepareSheet(&sheet);
  uploader_->setConversation(QStringLiteral("s7"), BXCChannelTypeIM);
  UploadFileViewControllerDelegate& delegate = *uploader_;
  delegate.uploadFile(sheet, "bytes", QStringLiteral("a.pdf"), QStringLiteral("a.pdf"),
                      QStringLiteral("pdf"));
  ASSERT_TRUE(Ended());
  const std::vector<Json> uploads = Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(brixo::test::HeaderValues(uploads.front(), "addition"),
            std::vector<std::string>{"1-c1"});
}

// Whatever ends an upload short, its alert names the file and says why, and
// the next upload can go: refused by the service, the connection cut while
// the body goes out, the service gone when confirmed (each upload waiting
// behind the first says so too), and once it is back, an upload goes.
TEST_F(ChatUploaderTest, AnUploadThatFailsEndsWithAnAlertNamingTheFileAndWhy) {
  const auto connectionFailed = [](const char* name) {
    // The reason's detail is the transfer's own error text.
    const QStringList around = qtTrId("S_UPLOAD_NO_CONNECTION_ALERT")
                                   .arg(QString::fromUtf8(name), QStringLiteral("\x01"))
                                   .split(QChar(1));
    return testing::Truly([around](const QString& alert) {
      return around.size() == 2 && alert.startsWith(around[0]) && alert.endsWith(around[1]) &&
             alert.size() > around[0].size() + around[1].size();
    });
  };
  const QString refused =
      qtTrId("S_UPLOAD_SERVICE_FAILED_ALERT")
          .arg(QStringLiteral("refused.pdf"), QStringLiteral("HTTP status 500"));
  Route("POST", "/upload", {{"status", 500}, {"body", {{"code", 500}}}});
  ASSERT_TRUE(Upload("bytes", "refused.pdf", "c1"));
  ASSERT_TRUE(Ended());
  EXPECT_FALSE(bar_->isVisible());
  ASSERT_EQ(app().alerts(), QStringList{refused});

  service().Command({{"op", "set"}, {"read", "hold"}});
  ASSERT_TRUE(Upload(QByteArray(4 << 20, 'c'), "cut.pdf", "c1"));
  ASSERT_TRUE(service().WaitEvent(IsUploadHeld()));
  service().Kill();
  ASSERT_TRUE(Ended());
  EXPECT_FALSE(bar_->isVisible());
  ASSERT_EQ(app().alerts().size(), 2);
  EXPECT_THAT(app().alerts().back(), connectionFailed("cut.pdf"));

  ASSERT_TRUE(Upload("first", "first.pdf", "c1"));
  ASSERT_TRUE(Upload("second", "second.pdf", "c2"));
  ASSERT_TRUE(Ended());
  EXPECT_FALSE(bar_->isVisible());
  ASSERT_EQ(app().alerts().size(), 4);
  EXPECT_THAT(app().alerts()[2], connectionFailed("first.pdf"));
  EXPECT_THAT(app().alerts()[3], connectionFailed("second.pdf"));

  ASSERT_TRUE(service().StartAgain());
  ASSERT_TRUE(Upload("again", "again.pdf", "c1"));
  ASSERT_TRUE(Ended());
  EXPECT_EQ(app().alerts().size(), 4) << app().alerts().join(QStringLiteral("; ")).toStdString();
}

// A second sheet confirmed, in another conversation, while the service holds
// the answer to the first: it waits, then goes with a progress of its own.
TEST_F(ChatUploaderTest, ASecondUploadWhileOneIsHeldWaitsForItAndBothArrive) {
  std::vector<int> values;
  QObject::connect(bar_.get(), &QProgressBar::valueChanged,
                   [&](int value) { values.push_back(value); });
  UploadFileViewControllerDelegate& delegate = *uploader_;
  const auto confirm = [&](const char* channelID, const QByteArray& data, const QString& name) {
    uploader_->setConversation(QString::fromUtf8(channelID), BXCChannelTypeChannel);
    UploadFileViewController sheet;
    uploader_->prepareSheet(&sheet);
    delegate.uploadFile(sheet, data, name, name, QStringLiteral("pdf"));
  };
  SetAnswer("hold");
  confirm("c1", "first", QStringLiteral("first.pdf"));
  ASSERT_TRUE(service().WaitEvent(IsAnswerHeld()));
  // The one waiting shows beside the bar, which may stand at 100% already.
  QLabel beside;
  ChatUploadProgress::attach(*bar_, beside);
  confirm("c2", "second", QStringLiteral("second.pdf"));
  EXPECT_TRUE(uploader_->isUploading());
  EXPECT_TRUE(bar_->isVisible());
  EXPECT_EQ(Uploads().size(), 1u) << "the second waits for the first";
  EXPECT_EQ(beside.text(), QStringLiteral("%1%, 1 more queued").arg(bar_->value() / 10));

  SetAnswer("normal");
  ASSERT_TRUE(Ended());
  EXPECT_FALSE(bar_->isVisible());
  EXPECT_EQ(beside.text(), QStringLiteral("100%")) << "nothing waits any more";
  const std::vector<Json> uploads = Uploads();
  ASSERT_EQ(uploads.size(), 2u);
  const struct {
    const char* addition;
    const char* name;
    int64_t size;
  } arrived[] = {{"1-c1", "first.pdf", 5}, {"1-c2", "second.pdf", 6}};
  for (size_t i = 0; i < uploads.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(brixo::test::HeaderValues(uploads[i], "addition"),
              std::vector<std::string>{arrived[i].addition});
    const Json& parts = brixo::json::Array(uploads[i], "parts");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(brixo::json::Int64(parts.at(0), "size"), arrived[i].size);
    EXPECT_EQ(brixo::json::Text(parts.at(1), "text"), arrived[i].name);
  }
  // Each ran its bar from 0 to the end.
  const std::vector<int> ends = {1000, 0, 1000};
  EXPECT_NE(std::search(values.begin(), values.end(), ends.begin(), ends.end()), values.end())
      << ::testing::PrintToString(values);
  EXPECT_EQ(values.back(), 1000);
  EXPECT_TRUE(app().alerts().isEmpty());
}

// Far more than the sockets buffer, so most of it is still to read when the
// service holds the body; modified long ago, so that any rewrite shows.
void MakeLargeFile(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(file.resize(64 << 20));
  file.close();
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void WriteSmallFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

timespec ModifiedAt(const QString& path) {
  struct stat info = {};
  EXPECT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
  return info.st_mtim;
}

// Another process writes `bytes` over the start of the file at `path` and
// puts its modification time back, to the nanosecond, as tools that keep
// times do: size and modification time are what they were.
void RewriteKeepingTimes(const QString& path, const QByteArray& bytes) {
  const timespec before = ModifiedAt(path);
  const qint64 size = QFileInfo(path).size();
  QProcess shell;
  shell.start(
      QStringLiteral("sh"),
      {QStringLiteral("-c"),
       QStringLiteral("touch -r \"$1\" \"$1.times\" && dd of=\"$1\" conv=notrunc status=none"
                      " && touch -r \"$1.times\" \"$1\" && rm \"$1.times\""),
       QStringLiteral("sh"), path});
  ASSERT_TRUE(shell.waitForStarted());
  shell.write(bytes);
  shell.closeWriteChannel();
  ASSERT_TRUE(shell.waitForFinished());
  ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
  const timespec after = ModifiedAt(path);
  ASSERT_EQ(after.tv_sec, before.tv_sec);
  ASSERT_EQ(after.tv_nsec, before.tv_nsec);
  ASSERT_EQ(QFileInfo(path).size(), size);
}

TEST_F(ChatUploaderTest, AFileThatIsNotTheOneOfferedOrChangesAsItGoesFailsWithAnAlert) {
  const QString folder = QString::fromStdString(brixo::test::MakeTempDir("offered"));
  const QString large = folder + "/big.bin";
  const QString offered = folder + "/offered.txt";
  const QString secret = folder + "/secret.txt";
  const QString link = folder + "/link.txt";
  const QByteArray secretBytes("secret bytes no upload may carry");
  const auto set = [&](const Json& modes) {
    Json command = modes;
    command["op"] = "set";
    ASSERT_TRUE(brixo::json::Bool(service().Command(command), "ok"));
  };
  const auto failed = [](const char* name, const char* reason) {
    return qtTrId("S_UPLOAD_FAILED_ALERT").arg(QString::fromUtf8(name), QString::fromUtf8(reason));
  };
  const std::function<void()> nothing;
  const std::function<void()> makeOfferedAndSecret = [&] {
    // Anew, and not through the link a case before left.
    QFile::remove(offered);
    QFile::remove(secret);
    QFile::remove(link);
    WriteSmallFile(offered, QByteArray(secretBytes.size(), 'o'));
    WriteSmallFile(secret, secretBytes);
  };
  const struct {
    const char* name;
    const char* fileName;
    QString path;
    Json modes;
    std::function<void()> make;
    // Between the offer and the upload, or while the service holds the body.
    std::function<void()> afterOffer;
    std::function<void()> midway;
    std::function<QString()> alert;
  } cases[] = {
      {"size refused",
       "big.bin",
       large,
       {{"upload_limit", 1 << 20}},
       [&] { MakeLargeFile(large); },
       nothing,
       nothing,
       [&] {
         return qtTrId("S_UPLOAD_TOO_LARGE_ALERT")
             .arg(QStringLiteral("big.bin"),
                  QLocale().formattedDataSize(uploader_->fileUploadProgress()->totalUnitCount));
       }},
      {"a link to a same-size file put in its place after the offer", "offered.txt", offered,
       Json::object(), makeOfferedAndSecret,
       [&] {
         ASSERT_TRUE(QFile::remove(offered));
         ASSERT_TRUE(QFile::link(secret, offered));
       },
       nothing, [&] { return failed("offered.txt", brixo::FileBodyReader::kNotOffered); }},
      {"a same-size file renamed over it after the offer", "offered.txt", offered, Json::object(),
       makeOfferedAndSecret,
       [&] {
         ASSERT_EQ(std::rename(QFile::encodeName(secret).constData(),
                               QFile::encodeName(offered).constData()),
                   0);
       },
       nothing, [&] { return failed("offered.txt", brixo::FileBodyReader::kNotOffered); }},
      {"rewritten in place after the offer, its modification time put back", "offered.txt", offered,
       Json::object(), makeOfferedAndSecret, [&] { RewriteKeepingTimes(offered, secretBytes); },
       nothing, [&] { return failed("offered.txt", brixo::FileBodyReader::kNotOffered); }},
      {"rewritten through another hard link after the offer, its time put back", "offered.txt",
       offered, Json::object(),
       [&] {
         makeOfferedAndSecret();
         ASSERT_EQ(
             ::link(QFile::encodeName(offered).constData(), QFile::encodeName(link).constData()),
             0);
       },
       [&] { RewriteKeepingTimes(link, secretBytes); }, nothing,
       [&] { return failed("offered.txt", brixo::FileBodyReader::kNotOffered); }},
      {"a size of 0 that yields bytes", "status", QStringLiteral("/proc/self/status"),
       Json::object(), nothing, nothing, nothing,
       [&] { return failed("status", brixo::FileBodyReader::kSizeUnknown); }},
      {"rewritten in place midway, its modification time put back",
       "big.bin",
       large,
       {{"read", "hold"}},
       [&] { MakeLargeFile(large); },
       nothing,
       [&] { RewriteKeepingTimes(large, secretBytes); },
       [&] { return failed("big.bin", brixo::FileBodyReader::kChanged); }},
      {"removed midway",
       "big.bin",
       large,
       {{"read", "hold"}},
       [&] { MakeLargeFile(large); },
       nothing,
       [&] { ASSERT_TRUE(QFile::remove(large)); },
       [&] { return failed("big.bin", brixo::FileBodyReader::kRemoved); }},
  };
  qsizetype alerts = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.make) c.make();
    set(c.modes);
    const BXCFileOffer offer = BXCFileOffer::examine(QFile::encodeName(c.path).toStdString());
    if (c.afterOffer) c.afterOffer();
    ASSERT_TRUE(uploader_->uploadFileAtPath(offer, c.fileName, c.fileName, "bin", "c1",
                                            BXCChannelTypeChannel));
    if (c.midway) {
      ASSERT_TRUE(service().WaitEvent(IsUploadHeld()));
      c.midway();
      set({{"read", "normal"}});
    }
    ASSERT_TRUE(Ended(std::chrono::seconds(60)));
    EXPECT_FALSE(bar_->isVisible());
    ASSERT_EQ(app().alerts().size(), ++alerts);
    EXPECT_EQ(app().alerts().back(), c.alert());
    set({{"upload_limit", 0}, {"read", "normal"}});
  }
  // Only the refused size reached the service whole; nothing of the file put
  // in the offered one's place went anywhere.
  ASSERT_EQ(Uploads().size(), 1u);
  for (const Json& event : service().Events()) {
    EXPECT_EQ(event.dump().find(secretBytes.toStdString()), std::string::npos) << event.dump();
  }
}

// Once its last byte is out and the service has answered, an upload is done,
// whatever becomes of the file after: the service holds its answer while the
// file changes.
TEST_F(ChatUploaderTest, AFileChangedAfterItsLastByteIsUploadedWithoutAnAlert) {
  const QString folder = QString::fromStdString(brixo::test::MakeTempDir("sent"));
  const QString path = folder + "/report.txt";
  const QByteArray bytes("report bytes");
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"renamed", [&] { ASSERT_TRUE(QFile::rename(path, path + ".old")); }},
      {"made read-only", [&] { ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0400), 0); }},
      {"removed", [&] { ASSERT_TRUE(QFile::remove(path)); }},
      {"rewritten, its time put back", [&] { RewriteKeepingTimes(path, "REWRITTEN!!!"); }},
  };
  size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path);
    QFile::remove(path + ".old");
    WriteSmallFile(path, bytes);
    const BXCFileOffer offer = BXCFileOffer::examine(QFile::encodeName(path).toStdString());
    SetAnswer("hold");
    ASSERT_TRUE(uploader_->uploadFileAtPath(offer, "report.txt", "report.txt", "txt", "c1",
                                            BXCChannelTypeChannel));
    ASSERT_TRUE(service().WaitEvent(IsAnswerHeld()));
    c.change();
    SetAnswer("normal");
    ASSERT_TRUE(Ended());
    EXPECT_FALSE(bar_->isVisible());
    EXPECT_TRUE(app().alerts().isEmpty())
        << app().alerts().join(QStringLiteral("; ")).toStdString();
    const std::vector<Json> uploads = Uploads();
    ASSERT_EQ(uploads.size(), ++sent);
    const Json& parts = brixo::json::Array(uploads.back(), "parts");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(brixo::json::Text(parts.at(0), "text"), bytes.toStdString());
  }
}

}  // namespace
