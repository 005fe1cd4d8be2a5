#ifndef BRIXO_APP_CHAT_BXK_ATTRIBUTED_LABEL_H_
#define BRIXO_APP_CHAT_BXK_ATTRIBUTED_LABEL_H_

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTextDocument>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "app/chat/BXKAttributedLabelDelegate.h"
#include "app/kit/BXKUtils.h"
#include "cocoa/BXCMessageCheckingResult.h"

class QTextBlock;
class QTextLine;

// The styled text of a message row. It draws its own document (margin 0,
// text as wide as the label) built from character formats only, never from
// markup, so outside text always shows as it stands; only the lines in view
// are drawn. A click on an action link goes to the delegate; elsewhere a
// drag selects and a click on a hyperlink opens it (http, https and mailto
// only).
class BXKAttributedLabel : public QWidget {
  Q_OBJECT

 public:
  struct LinkInfo {
    BXKRange range;
    QString url;
    std::vector<QRectF> rects;
  };
  // A display string styled as addMessageCheckingResults does it and laid
  // out at one width, with the size it needs in whole pixels.
  struct LaidOut {
    std::shared_ptr<QTextDocument> document;
    QSize size;
    // Its links, placed at that width.
    std::vector<LinkInfo> links;
  };

  explicit BXKAttributedLabel(QWidget* parent = nullptr);
  ~BXKAttributedLabel() override;

  // The text as the document holds it: a paragraph break reads as "\n", an
  // inline swatch as U+FFFC.
  QString stringValue() const;
  // Drops every style run; the font becomes the 14 px system font.
  void setStringValue(const QString& text);

  const QColor& textColor() const { return textColor_; }
  void setTextColor(const QColor& color);
  // A missing colour removes the range's colour.
  void setTextColor(const std::optional<QColor>& color, BXKRange range);
  const QFont& font() const { return font_; }
  void setFont(const QFont& font);
  void setFont(const QFont& font, BXKRange range);

  // addLinkString:range: (a range of length 0 stands for the whole text)
  void addLinkString(const QString& link, BXKRange range);
  // addLinkString:displayString: links the first occurrence of the display
  // text; an empty label takes the display text first.
  void addLinkString(const QString& link, const QString& displayString);
  // addLinkString:displayString:isAction: also records an action link.
  void addLinkString(const QString& link, const QString& displayString, bool isAction);
  // insertColorBlock:atIndex:size: a swatch of the colour text (clear when
  // it does not read) before the character at `index`.
  void insertColorBlock(const QString& colorText, qsizetype index, QSizeF size);
  // addMessageCheckingResults:withDisplayString:
  void addMessageCheckingResults(const std::vector<BXCMessageCheckingResult>& results,
                                 const QString& displayString);

  // Shows the document of `laidOut` as it stands, laid out at the label's
  // width, so that it is not laid out again; the label shares it.
  void setLaidOutText(const LaidOut& laidOut);
  // The document and size the label would show for the results and display
  // string at `width`, with what `style` adds to the document before it is
  // laid out; on any thread, for it touches no widget.
  static LaidOut layOutText(const QString& displayString,
                            const std::vector<BXCMessageCheckingResult>& results, qreal width,
                            const std::function<void(QTextDocument&)>& style = {});

  // Every run carrying a link with its line rectangles; none without links.
  std::optional<std::vector<LinkInfo>> hyperlinkInfos() const;
  // The same without a copy: found once per text and width.
  const std::vector<LinkInfo>& links() const;
  int hyperlinkCount() const { return static_cast<int>(links().size()); }
  // Opens `link`, one of hyperlinkInfos, as a click on it does.
  void openHyperlink(const LinkInfo& link) const;
  // The link the keyboard is on, an index into hyperlinkInfos; -1 for none.
  // New text takes it off.
  int keyboardLink() const { return keyboardLink_; }
  // Puts the keyboard on link `index` (-1 or one past the links takes it
  // off): framed as a focused control is, and told to assistive technology
  // as the focused link.
  void setKeyboardLink(int index);
  // Opens the link the keyboard is on as a click on it does; false when none.
  bool openKeyboardLink() const;
  // Empty until the first action link.
  const std::vector<LinkInfo>& actionlinkInfos() const { return actionlinkInfos_; }

  void setLabelDelegate(std::weak_ptr<BXKAttributedLabelDelegate> delegate) {
    labelDelegate_ = std::move(delegate);
  }

  // The size the text needs when it wraps at `maxSize`'s width, in whole
  // pixels: the widest line and the height.
  QSize sizeThatFits(QSizeF maxSize);
  // The same for the label that addMessageCheckingResults would make, with
  // no label made.
  static QSize sizeThatFits(const QString& displayString,
                            const std::vector<BXCMessageCheckingResult>& results, QSizeF maxSize);

  // Laid out at the label's width.
  QTextDocument& document();
  const QTextDocument& document() const;
  QString selectedText() const;
  // The selection's anchor and moving end, character positions; -1 when none.
  std::pair<int, int> selectionRange() const { return {selectionAnchor_, selectionEnd_}; }
  void setSelectionRange(int anchor, int end);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Selects the word under the pointer.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Hovering a link shows where it really goes; elsewhere the tooltip, if any.
  bool event(QEvent* event) override;

 private:
  // Opens a link; one whose text reads as an address on another host asks
  // first, naming the host it really opens.
  // `near`, in the screen's coordinates, is where a question about it opens;
  // by default at `point`.
  void openLink(const QString& href, const QPointF& point, const QRect& near = QRect()) const;
  // Puts the selected text on the X11 primary selection, for a middle click
  // to paste elsewhere; nothing where there is no such selection.
  void offerSelection() const;
  // The link `href` drawn over `point`, one of links(); none where it has
  // no such link there.
  const LinkInfo* linkAt(const QString& href, const QPointF& point) const;
  // The text the link over `point` shows.
  QString linkTextAt(const QString& href, const QPointF& point) const;
  // The document wraps at the label's width, whenever that was set.
  void layOut() const;
  QTextCursor cursorOver(BXKRange range);
  BXKRange firstOccurrence(const QString& text) const;
  std::vector<QRectF> rectsOf(BXKRange range) const;
  // Appends the rectangle of the part of `range` on `line`, if any.
  static void addLineRect(std::vector<QRectF>& rects, const QTextBlock& block,
                          const QTextLine& line, BXKRange range);
  using LinksKey = std::tuple<const QTextDocument*, int, qreal>;
  // What the links found in `document` hold for: it, its revision and width.
  static LinksKey linksKeyOf(const QTextDocument& document);
  static std::vector<LinkInfo> placedLinks(const QTextDocument& document);
  static std::vector<LinkInfo> linkRuns(const QTextDocument& document);
  static void placeLinks(const QTextDocument& document, std::vector<LinkInfo>& links);
  const LinkInfo* keyboardLinkInfo() const;
  // The character under `point`, -1 when there is none.
  int characterIndexAt(const QPointF& point) const;
  bool reportActionLinksAt(int index, const QPointF& point);
  static QSize fittingSize(QTextDocument& document, QSizeF maxSize);
  void changed();
  // Text changed: the keyboard's link is gone.
  void textChanged();
  void paintKeyboardLink(QPainter& painter) const;

  // Shared with the row model that laid it out, if any.
  std::shared_ptr<QTextDocument> document_;
  QColor textColor_;
  QFont font_;
  std::weak_ptr<BXKAttributedLabelDelegate> labelDelegate_;
  std::vector<LinkInfo> actionlinkInfos_;
  // The selection a drag makes: anchor and moving end, -1 when none.
  int selectionAnchor_ = -1;
  int selectionEnd_ = -1;
  bool pressConsumed_ = false;
  int keyboardLink_ = -1;
  int swatchCount_ = 0;
  mutable std::optional<std::vector<LinkInfo>> links_;
  mutable LinksKey linksKey_;
};

#endif  // BRIXO_APP_CHAT_BXK_ATTRIBUTED_LABEL_H_
