/*
 * Checks the BXKUtils helpers against tables of inputs and expected results, and the error alert
 * by what it shows. Two tests change process-wide state, one the source of the machine id and the
 * other the default locale, and each puts back the earlier value as its last step so that later
 * tests don't inherit the change.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <limits>
#include <vector>

#include "app/kit/BXKAlert.h"
#include "app/kit/BXKUtils.h"
#include "tests/app/support/modal_alert.h"

namespace brixo::test {
namespace {

TEST(BXKUtilsTest, ImageSizeFitsTheBoxKeepingItsAspectAndNeverGrows) {
  struct Case {
    QSizeF origin;
    QSizeF expected;
  };
  const QSizeF box(200, 150);
  // A zero side takes the box's side, so 0 x 50 becomes 200 x 50. Otherwise the smaller of the two
  // side ratios, capped at 1, scales both sides: 400 x 100 has ratios 0.5 and 1.5 and becomes 200
  // x 50, while 100 x 100 stays. 201 x 1 keeps its fractional height, so results aren't rounded to
  // whole pixels.
  const std::vector<Case> cases = {
      {{0, 0}, {200, 150}},     {{400, 100}, {200, 50}},  {{100, 300}, {50, 150}},
      {{100, 100}, {100, 100}}, {{0, 50}, {200, 50}},     {{50, 0}, {50, 150}},
      {{800, 600}, {200, 150}}, {{200, 150}, {200, 150}}, {{201, 1}, {200, 200.0 / 201}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BXKUtils::imageSizeWithOriginSize(c.origin, box), c.expected)
        << c.origin.width() << "x" << c.origin.height();
  }
  // No side of the box to fit into gives no size rather than no number.
  EXPECT_EQ(BXKUtils::imageSizeWithOriginSize({0, 0}, {0, 150}), QSizeF(0, 0));
  EXPECT_EQ(BXKUtils::imageSizeWithOriginSize({40, 30}, {200, 0}), QSizeF(0, 0));
}

TEST(BXKUtilsTest, CharacterCountCountsWhatTheUserSeesAsOneCharacter) {
  struct Case {
    QString text;
    BXKRange range;
    qsizetype expected;
  };
  const QString grinning = QString::fromUtf8("\U0001F600");
  const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA");
  const QString accented = QStringLiteral("e") + QChar(0x0301);
  const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
  // Ranges are in UTF-16 units, the expected values in visible characters. The string of nine
  // units is 2 for the accented e, 4 for the flag, 2 for the emoji and 1 for x, which makes 4
  // characters. A negative start moves to 0 with the length kept, so {-1, 2} of "abc" counts 2.
  const std::vector<Case> cases = {
      {grinning, {0, 2}, 1},
      {QStringLiteral("abc"), {0, 3}, 3},
      {QStringLiteral("abc"), {1, 0}, 0},
      {QString(), {0, 0}, 0},
      {flag, {0, 4}, 1},
      {accented, {0, 2}, 1},
      {family, {0, family.size()}, 1},
      {QStringLiteral("a") + grinning + QStringLiteral("b"), {1, 3}, 2},
      {accented + flag + grinning + QStringLiteral("x"), {0, 9}, 4},
      // A range past the end counts what the text has.
      {QStringLiteral("abc"), {1, 10}, 2},
      {QStringLiteral("abc"), {5, 2}, 0},
      {QStringLiteral("abc"), {-1, 2}, 2},
  };
  for (const Case& c : cases) {
    // The count comes back in both fields of the range, location as well as length.
    EXPECT_EQ(BXKUtils::rangeAdjustEmojiString(c.text, c.range), (BXKRange{c.expected, c.expected}))
        << c.text.toStdString() << " at " << c.range.location << "+" << c.range.length;
  }
}

TEST(BXKUtilsTest, TeamPagesAreHttpsOnTheTeamHost) {
  using Builder = std::optional<QUrl> (*)(const QString&);
  struct Page {
    Builder build;
    const char* path;
  };
  const std::vector<Page> pages = {
      {&BXKUtils::profileURLFromSubdomain, "/account/setting"},
      {&BXKUtils::forgotPasswordURLFromSubdomain, "/forgot"},
      {&BXKUtils::serviceURLFromSubdomain, "/services"},
      {&BXKUtils::invitesURLFromSubdomain, "/admin/invites"},
      {&BXKUtils::helpURLFromSubdomain, "/help"},
      {&BXKUtils::dashboardURLFromSubdomain, "/dashboard"},
      {&BXKUtils::teamSettingURLFromSubdomain, "/admin"},
  };
  // Each of these would put something other than one label into the host.
  const QStringList refused = {
      QString(),
      QStringLiteral("a.b"),
      QStringLiteral("x/y"),
      QStringLiteral("-a"),
      QStringLiteral("a-"),
      QStringLiteral("a b"),
      QString(64, QLatin1Char('a')),
      QStringLiteral("evil.example#"),
      QStringLiteral("a@b"),
      QStringLiteral("a:1"),
      QString::fromUtf8("caf\u00e9"),
  };
  for (const Page& page : pages) {
    const std::optional<QUrl> url = page.build(QStringLiteral("acme"));
    ASSERT_TRUE(url) << page.path;
    EXPECT_EQ(url->toString(), QStringLiteral("https://acme.brixo.test") + page.path);
    EXPECT_EQ(url->host(), QStringLiteral("acme.brixo.test"));
    // A DNS label holds at most 63 characters, so this one passes while the one of 64 in the
    // refused list doesn't.
    EXPECT_TRUE(page.build(QString(63, QLatin1Char('a'))).has_value()) << page.path;
    EXPECT_TRUE(page.build(QStringLiteral("team-1")).has_value()) << page.path;
    for (const QString& subdomain : refused) {
      EXPECT_FALSE(page.build(subdomain).has_value())
          << page.path << " " << subdomain.toStdString();
    }
  }
}

TEST(BXKUtilsTest, DeviceIdIsAStableDigestOfTheMachineIdNeverTheIdItself) {
  const QByteArray machine = "0123456789abcdef0123456789abcdef";
  // The setter returns the source it replaces, kept for the last line. The lambda refers to a
  // local variable, so it must not stay installed after this test.
  const BXKUtils::MachineIdSource previous =
      BXKUtils::setMachineIdSource([&machine] { return machine; });
  const std::optional<QString> id = BXKUtils::serialNumber();
  ASSERT_TRUE(id);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(*id).hasMatch())
      << id->toStdString();
  EXPECT_EQ(BXKUtils::serialNumber(), id);
  // The machine id is itself 32 hex digits, so the pattern above can't tell a digest from the raw
  // id; these two checks do.
  EXPECT_NE(id->toLatin1(), machine);
  EXPECT_FALSE(id->contains(QString::fromLatin1(machine.left(8))));

  BXKUtils::setMachineIdSource([] { return QByteArray("another machine"); });
  // The id follows the current source, so an earlier result must not be reused after a change.
  EXPECT_NE(BXKUtils::serialNumber(), id);

  // An empty machine id gives no device id, rather than a digest of nothing that many machines
  // would share.
  BXKUtils::setMachineIdSource([] { return QByteArray(); });
  EXPECT_EQ(BXKUtils::serialNumber(), std::nullopt);

  // The system's own id, where the machine has one.
  BXKUtils::setMachineIdSource({});
  // The expectation depends on the system, so the test holds on machines with and without an id.
  EXPECT_EQ(BXKUtils::serialNumber().has_value(), !QSysInfo::machineUniqueId().isEmpty());
  BXKUtils::setMachineIdSource(previous);
}

TEST(BXKUtilsTest, ByteCountsReadInDecimalUnits) {
  struct Case {
    quint64 length;
    const char* expected;
  };
  // Units step at 1000: 999 is still in bytes and 1000 is the first kB. The largest unsigned
  // value, about 18.4 EB, reads as the largest signed one, 9.2 EB.
  const std::vector<Case> cases = {
      {0, "0 bytes"},
      {999, "999 bytes"},
      {1000, "1.0 kB"},
      {1500000, "1.5 MB"},
      {std::numeric_limits<quint64>::max(), "9.2 EB"},
  };
  const QLocale previous;
  // The decimal separator depends on the default locale, so it is fixed for the comparison.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  for (const Case& c : cases) {
    EXPECT_EQ(BXKUtils::fileLengthStringWithLength(c.length), QLatin1String(c.expected))
        << c.length;
  }
  QLocale::setDefault(previous);
}

TEST(BXKAlertTest, ErrorDescriptionIsShownAsPlainTextWithOneButton) {
  const ShownAlert shown = DismissModalAlert([] {
    BXKAlert::alertError({"BXCErrorDomain", 7, "<b>x</b>"});
  });
  EXPECT_EQ(shown.text, QStringLiteral("<b>x</b>"));
  // The text would compare equal even if its tags were rendered as bold, so the format is checked
  // too.
  EXPECT_EQ(shown.format, Qt::PlainText);
  EXPECT_EQ(shown.buttons, 1);
}

}  // namespace
}  // namespace brixo::test
