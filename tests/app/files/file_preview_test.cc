/*
 * Checks what a file preview shows and what it lets out: how a snippet is cut into coloured runs,
 * how pages become text, which pictures are fetched and which clicked links are opened. The view
 * tests load a page or a resource into a real FilePreviewView and watch what leaves it: addresses
 * land in a UrlSink, questions in a chooser set on AlertPresenter, picture requests in the test
 * service's RequestEvents. A chooser refers to locals of its test, so the previous one goes back
 * before any later fatal check.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <string>
#include <vector>

#include "app/files/FilePreviewView.h"
#include "app/files/SnippetHighlighter.h"
#include "app/kit/AlertPresenter.h"
#include "cocoa/Utils/BXCRuntime.h"
#include "tests/app/support/app_session_fixture.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/url_sink.h"

namespace brixo::test {
namespace {

using Kind = SnippetHighlighter::Kind;
using Span = SnippetHighlighter::Run;

// Every run of the text that is not blank.
std::vector<Span> marked(const QString& source) {
  std::vector<Span> runs;
  for (const Span& run : SnippetHighlighter::highlight(source))
    if (!run.text.trimmed().isEmpty()) runs.push_back({run.kind, run.text.trimmed()});
  return runs;
}

TEST(SnippetHighlighterTest, ColoursCodeAndMarkupByKind) {
  struct Case {
    QString source;
    std::vector<Span> runs;
  };
  const std::vector<Case> cases = {
      {R"(s = "a \" b";)",
       {{Kind::Plain, "s"},
        {Kind::Punctuation, "="},
        {Kind::String, R"("a \" b")"},
        {Kind::Punctuation, ";"}}},
      {"x // note\ny", {{Kind::Plain, "x"}, {Kind::Comment, "// note"}, {Kind::Plain, "y"}}},
      {"a /* one\ntwo */ b",
       {{Kind::Plain, "a"}, {Kind::Comment, "/* one\ntwo */"}, {Kind::Plain, "b"}}},
      {"# shell note\nls", {{Kind::Comment, "# shell note"}, {Kind::Plain, "ls"}}},
      {"return returned", {{Kind::Keyword, "return"}, {Kind::Plain, "returned"}}},
      {"n = 0x1F + 2.5e3",
       {{Kind::Plain, "n"},
        {Kind::Punctuation, "="},
        {Kind::Literal, "0x1F"},
        {Kind::Punctuation, "+"},
        {Kind::Literal, "2.5e3"}}},
      {"HashMap size_t Value",
       {{Kind::Type, "HashMap"}, {Kind::Type, "size_t"}, {Kind::Type, "Value"}}},
      {R"(<a href="x">hi</a><!-- c -->)",
       {{Kind::Tag, "<a"},
        {Kind::AttributeName, "href"},
        {Kind::Punctuation, "="},
        {Kind::AttributeValue, R"("x")"},
        {Kind::Tag, ">"},
        {Kind::Plain, "hi"},
        {Kind::Tag, "</a>"},
        {Kind::Comment, "<!-- c -->"}}},
      {"<!DOCTYPE html>", {{Kind::Declaration, "<!DOCTYPE html>"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(marked(c.source), c.runs) << c.source.toStdString();
    // marked() drops blanks, so a lost or doubled space would pass the check above. Joining the
    // untrimmed runs catches it.
    QString joined;
    for (const Span& run : SnippetHighlighter::highlight(c.source)) joined += run.text;
    EXPECT_EQ(joined, c.source) << "runs cover the text exactly";
  }
  EXPECT_EQ(SnippetHighlighter::colorOfKind(Kind::String), QColor(0x008800));
  EXPECT_EQ(SnippetHighlighter::colorOfKind(Kind::Plain), std::nullopt);
}

class FilePreviewViewTest : public AppTest {
 protected:
  // Fragments of the page that are pictures or links.
  static int elementsIn(const QTextDocument& document) {
    int elements = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        // A linked picture is one fragment and adds 1, not 2, because || joins the two answers
        // before the sum.
        elements += format.isImageFormat() || format.isAnchor();
      }
    }
    return elements;
  }

  FilePreviewView view;
};

TEST_F(FilePreviewViewTest, SnippetsStayTextExactlyAsTheyStand) {
  // Each text would change if it were read as HTML: the tags would vanish and "&amp;" would come
  // back as "&" instead of five characters.
  for (const QString& content :
       {QStringLiteral("</pre><script>alert(1)</script>"), QStringLiteral("a<b && c>d"),
        QStringLiteral("<img src=\"file:///etc/hostname\">\n&amp;")}) {
    view.loadSnippet(content);
    EXPECT_EQ(view.toPlainText(), content);
    EXPECT_EQ(elementsIn(*view.document()), 0) << content.toStdString();
  }
}

TEST_F(FilePreviewViewTest, DocumentsLoadNoLocalPicturesAndOpenNoLocalLinks) {
  const UrlSink sink;
  const QTemporaryDir folder;
  QImage red(40, 40, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(folder.filePath("red.png")));
  const QUrl local = QUrl::fromLocalFile(folder.filePath("red.png"));
  // The relative address red.png leads to the file only from inside the folder, so the test moves
  // there. The old directory is restored before the folder is deleted, and only non-fatal checks
  // stand in between, so a failing one cannot skip that step.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder.path()));
  view.loadDocument("<b>Hi</b><img src=\"" + local.toString() +
                    "\"><img src=\"red.png\"><img src=\"qrc:/images/box_more.png\">"
                    "<a href=\"file:///etc/passwd\">local</a>");
  for (const QUrl& address : {local, QUrl("red.png"), QUrl("qrc:/images/box_more.png")}) {
    const QVariant loaded = view.document()->resource(QTextDocument::ImageResource, address);
    EXPECT_TRUE(loaded.value<QImage>().isNull()) << address.toString().toStdString();
    EXPECT_TRUE(loaded.toByteArray().isEmpty()) << address.toString().toStdString();
  }
  QDir::setCurrent(before);
  EXPECT_TRUE(view.loadResource(QTextDocument::StyleSheetResource, QUrl("https://x.test/a.css"))
                  .value<QImage>()
                  .isNull());
  // No link of the page under the pointer: its text is unknown, so it asks.
  QStringList asked;
  const auto previous = AlertPresenter::setChooser([&](const QString& question) {
    asked.append(question);
    return true;
  });
  // The chooser says yes to both, so it is not the answer that keeps the file link closed: two
  // questions are asked, yet one address reaches the sink.
  emit view.anchorClicked(QUrl("file:///etc/passwd"));
  emit view.anchorClicked(QUrl("https://acme.brixo.test/x"));
  AlertPresenter::setChooser(previous);
  EXPECT_EQ(asked.size(), 2);
  ASSERT_EQ(sink.opened.size(), 1u);
  EXPECT_EQ(sink.opened.front(), QUrl("https://acme.brixo.test/x"));
  EXPECT_TRUE(view.toPlainText().startsWith("Hi"));
}

// A document's link is asked about as a message's is: by what its text
// shows, whichever way it is clicked.
TEST_F(FilePreviewViewTest, ADocumentLinkWhoseTextShowsAnotherHostAsksFirst) {
  // "answer" is what the chooser replies, "asks" whether a question must come up, "opens" whether
  // the address must reach the sink. Rows that ask nothing carry a false answer and still open,
  // which shows that the chooser had no say.
  struct Case {
    const char* text;
    const char* href;
    bool answer;
    bool asks;
    bool opens;
  };
  view.resize(FilePreviewView::kWidth, 200);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const char* const evil = "https://evil.example/steal";
  // Hrefs as Qt would not print them find their text all the same.
  QString shift;
  // Hosts are compared, not whole addresses: evil.example/other over evil.example/steal asks
  // nothing, while brixo.test/safe over the same href asks. Brackets and a missing scheme do not
  // hide a host, and "the notes" names none. In the last two rows %41 is the escaped form of A.
  for (const Case& c :
       {Case{"https://brixo.test/safe", evil, false, true, false},
        Case{"(brixo.test/safe)", evil, true, true, true},
        Case{"https://evil.example/other", evil, false, false, true},
        Case{"the notes", evil, false, false, true},
        Case{"https://brixo.test/safe", "HTTPS://EVIL.EXAMPLE/steal", false, true, false},
        Case{"https://brixo.test/safe", "https://Evil.example/steal", false, true, false},
        Case{"https://brixo.test/safe", "https://evil.example/%41", false, true, false},
        Case{"https://evil.example/A", "https://evil.example/%41", false, false, true}}) {
    SCOPED_TRACE(std::string(c.text) + " " + c.href);
    const UrlSink sink;
    QStringList asked;
    const auto previous = AlertPresenter::setChooser([&](const QString& question) {
      asked.append(question);
      return c.answer;
    });
    // Each case's link stands further right, so that two clicks in a row
    // never make a double click.
    shift += QStringLiteral("--");
    // The three-argument arg() fills all markers in one pass, so the %41 inside an href stays as
    // it is and is not taken for a place marker.
    view.loadDocument(QStringLiteral("<p>see %1 <a href=\"%2\">%3</a> now</p>")
                          .arg(shift, QString::fromLatin1(c.href), QString::fromLatin1(c.text)));
    QTextCursor onLink(view.document());
    // Two characters into the link's text, the cursor's rectangle lies within the link and not on
    // its edge. cursorRect() answers in viewport coordinates, which is why the click goes to the
    // viewport and not to the view.
    onLink.setPosition(view.toPlainText().indexOf(QString::fromLatin1(c.text)) + 2);
    const QPoint at = view.cursorRect(onLink).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    // Must come before the ASSERTs: a failing one returns from the test and would leave a chooser
    // that refers to this turn's "asked" and "c".
    AlertPresenter::setChooser(previous);
    ASSERT_EQ(asked.size(), c.asks ? 1 : 0);
    if (c.asks) {
      EXPECT_TRUE(asked[0].contains(QStringLiteral("evil.example")));
    }
    ASSERT_EQ(sink.opened.size(), c.opens ? 1U : 0U);
    if (c.opens) {
      EXPECT_EQ(sink.opened[0], QUrl(QString::fromLatin1(c.href)));
    }
  }
}

// Every https host reaches the local test service, whose certificate names
// the look-alike hosts too: a fetch from any of them shows there.
class DocumentPicturesTest : public AppSessionTest {};

TEST_F(DocumentPicturesTest, DocumentsFetchPicturesOnlyFromTheServiceOverHttps) {
  const BXCServiceSettings settings = BXCCurrentServiceSettings();
  const std::string domain = settings.service_domain;
  // The refused rows are near misses. With a domain of d.test, "d.test.evil.example" merely begins
  // with it, and "evild.test" ends with it but lacks the dot that would make it a subdomain. The
  // http row has an accepted host and port 443, so its scheme alone must rule it out.
  const struct {
    std::string host;
    std::string address;
    bool fetched;
  } cases[] = {
      {"tracker.example", "https://tracker.example/p.png", false},
      {domain + ".evil.example", "https://" + domain + ".evil.example/p.png", false},
      {"evil" + domain, "https://evil" + domain + "/p.png", false},
      {"acme." + domain, "http://acme." + domain + ":443/p.png", false},
      {"acme." + domain, "https://acme." + domain + "/p.png", true},
      {settings.box_host, "https://" + settings.box_host + "/p.png", true},
  };
  FilePreviewView view;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.address);
    const size_t before = RequestEvents().size();
    view.loadResource(QTextDocument::ImageResource, QUrl(QString::fromStdString(test.address)));
    // An expected fetch ends the wait as soon as it shows. A refusal can only be seen as silence,
    // so it costs the full 300 ms, and a request slower than that is left to the loop at the end.
    const bool fetched = WaitFor([&] { return RequestEvents().size() > before; },
                                 test.fetched ? kAppWait : std::chrono::milliseconds(300));
    EXPECT_EQ(fetched, test.fetched);
    if (fetched) {
      EXPECT_EQ(json::Text(RequestEvents().back(), "host"), test.host);
    }
  }
  // A refused host's fetch that arrived late, during a later case's wait.
  for (const Json& request : RequestEvents()) {
    const std::string host = json::Text(request, "host");
    EXPECT_TRUE(host == "acme." + domain || host == settings.box_host) << host;
  }
}

TEST_F(FilePreviewViewTest, ALoadIsAnnouncedLaterAndTheHeightFollowsTheText) {
  int loads = 0;
  // Disconnects at the end of the test, before the counter goes.
  const QObject counting;
  QObject::connect(&view, &FilePreviewView::pageLoaded, &counting, [&loads] { ++loads; });
  view.loadDocument(QStringLiteral("one line"));
  EXPECT_EQ(loads, 0) << "never inside the load";
  ASSERT_TRUE(WaitFor([&loads] { return loads == 1; }));
  const double oneLine = view.pageHeight();
  // The line breaks must survive the load, since folded into blanks they would not give four
  // lines. The height is read without waiting for pageLoaded, so it has to be up to date when
  // loadDocument returns. Three more lines must add over 40, a little more than 13 each.
  view.loadDocument(QStringLiteral("one\ntwo\nthree\nfour"));
  EXPECT_GT(view.pageHeight(), oneLine + 40);
  EXPECT_GT(oneLine, 20);
}

}  // namespace
}  // namespace brixo::test
