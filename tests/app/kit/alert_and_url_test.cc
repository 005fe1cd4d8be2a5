/*
 * Checks which addresses are handed to the desktop and how alerts show their text and buttons.
 * UrlSink records the addresses that would be opened. The alert tests queue a timer first, because
 * the alert blocks in its own event loop; the timer's callback inspects the box and closes it,
 * after which the test compares what was noted.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <vector>

#include "app/kit/AlertPresenter.h"
#include "app/kit/ExternalUrl.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/url_sink.h"

namespace brixo::test {
namespace {

TEST(ExternalUrlTest, OnlyWebAndMailAddressesReachTheDesktop) {
  struct Case {
    const char* url;
    bool opened;
  };
  // The upper-case HTTPS passes because QUrl lowers the scheme when it parses. The empty string
  // gives a URL without a scheme, which is refused.
  const std::vector<Case> cases = {
      {"https://acme.brixo.test/forgot", true},
      {"http://example.org/a?b=c", true},
      {"HTTPS://example.org/", true},
      {"mailto:someone@example.org", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org/file", false},
      {"brixo://channel/c1", false},
      {"", false},
  };
  UrlSink sink;
  for (const Case& c : cases) {
    sink.opened.clear();
    const QUrl url(QString::fromLatin1(c.url));
    EXPECT_EQ(openExternalUrl(url), c.opened) << c.url;
    EXPECT_EQ(sink.opened.size(), c.opened ? 1u : 0u) << c.url;
    if (c.opened && !sink.opened.empty()) {
      EXPECT_EQ(sink.opened[0], url);
    }
  }
}

TEST(AlertPresenterTest, ModalAlertShowsMarkupAsPlainTextWithOneButton) {
  // These starting values differ from the expected ones, so a callback that did not run cannot
  // pass unnoticed.
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  qsizetype buttons = -1;
  // The alert runs its own loop; look at it from inside and dismiss it.
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(
        WaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }));
    auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    text = box->text();
    format = box->textFormat();
    buttons = box->buttons().size();
    box->accept();
  });
  AlertPresenter::present(QStringLiteral("<b>x</b>"));
  EXPECT_EQ(text, QStringLiteral("<b>x</b>"));
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(buttons, 1);
}

// A question's button titles come from the strings table: each "&" shows,
// none marks a mnemonic.
TEST(AlertPresenterTest, QuestionButtonsShowTheirTitlesLiterally) {
  QStringList shown;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(
        WaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }));
    auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    for (const QAbstractButton* button : box->buttons()) {
      // iconText() drops a mnemonic's "&" and turns "&&" into "&". "Save && leave" thus reads
      // "Save & leave", while an unescaped title would lose its "&".
      shown.append(QAction(button->text()).iconText());
    }
    // Rejecting the box stands for a "no", so confirm() returns false.
    box->reject();
  });
  EXPECT_FALSE(AlertPresenter::confirm(QStringLiteral("Leave?"), QStringLiteral("Save & leave"),
                                       QStringLiteral("Stay & read")));
  // Sorted so that the order in which the box lists its buttons does not matter.
  shown.sort();
  EXPECT_EQ(shown.join('|').toStdString(), "Save & leave|Stay & read");
}

}  // namespace
}  // namespace brixo::test
