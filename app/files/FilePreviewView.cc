/*
 * Shows a document or a code snippet as one fixed-width page that its owner sizes to fit. Each
 * load fills the QTextDocument and queues pageLoaded, after which pageHeight gives the room the
 * page needs. Pictures are asked for through loadResource: one at hand is returned directly, while
 * a late one goes through pictureArrived, which lays the page out again and repeats the signal. An
 * activated link is matched with the text the reader saw before it is opened.
 */
#include "app/files/FilePreviewView.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTimer>
#include <memory>
#include <string>

#include "app/files/SnippetHighlighter.h"
#include "app/kit/Additions/TextDocumentAddition.h"
#include "app/kit/BXKWebImageManager.h"
#include "app/kit/LinkQuestion.h"
#include "cocoa/Utils/BXCRuntime.h"

namespace {

constexpr double kDocumentMargin = 8;
constexpr double kRoomBelow = 20;

const QString& documentStyle() {
  static const QString style = QStringLiteral(
      "body, pre { font-family: 'Helvetica Neue', 'helvetica', 'lucida grande', "
      "'lucida sans unicode', 'lucida', 'Hiragino Sans GB', 'Microsoft YaHei', "
      "'WenQuanYi Micro Hei', 'DejaVu Sans', 'sans-serif'; font-size: 14px; "
      "line-height: 143%; color: #989898; }");
  return style;
}

// Only ever shrinks, keeping the proportions: 520 by 300 becomes 260 by 150, while a picture 200
// wide is returned untouched.
QImage fittedPicture(const QImage& image) {
  if (image.width() <= FilePreviewView::kMaxPictureWidth) return image;
  return image.scaledToWidth(FilePreviewView::kMaxPictureWidth, Qt::SmoothTransformation);
}

// Expects `host` in lower case already. An unset allowed host matches nothing.
bool isOnHost(const QString& host, const std::string& allowed) {
  return !allowed.empty() && host == QString::fromStdString(allowed).toLower();
}

// Only pictures of the service's own hosts, over https: a document comes from
// another user, and any other address would tell its server who read the
// document and when, or feed the app whatever that server likes.
bool isServicePicture(const QUrl& url) {
  if (url.isRelative() || url.scheme() != QLatin1String("https")) return false;
  const QString host = url.host().toLower();
  if (host.isEmpty()) return false;
  const BXCServiceSettings settings = BXCCurrentServiceSettings();
  const QString domain = QString::fromStdString(settings.service_domain).toLower();
  // The dot put before the domain makes the match end at a label border, so a longer name that
  // merely ends in the same letters does not count as a subdomain.
  const bool inDomain =
      !domain.isEmpty() && (host == domain || host.endsWith(QLatin1Char('.') + domain));
  return inDomain || isOnHost(host, settings.box_host) ||
         isOnHost(host, QUrl(QString::fromStdString(settings.object_storage_url))
                            .host()
                            .toLower()
                            .toStdString());
}

}  // namespace

FilePreviewView::FilePreviewView(QWidget* parent) : QTextBrowser(parent) {
  // With this off, QTextBrowser still emits anchorClicked but does not navigate by itself, which
  // leaves the decision to openLink.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFixedWidth(kWidth);
  // There is no sideways scrolling, so a word too long for the line is broken rather than lost
  // past the edge.
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document()->setDocumentMargin(kDocumentMargin);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { openLink(url); });
}

void FilePreviewView::mouseReleaseEvent(QMouseEvent* event) {
  // The base class emits anchorClicked from inside its release handler, so the point is set before
  // that call and cleared after it. A link activated while it is empty came from the keyboard.
  releasedAt_ = event->position().toPoint();
  QTextBrowser::mouseReleaseEvent(event);
  releasedAt_.reset();
}

// A link whose text cannot be told is asked about.
void FilePreviewView::openLink(const QUrl& url) const {
  const std::optional<QString> text = linkText(url);
  if (text) {
    bxk::openLinkShownAs(*text, url);
  } else {
    bxk::openLinkAfterQuestion(url);
  }
}

// A click names the link under it; the keyboard activates the selected one.
std::optional<QString> FilePreviewView::linkText(const QUrl& url) const {
  if (releasedAt_) return anchorTextAround(cursorForPosition(*releasedAt_).position(), url);
  const QTextCursor selected = textCursor();
  if (!selected.hasSelection()) return std::nullopt;
  // One past the start lies inside the selected link. The start itself would also touch a link
  // that ends right there, and that one would be found first.
  return anchorTextAround(selected.selectionStart() + 1, url);
}

// The text of the link run that holds the character before `position` or
// the one after it, when that link opens `url`. Runs are told apart by the
// href as written: Qt's address of it may be spelt otherwise ("HTTPS://",
// "%41").
std::optional<QString> FilePreviewView::anchorTextAround(int position, const QUrl& url) const {
  const QTextBlock block = document()->findBlock(position);
  QString run;
  QString href;
  bool holds = false;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    const QTextCharFormat format = fragment.charFormat();
    const QString fragmentHref = format.isAnchor() ? format.anchorHref() : QString();
    // Fragments split at every change of format, so a link with one bold word comes in several
    // pieces; equal neighbouring hrefs are joined to get its whole text. Plain text between two
    // links to the same address resets the run and keeps them apart.
    if (fragmentHref.isEmpty() || fragmentHref != href) {
      if (holds) break;
      run.clear();
      href = fragmentHref;
    }
    if (href.isEmpty()) continue;
    run += fragment.text();
    // Both ends count, so on the border of two links the first one is taken. If the second was the
    // one activated, the address check below fails and the reader is asked.
    holds = holds || (position >= fragment.position() &&
                      position <= fragment.position() + fragment.length());
  }
  if (!holds || QUrl(href) != url) return std::nullopt;
  return run;
}

void FilePreviewView::loadDocument(const QString& content) {
  // Must precede setHtml: a default style sheet has no effect on content already in the document.
  document()->setDefaultStyleSheet(documentStyle());
  setHtml(QStringLiteral("<html><body><pre style=\"white-space: pre-wrap;\">") + content +
          QStringLiteral("</pre></body></html>"));
  bxk::isolateLinks(*document());
  announceLoaded();
}

void FilePreviewView::loadSnippet(const QString& content) {
  clear();
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(12);
  document()->setDefaultFont(font);
  QTextFrameFormat frame = document()->rootFrame()->frameFormat();
  frame.setBorder(1);
  frame.setBorderBrush(QColor(0x88, 0x88, 0x88));
  frame.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  frame.setPadding(2);
  document()->rootFrame()->setFrameFormat(frame);
  QTextCursor cursor(document());
  for (const SnippetHighlighter::Run& run : SnippetHighlighter::highlight(content)) {
    QTextCharFormat format;
    if (const auto color = SnippetHighlighter::colorOfKind(run.kind)) format.setForeground(*color);
    cursor.insertText(run.text, format);
  }
  announceLoaded();
}

double FilePreviewView::pageHeight() {
  // Fixes the layout width first, so the height does not depend on the widget's present size. A
  // document 300 high gives 320.
  document()->setTextWidth(kWidth);
  return document()->size().height() + kRoomBelow;
}

// A null answer would let the document read local files itself: refusals
// answer with an empty picture.
QVariant FilePreviewView::loadResource(int type, const QUrl& name) {
  const QVariant refused = QVariant::fromValue(QImage());
  if (type != QTextDocument::ImageResource || !isServicePicture(name)) return refused;
  // The loader may call back before downloadImageWithURL returns or long after. `answered` tells
  // the two apart: an early picture is kept in `cached` and returned below, a late one goes to
  // pictureArrived. Both flags are shared because the callback can outlive this call.
  auto cached = std::make_shared<QImage>();
  auto answered = std::make_shared<bool>(false);
  const QPointer<FilePreviewView> self(this);
  BXKWebImageManager::sharedManager().downloadImageWithURL(
      name, QSize(kMaxPictureWidth, QWIDGETSIZE_MAX),
      [self, name, cached, answered](const QImage& image) {
        if (!*answered) {
          *cached = image;
          return;
        }
        if (self && !image.isNull()) self->pictureArrived(name, image);
      });
  *answered = true;
  if (cached->isNull()) return refused;
  return fittedPicture(*cached);
}

void FilePreviewView::announceLoaded() {
  // The zero timer lets the load return before listeners run, and having this view as its context
  // drops the signal if the view is destroyed first.
  QTimer::singleShot(0, this, [this] { emit pageLoaded(); });
}

void FilePreviewView::pictureArrived(const QUrl& url, const QImage& image) {
  // Replaces the empty picture the document was given earlier. The resource must be in place
  // before the contents are marked dirty, since the new layout looks it up.
  document()->addResource(QTextDocument::ImageResource, url, fittedPicture(image));
  document()->markContentsDirty(0, document()->characterCount());
  announceLoaded();
}
