#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <iterator>
#include <map>
#include <random>
#include <string>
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
      // Read as drawn: a bare domain, dots and slashes drawn alike,
      // characters that draw nothing inside the scheme or after "www", a
      // mail address; a document's href spelt in another case or with an
      // escape opens its own host.
      {u"paypal.com", evil, true},
      {u"brixo.test", evil, true},
      {u"see brixo.test for details", evil, true},
      {u"brixo\uFF0Etest/safe", evil, true},
      {u"brixo\u2024test/safe", evil, true},
      {u"brixo\u3002test", evil, true},
      {u"brixo\uFE52test", evil, true},
      {u"https\u034F://brixo.test/safe", evil, true},
      {u"https:/\uFE0F/brixo.test/safe", evil, true},
      {u"ht\U000E0100tps://brixo.test/safe", evil, true},
      {u"www\u034F.brixo.test", evil, true},
      {u"w\uFE0Fww.brixo.test", evil, true},
      {u"\u3164www.brixo.test", evil, true},
      {u"brixo.test\u2215safe", evil, true},
      {u"https:\u2215\u2215brixo.test", evil, true},
      {u"https\uFF1A\u2044\u2044brixo.test", evil, true},
      {u"mailto:boss@brixo.test", evil, true},
      {u"mailto:boss@intranet", evil, true},
      {u"boss@brixo.test", evil, true},
      {u"https://brixo.test/safe", "HTTPS://EVIL.EXAMPLE/steal", true},
      {u"https://brixo.test/safe", "https://Evil.example/steal", true},
      {u"https://brixo.test/safe", "https://evil.example/%41", true},
      // A target with no host asks whatever its text.
      {u"evil.example", "http:/\\evil.example", true},
      {u"the notes", "https:///steal", true},
      // The same host, however it is drawn.
      {u"see brixo\uFF0Etest", "https://brixo.test/x", false},
      {u"\uFF22\uFF32\uFF29\uFF38\uFF2F.test\u2215safe", "https://brixo.test/x", false},
      {u"mailto:boss@brixo.test", "mailto:boss@brixo.test", false},
      {u"write to boss@brixo.test", "mailto:boss@brixo.test?subject=hi", false},
      {u"https://brixo.test/safe", "HTTPS://BRIXO.TEST/%41", false},
      // A word that reads as a host name shows that host, a file's name too.
      {u"notes.txt", evil, true},
      // Texts that show no address.
      {u"the report", evil, false},
      {u"1.5/2 of it", evil, false},
      {u"e.g. v2.0", evil, false},
      {u"", evil, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bxk::linkNeedsQuestion(Text(c.text), QUrl(QString::fromLatin1(c.target))), c.asks)
        << Text(c.text).toStdString() << " -> " << c.target;
  }
}

// A label built of a host name, maybe a scheme, path, words and
// punctuation around it, characters that draw nothing anywhere, look-alike
// dots, slashes and colons, full-width and capital letters, and now and
// then a letter of another script: it asks exactly when the host it spells
// is not the target's.
TEST(LinkQuestionTest, EveryLabelNamingAnotherHostAsksAndNoOtherDoes) {
  std::mt19937 random(98);
  const auto pick = [&random](const auto& from) {
    return from[std::uniform_int_distribution<size_t>(0, std::size(from) - 1)(random)];
  };
  const auto chance = [&random](double p) { return std::bernoulli_distribution(p)(random); };
  const std::vector<std::u32string> hosts = {U"brixo.test",      U"evil.example",
                                             U"mail.brixo.test", U"brixo.test.evil.example",
                                             U"il.example",      U"a-b.co.uk"};
  const std::vector<std::u32string> prefixes = {U"",     U"https://",     U"http://", U"HTTPS://",
                                                U"www.", U"mailto:boss@", U"boss@"};
  const std::vector<std::u32string> suffixes = {U"",         U"/",       U"/safe",
                                                U"/a/b?q=1", U":8080/x", U"#top"};
  const std::vector<std::u32string> words = {U"see",  U"the",  U"report", U"1.5/2",
                                             U"e.g.", U"v2.0", U"Q3:"};
  const std::vector<std::u32string> around = {U"", U"(", U")", U"\u201C", U"\u201D", U",", U"."};
  const std::vector<char32_t> invisible = {0x200B, 0x2060,  0x034F, 0xFE0F, 0x00AD, 0x180E,
                                           0xFEFF, 0xE0100, 0x200D, 0x3164, 0xFFA0, 0x2064};
  const std::vector<char32_t> dots = {U'.', 0xFF0E, 0x3002, 0xFF61, 0x2024, 0xFE52};
  const std::vector<char32_t> slashes = {U'/', 0x2215, 0x2044, 0xFF0F, 0x29F8, U'\\'};
  const std::vector<char32_t> colons = {U':', 0xFF1A, 0x2236};
  const std::map<char32_t, char32_t> cyrillic = {
      {U'a', 0x0430}, {U'e', 0x0435}, {U'o', 0x043E}, {U'c', 0x0441}, {U'p', 0x0440}};
  // Draws `text` onto `out` with hidden characters; an address also with
  // look-alike signs and letters, a host with foreign letters now and then
  // (true when one went in).
  enum class Kind { kWord, kAddress, kHost };
  const auto drawn = [&](const std::u32string& text, Kind kind, std::u32string& out) {
    bool foreign = false;
    for (const char32_t c : text) {
      if (chance(0.1)) out += pick(invisible);
      if (kind == Kind::kWord) {
        out += c;
      } else if (c == U'.') {
        out += pick(dots);
      } else if (c == U'/') {
        out += pick(slashes);
      } else if (c == U':') {
        out += pick(colons);
      } else if (kind == Kind::kHost && chance(0.03) && cyrillic.count(c)) {
        out += cyrillic.at(c);
        foreign = true;
      } else if (c >= U'a' && c <= U'z' && chance(0.1)) {
        out += chance(0.5) ? c - U'a' + U'A' : c - U'a' + 0xFF41;
      } else {
        out += c;
      }
    }
    return foreign;
  };
  for (int round = 0; round < 4000; ++round) {
    std::u32string label;
    for (int i = std::uniform_int_distribution<int>(0, 2)(random); i > 0; --i) {
      drawn(pick(words), Kind::kWord, label);
      label += U' ';
    }
    const std::u32string host = pick(hosts);
    const bool showsHost = chance(0.8);
    bool foreign = false;
    std::u32string named;
    if (showsHost) {
      const std::u32string prefix = pick(prefixes);
      named = prefix == U"www." ? prefix + host : host;
      label += pick(around);
      drawn(prefix, Kind::kAddress, label);
      foreign = drawn(host, Kind::kHost, label);
      drawn(pick(suffixes), Kind::kAddress, label);
      label += pick(around);
    }
    for (int i = std::uniform_int_distribution<int>(0, 2)(random); i > 0; --i) {
      label += U' ';
      drawn(pick(words), Kind::kWord, label);
    }
    const std::u32string opened = pick(hosts);
    const QUrl target(QStringLiteral("https://%1/steal").arg(QString::fromStdU32String(opened)));
    const bool asks = showsHost && (foreign || named != opened);
    const QString text = QString::fromStdU32String(label);
    EXPECT_EQ(bxk::linkNeedsQuestion(text, target), asks)
        << text.toStdString() << " -> " << target.toString().toStdString();
  }
}

// A target with no host says so in the question rather than naming none.
TEST(LinkQuestionTest, TheQuestionSaysWhenTheTargetHasNoHost) {
  UrlSink sink;
  QStringList asked;
  const auto previous = AlertPresenter::setChooser([&](const QString& question) {
    asked.append(question);
    return false;
  });
  EXPECT_FALSE(bxk::openLinkShownAs(QStringLiteral("evil.example"),
                                    QUrl(QStringLiteral("http:/\\evil.example"))));
  AlertPresenter::setChooser(previous);
  ASSERT_EQ(asked.size(), 1);
  EXPECT_FALSE(asked[0].contains(QStringLiteral("opens ,"))) << asked[0].toStdString();
  EXPECT_TRUE(asked[0].contains(QStringLiteral("no host"))) << asked[0].toStdString();
  EXPECT_TRUE(sink.opened.empty());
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
