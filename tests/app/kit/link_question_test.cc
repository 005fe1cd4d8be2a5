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
#include <set>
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
      // Addresses a reader sees: IP addresses, one-label hosts with a port or
      // a path, the host beside a user name, a possessive, every recipient.
      {u"10.0.0.1", evil, true},
      {u"Router admin: 192.168.0.1/admin", evil, true},
      {u"Router admin: 192.168.0.1/admin", "http://192.168.0.1/admin", false},
      {u"[2001:db8::1]:8080", evil, true},
      {u"https://[2001:DB8::1]/x", "https://[2001:db8:0::1]/y", false},
      {u"localhost:8080/admin", evil, true},
      {u"localhost:8080/admin", "http://localhost:8080/admin", false},
      {u"intranet/wiki", evil, true},
      {u"see brixo.test's page", evil, true},
      {u"see brixo.test\u2019s page", evil, true},
      {u"see brixo.test's page", "https://brixo.test/page", false},
      {u"https://brixo.test@evil.example", "https://brixo.test@evil.example", true},
      {u"https://brixo.test@evil.example", evil, true},
      {u"boss@brixo.test", "mailto:evil@evil.example,boss@brixo.test", true},
      {u"boss@brixo.test", "mailto:boss@brixo.test?cc=evil@evil.example", true},
      {u"boss@brixo.test", "mailto:boss@brixo.test?bcc=evil%40evil.example", true},
      {u"boss@brixo.test, cc@evil.example", "mailto:boss@brixo.test,cc@evil.example", false},
      {u"boss@brixo.test", "mailto:boss@brixo.test,ceo@brixo.test", false},
      // A label that may draw its characters in another order asks.
      {u"\u202Ea/tset.oxirb//:sptth", "https://evil.example/x", true},
      {u"\u202Ea/tset.oxirb//:sptth", "https://brixo.test/a", true},
      {u"the \u2067report\u2069", evil, true},
      {u"\u202Athe report\u202C", evil, true},
      // Texts that show no address.
      {u"the report", evil, false},
      {u"at 10:30, 24/7 or 1/2", evil, false},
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

// One address of a generated label: its text and the hosts it shows, in
// the form they are compared in.
struct Shown {
  std::u32string text;
  std::set<std::u32string> hosts;
};

// Labels of addresses of every form a reader reads as one (dotted names,
// IPv4 and IPv6 addresses, one-label hosts with a port or a path, a host
// beside a user name, mail addresses and "mailto:" lists), with words,
// punctuation, possessives and hidden characters around them and now and
// then a bidi control anywhere, against targets on one of their hosts or
// another: the link asks exactly when the label holds a bidi control or
// shows a host the target does not open, or not all it opens.
class LabelGenerator {
 public:
  explicit LabelGenerator(unsigned seed) : random_(seed) {}

  Shown label() {
    Shown shown;
    for (int i = number(0, 3); i > 0; --i) {
      if (!shown.text.empty()) shown.text += U' ';
      if (chance(0.5)) {
        shown.text += pick(words_);
        continue;
      }
      const Shown address = this->address();
      shown.text += pick(before_) + address.text + pick(after_);
      shown.hosts.insert(address.hosts.begin(), address.hosts.end());
    }
    return shown;
  }

  // A target on one of `shown`'s hosts or any other, and the hosts it opens.
  Shown target(const std::set<std::u32string>& shown) {
    if (chance(0.3)) {
      Shown mail{U"mailto:", {}};
      std::set<std::u32string> shownNames;
      for (const std::u32string& name : names_) {
        if (shown.count(name)) shownNames.insert(name);
      }
      for (int i = number(1, 2); i > 0; --i) {
        const std::u32string host =
            chance(0.5) && !shownNames.empty() ? first(shownNames) : pick(names_);
        mail.text += (mail.hosts.empty() ? U"" : U",") + std::u32string(U"a@") + host;
        mail.hosts.insert(host);
      }
      return mail;
    }
    const std::u32string host = chance(0.6) && !shown.empty() ? first(shown) : anyHost();
    const bool literal = host.find(U':') != std::u32string::npos;
    return {U"https://" + (literal ? U"[" + host + U"]" : host) + U"/x", {host}};
  }

  // Puts a bidi control somewhere in the text now and then; true when it did.
  bool maybeReorder(std::u32string& text) {
    if (!chance(0.05)) return false;
    text.insert(static_cast<size_t>(number(0, static_cast<int>(text.size()))), 1, pick(bidi_));
    return true;
  }

 private:
  Shown address() {
    switch (number(0, 5)) {
      case 0: {
        const std::u32string host = pick(names_);
        return {schemeOrNot() + hidden(host) + pick(ports_) + pick(paths_), {host}};
      }
      case 1: {
        const std::u32string host = pick(ipv4_);
        return {schemeOrNot() + host + pick(paths_), {host}};
      }
      case 2: {
        const auto& [literal, host] = pick(ipv6_);
        return {schemeOrNot() + literal + pick(ports_) + pick(paths_), {host}};
      }
      case 3: {
        const std::u32string host = pick(oneLabel_);
        return {schemeOrNot() + host + (chance(0.5) ? U":8080" : U"") + U"/wiki", {host}};
      }
      case 4: {
        const std::u32string user = chance(0.5) ? pick(names_) : U"boss";
        const std::u32string host = pick(names_);
        Shown shown{U"https://" + user + U"@" + host + pick(paths_), {host}};
        if (user != U"boss") shown.hosts.insert(user);
        return shown;
      }
      default: {
        Shown mail{chance(0.5) ? U"mailto:" : U"", {}};
        for (int i = mail.text.empty() ? 1 : number(1, 2); i > 0; --i) {
          const std::u32string host = pick(names_);
          mail.text += (mail.hosts.empty() ? U"" : U",") + std::u32string(U"boss@") + host;
          mail.hosts.insert(host);
        }
        return mail;
      }
    }
  }

  std::u32string schemeOrNot() { return chance(0.5) ? pick(schemes_) : U""; }

  // Characters that draw nothing, now and then, inside a host name.
  std::u32string hidden(const std::u32string& host) {
    std::u32string drawn;
    for (const char32_t c : host) {
      drawn += c;
      if (chance(0.05)) drawn += pick(invisible_);
    }
    return drawn;
  }

  std::u32string anyHost() {
    switch (number(0, 3)) {
      case 0:
        return pick(ipv4_);
      case 1:
        return pick(ipv6_).second;
      case 2:
        return pick(oneLabel_);
      default:
        return pick(names_);
    }
  }

  std::u32string first(const std::set<std::u32string>& hosts) {
    auto at = hosts.begin();
    std::advance(at, number(0, static_cast<int>(hosts.size()) - 1));
    return *at;
  }

  int number(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
  template <typename T>
  const T& pick(const std::vector<T>& from) {
    return from[static_cast<size_t>(number(0, static_cast<int>(from.size()) - 1))];
  }

  std::mt19937 random_;
  const std::vector<std::u32string> names_ = {U"brixo.test", U"evil.example", U"mail.brixo.test"};
  const std::vector<std::u32string> ipv4_ = {U"10.0.0.1", U"192.168.0.1"};
  const std::vector<std::pair<std::u32string, std::u32string>> ipv6_ = {
      {U"[2001:db8::1]", U"2001:db8::1"}, {U"[::1]", U"::1"}, {U"[2001:DB8:0::1]", U"2001:db8::1"}};
  const std::vector<std::u32string> oneLabel_ = {U"intranet", U"localhost"};
  const std::vector<std::u32string> schemes_ = {U"https://", U"http://", U"HTTPS://"};
  const std::vector<std::u32string> ports_ = {U"", U"", U":8080"};
  const std::vector<std::u32string> paths_ = {U"", U"/", U"/a/b?q=1", U"#top"};
  const std::vector<std::u32string> words_ = {U"see",  U"the",  U"report", U"1.5/2",
                                              U"e.g.", U"v2.0", U"10:30",  U"Q3:"};
  const std::vector<std::u32string> before_ = {U"", U"", U"(", U"\u201C", U"<"};
  const std::vector<std::u32string> after_ = {U"",  U"",   U")",       U"\u201D", U",",
                                              U".", U"'s", U"\u2019s", U"!",      U">"};
  const std::vector<char32_t> invisible_ = {0x200B, 0x2060, 0x00AD, 0xFEFF};
  const std::vector<char32_t> bidi_ = {0x202A, 0x202B, 0x202C, 0x202D, 0x202E,
                                       0x2066, 0x2067, 0x2068, 0x2069};
};

TEST(LinkQuestionTest, ALabelAsksExactlyWhenAHostItShowsIsNotTheTargets) {
  LabelGenerator generate(105);
  int asked = 0;
  for (int round = 0; round < 5000; ++round) {
    Shown label = generate.label();
    const Shown target = generate.target(label.hosts);
    const bool reordered = generate.maybeReorder(label.text);
    const bool asks = reordered || (!label.hosts.empty() && label.hosts != target.hosts);
    asked += asks ? 1 : 0;
    const QString text = QString::fromStdU32String(label.text);
    const QUrl url(QString::fromStdU32String(target.text));
    EXPECT_EQ(bxk::linkNeedsQuestion(text, url), asks)
        << text.toStdString() << " -> " << url.toString().toStdString();
  }
  // Both answers are well represented.
  EXPECT_GT(asked, 1000);
  EXPECT_LT(asked, 4000);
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
