#include <gtest/gtest.h>

#include <QProgressBar>
#include <QSignalSpy>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/chat/ChatUploader.h"
#include "tests/app/support/app_session_fixture.h"

namespace {

using brixo::Json;
using brixo::test::WaitFor;

class ChatUploaderTest : public brixo::test::AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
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
    return uploader_->upload(data, QString::fromUtf8(name), QString::fromUtf8(name),
                             QStringLiteral("pdf"), QString::fromUtf8(channelID), 1);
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

  bool Ended(std::chrono::milliseconds timeout = brixo::test::kAppWait) {
    return WaitFor([this] { return !uploader_->isUploading(); }, timeout);
  }

  std::unique_ptr<QProgressBar> bar_;
  std::unique_ptr<ChatUploader> uploader_;
};

TEST_F(ChatUploaderTest, ConfirmShowsTheBarSendsOneUploadForTheGivenConversationAndHidesIt) {
  // Read in slow steps, and more than the loopback socket buffers take in,
  // so the bytes go out over a few seconds.
  service().Command({{"op", "set"}, {"read", "slow"}, {"port", "https"}});
  QSignalSpy moves(bar_.get(), &QProgressBar::valueChanged);
  const QByteArray data(4 << 20, 'p');
  ASSERT_TRUE(Upload(data, "report final.pdf", "c1"));
  EXPECT_TRUE(bar_->isVisible());
  EXPECT_EQ(bar_->value(), 0);
  EXPECT_EQ(bar_->maximum(), 1000);
  // The slow reads alone take a few seconds.
  ASSERT_TRUE(Ended(std::chrono::minutes(1)));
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

  std::vector<int> values;
  for (const QList<QVariant>& move : moves) values.push_back(move.at(0).toInt());
  const bool between = std::any_of(values.begin(), values.end(),
                                   [](int value) { return value > 0 && value < 1000; });
  EXPECT_TRUE(between) << "the bar moves as the bytes go: " << ::testing::PrintToString(values);
  EXPECT_TRUE(app().alerts().isEmpty());
}

TEST_F(ChatUploaderTest, AFailedUploadEndsLikeASuccessfulOne) {
  Route("POST", "/upload", {{"status", 500}, {"body", {{"code", 500}}}});
  ASSERT_TRUE(Upload("bytes", "a.pdf", "c1"));
  ASSERT_TRUE(Ended());
  EXPECT_FALSE(bar_->isVisible());
  EXPECT_TRUE(app().alerts().isEmpty());
  ASSERT_TRUE(Upload("bytes", "b.pdf", "c1"));
  EXPECT_TRUE(Ended());
}

TEST_F(ChatUploaderTest, ASecondConfirmWhileOneRunsSendsNothingAndTheFirstBarKeepsRunning) {
  Route("POST", "/upload",
        {{"hold", true}, {"body", {{"code", 200}, {"data", {{"id", "B1"}, {"size", 5}}}}}});
  ASSERT_TRUE(Upload("first", "first.pdf", "c1"));
  WaitHeld();
  EXPECT_FALSE(Upload("second", "second.pdf", "c2"));
  EXPECT_TRUE(uploader_->isUploading());
  EXPECT_TRUE(bar_->isVisible());

  Release("POST", "/upload");
  ASSERT_TRUE(Ended());
  EXPECT_FALSE(bar_->isVisible());
  ASSERT_TRUE(Upload("third", "third.pdf", "c3"));
  ASSERT_TRUE(Ended());
  const std::vector<Json> uploads = Uploads();
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(brixo::test::HeaderValues(uploads.back(), "addition"),
            std::vector<std::string>{"1-c3"});
}

}  // namespace
