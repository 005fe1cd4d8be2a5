#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <vector>

#include "app/kit/AlertPresenter.h"
#include "app/kit/LinkQuestion.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/url_sink.h"

namespace brixo::test {
namespace {

// UTF-16 in, so that invisible characters stand as written.
QString Text(const char16_t* text) { return QStringView(text).toString(); }

TEST(LinkQuestionTest, ALinkIsAskedAboutWhenItsTextShowsAnotherHost) {
  struct Case {
    const char16_t* text;
    const char* target;
    bool asks;
  };
  const char* const evil = "https://evil.example/steal";
  const std::vector<Case> cases = {
      {u"https://brixo.test/safe", evil, true},
      {u"brixo.test/safe", evil, true},
      {u"(https://brixo.test/safe)", evil, true},
      {u"\u201Chttps://brixo.test/safe\u201D.", evil, true},
      {u"https://brixo.test/safe now", evil, true},
      {u"see https://brixo.test/safe", evil, true},
      {u"read:https://brixo.test/safe", evil, true},
      {u"\u200Bhttps://brixo.test/safe", evil, true},
      {u"\u2060https://brixo.test/safe", evil, true},
      {u"\u00ADhttps://brixo.test/safe", evil, true},
      {u"https://brixo\u200B.test/safe", evil, true},
      {u"www.brixo.test", evil, true},
      // A host that ends with the host shown is another host.
      {u"https://il.example/steal", evil, true},
      {u"il.example/steal", evil, true},
      // Cyrillic letters drawn as "apple.com", opening their own host.
      {u"https://\u0430\u0440\u0440\u04CF\u0435.com/", "https://xn--80ak6aa92e.com/", true},
      {u"https://\u0430\u0440\u0440\u04CF\u0435.com/", "https://apple.com/", true},
      // One script, in its ASCII form or not, case and trailing dot aside.
      {u"https://\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444/",
       "https://xn--e1afmkfd.xn--p1ai/", false},
      {u"https://brixo.test./safe", "https://brixo.test/safe", false},
      {u"https://brixo.test/safe", "https://brixo.test./safe", false},
      {u"HTTPS://BRIXO.Test/safe", "https://brixo.test/other", false},
      {u"brixo.test/safe", "https://brixo.test/safe", false},
      {u"(\u200Bhttps://brixo.test/safe)", "https://brixo.test/safe", false},
      {u"https://evil.example/other", evil, false},
      // Texts that show no address.
      {u"the report", evil, false},
      {u"1.5/2 of it", evil, false},
      {u"notes.txt", evil, false},
      {u"", evil, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bxk::linkNeedsQuestion(Text(c.text), QUrl(QString::fromLatin1(c.target))), c.asks)
        << Text(c.text).toStdString() << " -> " << c.target;
  }
}

// Return in the question cancels: it never opens the link by default.
TEST(LinkQuestionTest, TheQuestionNamesTheRealHostAndReturnCancels) {
  UrlSink sink;
  QString question;
  QString defaultTitle;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(
        WaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }));
    auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    question = box->text();
    if (box->defaultButton()) defaultTitle = box->defaultButton()->text();
    QTest::keyClick(box, Qt::Key_Return);
    if (QApplication::activeModalWidget() == box) box->reject();
  });
  EXPECT_FALSE(bxk::openLinkShownAs(QStringLiteral("https://brixo.test/safe"),
                                    QUrl(QStringLiteral("https://evil.example/steal"))));
  EXPECT_TRUE(question.contains(QStringLiteral("evil.example"))) << question.toStdString();
  EXPECT_EQ(defaultTitle, qtTrId("S_BUTTON_TITLE_CANCEL"));
  EXPECT_TRUE(sink.opened.empty());
}

}  // namespace
}  // namespace brixo::test
