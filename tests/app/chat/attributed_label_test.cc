/*
 * Checks what BXKAttributedLabel makes of a message: which characters it styles, where its links
 * lie, and what the mouse, a tooltip, the clipboard and a screen reader get from them. Show sends
 * a text through the message formatter and hands the label the results, so the markup tests cover
 * both classes together. FormatAt reads one character's format back from the label's document, and
 * Coloured and Where use it to turn a whole label into a value that can be compared at once. The
 * click tests need a label on screen, take their points from the links' rectangles and catch
 * opened addresses in a UrlSink.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/chat/BXKAttributedLabel.h"
#include "app/kit/AlertPresenter.h"
#include "cocoa/BXCMessageFormatter.h"
#include "support/seeded_draw.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/mouse_events.h"
#include "tests/app/support/url_sink.h"

namespace brixo::test {
namespace {

// Compared with the full ARGB value, alpha included.
constexpr QRgb kLinkColor = 0xFF51BCB6;
// An inline image takes up one character of a QTextDocument, and this is the character it appears
// as. A swatch therefore counts as one index in the positions below.
const QChar kSwatch(QChar::ObjectReplacementCharacter);

// What the row builders do with a message text.
void Show(BXKAttributedLabel& label, const std::string& text) {
  std::vector<BXCMessageCheckingResult> results;
  // The callback fills results while this call runs, and the call returns the text without its
  // markup. The label needs both, so it gets them afterwards.
  const std::string display = BXCMessageFormatter::defaultFormatter()->enumerateMatchesInString(
      text, [&results](const BXCMessageCheckingResult& result, unsigned, bool*,
                       const std::string&) { results.push_back(result); });
  // Replaces what the label showed: a second Show on the same label leaves the new text alone.
  label.addMessageCheckingResults(results, QString::fromStdString(display));
}

QTextCharFormat FormatAt(const BXKAttributedLabel& label, qsizetype index) {
  QTextCursor cursor(const_cast<QTextDocument*>(&label.document()));
  // A cursor's charFormat describes the character before it, so the format of character 0 is read
  // from position 1. The const_cast is there because QTextCursor wants a mutable document; nothing
  // is changed through it.
  cursor.setPosition(static_cast<int>(index) + 1);
  return cursor.charFormat();
}

// The colour run of one character, 0 when it has none.
QRgb ColorAt(const BXKAttributedLabel& label, qsizetype index) {
  const QTextCharFormat format = FormatAt(label, index);
  // An unset brush still reports a colour, black, so the property is asked for first. Otherwise
  // unstyled text would look like text coloured black.
  return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color().rgba() : 0;
}

// The indexes of the characters coloured `rgb`.
std::vector<qsizetype> Coloured(const BXKAttributedLabel& label, QRgb rgb) {
  std::vector<qsizetype> indexes;
  const qsizetype size = label.stringValue().size();
  for (qsizetype i = 0; i < size; ++i) {
    if (ColorAt(label, i) == rgb) indexes.push_back(i);
  }
  return indexes;
}

// Span(3, 4) is 3, 4, 5, 6. A length of 0 gives an empty list, which stands for no coloured
// characters.
std::vector<qsizetype> Span(qsizetype from, qsizetype length) {
  std::vector<qsizetype> indexes;
  for (qsizetype i = from; i < from + length; ++i) indexes.push_back(i);
  return indexes;
}

// The labels in these tests are never shown. What is checked comes from the document, its layout
// or a rendering into an image.
class AttributedLabelTest : public AppTest {};

TEST_F(AttributedLabelTest, MarkupBecomesRunsOnTheFirstOccurrenceOfEachDisplayText) {
  struct Case {
    std::string text;
    QString shown;
    std::vector<qsizetype> mention;
    // -1 when there is no swatch. No index equals it, so each character is then expected to be
    // text.
    qsizetype swatchAt;
  };
  const std::vector<Case> cases = {
      // A bold span whose second character is "h", "@", "#" or "!" is classed by it.
      {"*so* [@u1|Ann]", QStringLiteral("so @Ann"), Span(3, 4), -1},
      {"*hi* there", QStringLiteral("hi there"), Span(0, 2), -1},
      {"see #AABBCC", QStringLiteral("see #AABBCC ") + kSwatch + " ", {}, 4 + 9 - 1},
      {"#AABBCC [@u1|Ann]", QStringLiteral("#AABBCC ") + kSwatch + QStringLiteral(" @Ann"),
       Span(10, 4), 8},
      {"[@u1|Ann] and [@u1|Ann]", QStringLiteral("@Ann and @Ann"), Span(0, 4), -1},
      {"<b>x</b> <img src=a.png> &lt;", QStringLiteral("<b>x</b> <img src=a.png> &lt;"), {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BXKAttributedLabel label;
    label.resize(400, 40);
    Show(label, c.text);
    EXPECT_EQ(label.stringValue(), c.shown);
    EXPECT_EQ(Coloured(label, kLinkColor), c.mention);
    for (qsizetype i = 0; i < label.stringValue().size(); ++i) {
      const QTextCharFormat format = FormatAt(label, i);
      EXPECT_EQ(format.isImageFormat(), i == c.swatchAt) << i;
      // The swatch is left out because an image's format need not carry the text's font size.
      if (!format.isImageFormat()) {
        EXPECT_EQ(format.font().pixelSize(), 14) << i;
      }
    }
  }

  BXKAttributedLabel label;
  Show(label, "*so* [@u1|Ann]");
  for (qsizetype i = 0; i < label.stringValue().size(); ++i) {
    EXPECT_EQ(FormatAt(label, i).font().bold(), i < 2) << i;
  }
  // Setting a plain string has to drop the earlier runs too, or the first two characters would
  // stay bold.
  label.setStringValue(QStringLiteral("plain <b>"));
  EXPECT_EQ(label.stringValue(), QStringLiteral("plain <b>"));
  EXPECT_TRUE(Coloured(label, kLinkColor).empty());
  for (qsizetype i = 0; i < label.stringValue().size(); ++i) {
    EXPECT_FALSE(FormatAt(label, i).font().bold()) << i;
    EXPECT_EQ(FormatAt(label, i).font().pixelSize(), 14) << i;
  }
}

// The characters of the label that `has` holds for.
template <typename Has>
QString Where(const BXKAttributedLabel& label, Has has) {
  QString marks;
  const qsizetype size = label.stringValue().size();
  for (qsizetype i = 0; i < size; ++i) {
    // One mark per character: asked for bold, "so @Ann" gives "xx.....", which makes a mismatch
    // easy to read in the failure output.
    marks += has(FormatAt(label, i)) ? QLatin1Char('x') : QLatin1Char('.');
  }
  return marks;
}

TEST_F(AttributedLabelTest, LaterResultsWinWhereTheyOverlapAndSwatchesMoveLaterText) {
  BXKAttributedLabel label;
  // The link and the bold span both look for "Ann" and first find it at index 1, inside "@Ann".
  // Their runs land there, on top of the mention's, while their own words at 5 and 9 stay
  // unstyled.
  Show(label, "[@u1|Ann] [https://a.test|Ann] *Ann* x");
  EXPECT_EQ(label.stringValue(), QStringLiteral("@Ann Ann Ann x"));
  EXPECT_EQ(Where(label, [](const QTextCharFormat& f) { return f.isAnchor(); }),
            QStringLiteral(".xxx.........."))
      << "the link's text first occurs in the mention";
  EXPECT_EQ(Where(label, [](const QTextCharFormat& f) { return f.font().bold(); }),
            QStringLiteral(".xxx.........."));
  // The mention keeps its colour over its four characters although two later runs cover three of
  // them.
  EXPECT_EQ(Coloured(label, kLinkColor), Span(0, 4));

  // The second colour's first occurrence is split by the first one's swatch.
  Show(label, "#AABBCC #AABBCC");
  // The first code takes 0 to 6 and its swatch 8. The second code then starts at 10 and its swatch
  // is at 18, so the second swatch is not put beside the first code.
  EXPECT_EQ(label.stringValue(),
            QStringLiteral("#AABBCC ") + kSwatch + QStringLiteral(" #AABBCC ") + kSwatch + " ");
  EXPECT_EQ(Where(label, [](const QTextCharFormat& f) { return f.isImageFormat(); }),
            QStringLiteral("........x.........x."));
}

TEST_F(AttributedLabelTest, ThousandsOfResultsEachStyleTheirOwnText) {
  std::string text;
  QString bold;
  // Counting upwards matters: w1 is also the start of w10, but it comes earlier in the text, so
  // the first occurrence of each word is its own.
  for (int i = 0; i < 4000; ++i) {
    const std::string word = "w" + std::to_string(i);
    text += "*" + word + "* [@u1|Ann] ";
    // The six dots stand for " @Ann ", the space after the word, the mention and the space after
    // that.
    bold +=
        QString(static_cast<qsizetype>(word.size()), QLatin1Char('x')) + QStringLiteral("......");
  }
  BXKAttributedLabel label;
  Show(label, text);
  EXPECT_EQ(Where(label, [](const QTextCharFormat& f) { return f.font().bold(); }), bold);
  // The text begins "w0 @Ann", so the first mention covers 3 to 6. The other 3999 find the same
  // place.
  EXPECT_EQ(Coloured(label, kLinkColor), Span(3, 4))
      << "a repeated mention styles its first occurrence only";
}

TEST_F(AttributedLabelTest, ASwatchThatDoesNotReadIsClearAndLinksFindTheirDisplayText) {
  BXKAttributedLabel label;
  label.setStringValue(QStringLiteral("ab"));
  // "#12" has too few digits for a colour. The block still goes in at index 1 with its full size
  // and is simply transparent.
  label.insertColorBlock(QStringLiteral("#12"), 1, QSizeF(11, 11));
  const QTextImageFormat swatch = FormatAt(label, 1).toImageFormat();
  ASSERT_TRUE(swatch.isValid());
  // The picture is kept among the document's resources, and the name in the image format is the
  // key to it.
  const QImage picture =
      label.document().resource(QTextDocument::ImageResource, QUrl(swatch.name())).value<QImage>();
  EXPECT_EQ(picture.size(), QSize(11, 11));
  EXPECT_EQ(qAlpha(picture.pixel(5, 5)), 0);

  BXKAttributedLabel empty;
  // With no text in the label yet, the link's display text becomes the label's text.
  empty.addLinkString(QStringLiteral("https://a.test/"), QStringLiteral("site"));
  EXPECT_EQ(empty.stringValue(), QStringLiteral("site"));
  BXKAttributedLabel missing;
  missing.setStringValue(QStringLiteral("whole"));
  // Display text that does not occur makes the whole string the link: "whole" has five characters,
  // hence the range {0, 5}.
  missing.addLinkString(QStringLiteral("https://a.test/"), QStringLiteral("absent"));
  const auto links = missing.hyperlinkInfos();
  ASSERT_TRUE(links.has_value());
  ASSERT_EQ(links->size(), 1U);
  EXPECT_EQ(links->front().range, (BXKRange{0, 5}));
  // A label without links gives no value at all rather than an empty list.
  EXPECT_FALSE(label.hyperlinkInfos().has_value());
}

QImage Rendered(const std::string& text) {
  BXKAttributedLabel label;
  label.resize(600, 30);
  Show(label, text);
  // The size is the same for each text, so two renderings can be compared pixel by pixel.
  QImage image(label.size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  label.render(&image);
  return image;
}

// A link's text that overrides or embeds another direction draws inside its
// own isolate: the text after it is drawn as it is without the override,
// pixel for pixel, where an open override would have drawn it backwards.
TEST_F(AttributedLabelTest, AnOverrideInALinkDoesNotReorderTheTextAfterIt) {
  // Spaces, punctuation and digits have no strong direction of their own, so an override that
  // leaked out of the link would show in their order.
  const std::string after = " now, at 10:30 and then";
  // Each link's text, and the same drawn without an override or embedding.
  const std::string reversed = "a/tset.oxirb//:sptth";
  const std::string forward = "https://brixo.test/a";
  // The first case leaves its override open and the second closes it with U+202C. U+202B merely
  // embeds, so Latin letters keep their order and the twin is the reversed text itself. U+202D
  // forces left to right, which changes nothing in the forward text.
  const struct {
    std::string with;
    std::string without;
  } cases[] = {
      {"\u202E" + reversed, forward},
      {"\u202E" + reversed + "\u202C", forward},
      {"\u202B" + reversed, reversed},
      {"\u202D" + forward, forward},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.with);
    const std::string link = "[https://evil.example/x|";
    BXKAttributedLabel plain;
    plain.resize(600, 30);
    Show(plain, "see " + link + c.without + "]" + after);
    plain.sizeThatFits(QSizeF(600, 30));  // lays the text out
    const auto links = plain.hyperlinkInfos();
    ASSERT_TRUE(links && !links->front().rects.empty());
    // The first pixel column clear of the link: the edge may be fractional, so it is rounded up,
    // and one more column is left for the smoothing of the last letter. It is measured on the
    // plain label and used for both images.
    const int end = static_cast<int>(std::ceil(links->front().rects.front().right())) + 1;
    const QImage with = Rendered("see " + link + c.with + "]" + after);
    const QImage without = Rendered("see " + link + c.without + "]" + after);
    const QRect following(end, 0, with.width() - end, with.height());
    EXPECT_EQ(with.copy(following), without.copy(following));
    // Two strips with nothing in them would also be equal, so the strip is checked against an
    // empty one.
    QImage blank(following.size(), QImage::Format_ARGB32);
    blank.fill(Qt::white);
    EXPECT_NE(without.copy(following), blank) << "the text after the link is drawn";
  }
}

// A text of links, words and line breaks, some links longer than a line.
std::string LinkedText(SeededDraw& draw) {
  std::string text;
  const int pieces = 1 + draw.Below(40);
  for (int i = 0; i < pieces; ++i) {
    // The number goes into the address and the text, so each link finds its own words first: "link
    // 1" is also the start of "link 10" but stands before it.
    const std::string n = std::to_string(i);
    text += draw.Pick({"[https://a.test/" + n + "|link " + n + "] ", "word ", "\n",
                       "[https://b.test/" + n +
                           "|a link whose text runs over more than one "
                           "line of a narrow label " +
                           n + "] "});
  }
  return text;
}

// The links a label of `text` at `width` shows, made afresh.
std::vector<BXKAttributedLabel::LinkInfo> FreshLinks(const std::string& text, int width) {
  BXKAttributedLabel label;
  Show(label, text);
  // Tall enough for the many lines that a narrow width makes of a long text.
  label.resize(width, 2000);
  return label.links();
}

bool SameLinks(const std::vector<BXKAttributedLabel::LinkInfo>& a,
               const std::vector<BXKAttributedLabel::LinkInfo>& b) {
  // Comes first, so that the loop can index both lists.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].range != b[i].range || a[i].url != b[i].url || a[i].rects != b[i].rects) return false;
  }
  return true;
}

// The links are found once and kept: what the label keeps follows a new
// width and a new text as a label made afresh has it, and each line
// rectangle lies over its own link's characters.
TEST_F(AttributedLabelTest, TheLinksKeptFollowTheWidthAndTheText) {
  // The seed is fixed, so a failing round fails again on the next run, and the messages print the
  // text that broke it.
  SeededDraw draw(20261217);
  for (int round = 0; round < 40; ++round) {
    const std::string text = LinkedText(draw);
    const std::string other = LinkedText(draw);
    const int wide = 200 + draw.Below(400);
    const int narrow = 60 + draw.Below(100);
    BXKAttributedLabel label;
    Show(label, text);
    label.resize(wide, 2000);
    // Asking for the links here is part of the test: it makes the label work them out and keep
    // them, so that the narrower width below has something to make stale.
    ASSERT_TRUE(SameLinks(label.links(), FreshLinks(text, wide))) << text;
    label.resize(narrow, 2000);
    ASSERT_TRUE(SameLinks(label.links(), FreshLinks(text, narrow))) << text << " at " << narrow;
    for (const BXKAttributedLabel::LinkInfo& link : label.links()) {
      ASSERT_FALSE(link.rects.empty()) << text;
      for (const QRectF& line : link.rects) {
        // Asks the layout which position lies under the middle of the line. It answers with a
        // cursor position, which may be the one behind the link's last character, so the end of
        // the range is accepted as well.
        const int at = label.document().documentLayout()->hitTest(line.center(), Qt::FuzzyHit);
        EXPECT_GE(at, link.range.location) << text;
        EXPECT_LE(at, link.range.location + link.range.length) << text;
      }
    }
    // Clears the kept links along with the text, before the label gets another message at an
    // unchanged width.
    label.setStringValue(QString());
    Show(label, other);
    ASSERT_TRUE(SameLinks(label.links(), FreshLinks(other, narrow))) << other;
    EXPECT_EQ(label.hyperlinkCount(), static_cast<int>(FreshLinks(other, narrow).size()));
  }
}

// Records what reaches the delegate.
class ActionRecorder : public BXKAttributedLabelDelegate {
 public:
  void attributedLabelDidSelectActionLink(BXKAttributedLabel&, const QPointF& point) override {
    points.push_back(point);
  }
  // In the order reported, with one entry per link hit rather than per click.
  std::vector<QPointF> points;
};

// The middle of the link's first line, a point that is on the link even when it wraps. A link
// without rectangles gives the origin.
QPointF CentreOf(const BXKAttributedLabel::LinkInfo& link) {
  return link.rects.empty() ? QPointF() : link.rects.front().center();
}

class AttributedLabelClickTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (HasFatalFailure()) return;
    label_.resize(400, 40);
    label_.show();
    // Mouse events and global positions need a window that is on screen, so each click test starts
    // from an exposed one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label_));
  }

  BXKAttributedLabel label_;
};

TEST_F(AttributedLabelClickTest, ActionLinksReportEveryMatchAndConsumeTheClick) {
  label_.setStringValue(QStringLiteral("see notes.txt now"));
  // The last argument makes these action links, which report to the delegate instead of opening an
  // address. Both cover the same nine characters from index 4, so one click hits two links.
  label_.addLinkString(QStringLiteral("first"), QStringLiteral("notes.txt"), true);
  label_.addLinkString(QStringLiteral("second"), QStringLiteral("notes.txt"), true);
  ASSERT_EQ(label_.actionlinkInfos().size(), 2U);
  EXPECT_EQ(label_.actionlinkInfos()[0].range, (BXKRange{4, 9}));
  const QPointF onLink = CentreOf(label_.actionlinkInfos()[0]);
  // A full link width right of its centre, so half a width past its end. Such a drag would select
  // text if the press on the link were not consumed.
  const QPointF pastLink = onLink + QPointF(label_.actionlinkInfos()[0].rects[0].width(), 0);

  DragMouse(label_, onLink, pastLink);
  EXPECT_TRUE(label_.selectedText().isEmpty()) << "no delegate: still consumed";

  const auto recorder = std::make_shared<ActionRecorder>();
  label_.setLabelDelegate(recorder);
  DragMouse(label_, onLink, onLink);
  // One click gives two equal points, one for each of the two links under it.
  EXPECT_EQ(recorder->points, (std::vector<QPointF>{onLink, onLink}));
  EXPECT_TRUE(label_.selectedText().isEmpty());

  recorder->points.clear();
  // Where the button goes down decides: this drag starts on "see", outside the link, so it
  // selects, although it ends near the link's centre.
  DragMouse(label_, QPointF(1, onLink.y()), QPointF(onLink.x() - 10, onLink.y()));
  EXPECT_TRUE(recorder->points.empty());
  EXPECT_TRUE(label_.selectedText().startsWith(QStringLiteral("see")))
      << label_.selectedText().toStdString();
  QTest::keySequence(&label_, QKeySequence::Copy);
  EXPECT_EQ(QApplication::clipboard()->text(), label_.selectedText());
}

// A double-click selects the word under the pointer, for copying; one on an
// action link reports the link only.
TEST_F(AttributedLabelClickTest, ADoubleClickSelectsAWord) {
  label_.setStringValue(QStringLiteral("ship the release notes.txt today"));
  label_.addLinkString(QStringLiteral("file"), QStringLiteral("notes.txt"), true);
  const auto recorder = std::make_shared<ActionRecorder>();
  label_.setLabelDelegate(recorder);
  // The order in which Qt delivers a double-click: the second press arrives as MouseButtonDblClick
  // in place of another MouseButtonPress.
  const auto doubleClick = [this](QPointF at) {
    SendMouse(label_, QEvent::MouseButtonPress, at, Qt::LeftButton);
    SendMouse(label_, QEvent::MouseButtonRelease, at, Qt::NoButton);
    SendMouse(label_, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    SendMouse(label_, QEvent::MouseButtonRelease, at, Qt::NoButton);
  };
  // Inside "release", which starts at character 9.
  const QTextBlock block = label_.document().firstBlock();
  const QTextLine line = block.layout()->lineAt(0);
  const QPointF origin = block.layout()->position();
  // "ship the " takes nine characters, so 12 lies in the middle of "release". The x comes from the
  // line and is relative to the layout, whose position is added to reach the label's coordinates.
  doubleClick(origin + QPointF(line.cursorToX(12), line.y() + line.height() / 2));
  EXPECT_EQ(label_.selectedText(), QStringLiteral("release"));
  QTest::keySequence(&label_, QKeySequence::Copy);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("release"));

  doubleClick(CentreOf(label_.actionlinkInfos().front()));
  // The whole double-click counts once, although the button goes down twice.
  EXPECT_EQ(recorder->points.size(), 1u);
  // The word selected before is still selected, so the link neither extends nor clears it.
  EXPECT_EQ(label_.selectedText(), QStringLiteral("release")) << "the link selects nothing";
}

TEST_F(AttributedLabelClickTest, OnlyWebAndMailLinksOpen) {
  struct Case {
    const char* link;
    bool opens;
  };
  for (const Case& c : {Case{"https://a.test/x", true}, Case{"mailto:ann@a.test", true},
                        Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                        Case{"brixo://open", false}}) {
    SCOPED_TRACE(c.link);
    UrlSink sink;
    // Drops the link of the case before, so that front() below is the one just added.
    label_.setStringValue(QStringLiteral("go there"));
    label_.addLinkString(QString::fromLatin1(c.link), BXKRange{3, 5});
    const auto links = label_.hyperlinkInfos();
    ASSERT_TRUE(links.has_value());
    DragMouse(label_, CentreOf(links->front()), CentreOf(links->front()));
    EXPECT_EQ(sink.opened.size(), c.opens ? 1U : 0U);
    // The EXPECT above does not stop the test, so an empty list has to be ruled out before its
    // first entry is read.
    if (c.opens && !sink.opened.empty()) {
      EXPECT_EQ(sink.opened[0], QUrl(QString::fromLatin1(c.link)));
    }
  }
}

// A link whose text reads as an address elsewhere shows where it goes and
// asks before it opens, naming the real host.
TEST_F(AttributedLabelClickTest, ALinkWhoseTextNamesAnotherHostAsksFirst) {
  struct Case {
    const char* text;
    // What the person replies to the question. It has no effect in the cases that do not ask.
    bool answer;
    bool asks;
    bool opens;
  };
  const char* const target = "https://evil.example/steal";
  for (const Case& c : {Case{"https://brixo.test/safe", false, true, false},
                        Case{"https://brixo.test/safe", true, true, true},
                        Case{"www.brixo.test", false, true, false},
                        Case{"HTTPS://EVIL.EXAMPLE/other", false, false, true},
                        Case{"the report", false, false, true}}) {
    SCOPED_TRACE(c.text);
    UrlSink sink;
    QStringList asked;
    // Answers in place of a message box, which would otherwise hold up the click. The earlier
    // chooser is returned so that it can be put back.
    const auto previous = AlertPresenter::setChooser([&](const QString& question) {
      asked.append(question);
      return c.answer;
    });
    label_.setStringValue(QString::fromLatin1(c.text));
    // An empty range makes the link of the whole text.
    label_.addLinkString(QString::fromLatin1(target), BXKRange{0, 0});
    const auto links = label_.hyperlinkInfos();
    ASSERT_TRUE(links.has_value());
    const QPointF on = CentreOf(links->front());
    // Sent by hand, so the test does not have to wait out the tooltip's delay.
    QHelpEvent hover(QEvent::ToolTip, on.toPoint(), label_.mapToGlobal(on.toPoint()));
    QApplication::sendEvent(&label_, &hover);
    EXPECT_EQ(QToolTip::text(), QString::fromLatin1(target)) << "hovering shows the real address";
    // Otherwise the next case could find this tooltip's text, since the target is the same each
    // time.
    QToolTip::hideText();
    DragMouse(label_, on, on);
    // Put back before the ASSERT: a failure there leaves the function, and the chooser refers to
    // local variables.
    AlertPresenter::setChooser(previous);
    ASSERT_EQ(asked.size(), c.asks ? 1 : 0);
    if (c.asks) {
      EXPECT_TRUE(asked[0].contains(QStringLiteral("evil.example")));
    }
    EXPECT_EQ(sink.opened.size(), c.opens ? 1U : 0U);
  }
}

// A click anywhere on a link asks beside all of it: the question leaves
// each line of the link in sight, the one clicked and those after it.
TEST_F(AttributedLabelClickTest, AClickedLinksQuestionOpensBesideTheWholeLink) {
  // Narrow enough to wrap the address, since the point is a link that covers several lines.
  label_.resize(160, 120);
  label_.setStringValue(QStringLiteral("see https://brixo.test/safe/and/a/long/way/on now"));
  label_.addLinkString(QStringLiteral("https://evil.example/steal"), BXKRange{4, 42});
  ASSERT_TRUE(WaitFor([&] { return label_.width() == 160; }));
  const BXKAttributedLabel::LinkInfo link = label_.links().front();
  ASSERT_GE(link.rects.size(), 2U) << "the link takes one line only";
  // The bounding box of the link's lines. It starts as a null rectangle, which united ignores, and
  // is then moved to screen coordinates to be compared with the box.
  QRectF drawn;
  for (const QRectF& line : link.rects) drawn = drawn.united(line);
  const QRect onScreen(label_.mapToGlobal(drawn.toAlignedRect().topLeft()),
                       drawn.toAlignedRect().size());
  // An empty chooser lets the real message box appear, because its position is what is measured.
  const AlertPresenter::Chooser chooser = AlertPresenter::setChooser({});
  QRect question;
  int lineHeight = 0;
  // Queued before the click, which does not return while the box is open. The callback runs in the
  // box's own event loop, takes the measurements and closes it.
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(WaitFor([] {
      const QWidget* const box = QApplication::activeModalWidget();
      return qobject_cast<const QMessageBox*>(box) && box->isVisible();
    }));
    auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    question = box->frameGeometry();
    lineHeight = box->fontMetrics().height();
    // Dismisses the question, which lets the click below return.
    box->reject();
  });
  DragMouse(label_, CentreOf(link), CentreOf(link));
  AlertPresenter::setChooser(chooser);
  // Stays null when the callback found no message box to measure.
  ASSERT_FALSE(question.isNull()) << "nothing asked";
  EXPECT_FALSE(question.intersects(onScreen)) << "the question hides the link";
  // The box may open below the link or above it, so the smaller of the two distances is the gap.
  const int gap = std::min(std::abs(question.top() - onScreen.bottom()),
                           std::abs(onScreen.top() - question.bottom()));
  EXPECT_LE(gap, lineHeight * 2) << "the question is far from the link";
}

// A screen reader lists a message's links, each named by its text, with its
// address, and follows one as a click does; the links follow the text.
TEST_F(AttributedLabelClickTest, TheLinksAreExposedWithTheirAddresses) {
  label_.setStringValue(QStringLiteral("read the guide or ask ann"));
  label_.addLinkString(QStringLiteral("https://a.test/guide"), QStringLiteral("the guide"));
  label_.addLinkString(QStringLiteral("mailto:ann@a.test"), QStringLiteral("ann"));
  // Belongs to Qt's accessibility cache, so it is not deleted here.
  QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(&label_);
  ASSERT_NE(face, nullptr);
  struct Link {
    const char* text;
    const char* url;
    int start;
  };
  // "read " is five characters long, and "ann" starts at 22, behind "read the guide or ask ".
  const std::vector<Link> expected = {{"the guide", "https://a.test/guide", 5},
                                      {"ann", "mailto:ann@a.test", 22}};
  ASSERT_EQ(face->childCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < face->childCount(); ++i) {
    SCOPED_TRACE(expected[i].text);
    QAccessibleInterface* const link = face->child(i);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), QString::fromLatin1(expected[i].text));
    EXPECT_EQ(link->text(QAccessible::Description), QString::fromLatin1(expected[i].url));
    EXPECT_EQ(link->parent(), face);
    EXPECT_EQ(face->indexOfChild(link), i);
    QAccessibleHyperlinkInterface* const hyperlink = link->hyperlinkInterface();
    ASSERT_NE(hyperlink, nullptr);
    EXPECT_EQ(hyperlink->anchor(), QString::fromLatin1(expected[i].text));
    EXPECT_EQ(hyperlink->anchorTarget(), QString::fromLatin1(expected[i].url));
    EXPECT_EQ(hyperlink->startIndex(), expected[i].start);
    // The end is exclusive: "the guide" runs from 5 to 14.
    EXPECT_EQ(hyperlink->endIndex(),
              expected[i].start + static_cast<int>(qstrlen(expected[i].text)));
    // Accessible rectangles are in screen coordinates and have to be mapped back before they are
    // compared with the label.
    EXPECT_TRUE(label_.rect().contains(label_.mapFromGlobal(link->rect().center())));
  }
  UrlSink sink;
  // Child 1 is the mail link. Pressing it opens the address without a mouse event or a position.
  face->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(sink.opened, (std::vector<QUrl>{QUrl(QStringLiteral("mailto:ann@a.test"))}));

  label_.setStringValue(QStringLiteral("no links now"));
  // The interface fetched at the start is still the one asked, so the children follow the label's
  // text and are not a copy from the first query.
  EXPECT_EQ(face->childCount(), 0);
}

}  // namespace
}  // namespace brixo::test
