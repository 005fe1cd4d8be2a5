#ifndef BRIXO_APP_KIT_VIEWS_CLIPBOARD_OFFER_H_
#define BRIXO_APP_KIT_VIEWS_CLIPBOARD_OFFER_H_

#include <QString>
#include <QStringList>
#include <memory>

class QMimeData;

// What the message input may act on in a clipboard or drop offer, read once
// into data of our own. The offer's owner serves each read anew (or not at
// all once it has gone), and Qt's own insert of an offer without formats
// crashes: only the copy is judged or inserted.
class ClipboardOffer {
 public:
  ClipboardOffer() = delete;

  // Files, plain text and (with `withImage`) an image; images are decoded
  // only where they are wanted.
  static std::unique_ptr<QMimeData> copyOf(const QMimeData* offer, bool withImage);
  // Whether `format` is plain text, whatever parameters (a charset) its
  // type carries: "text/plain", "text/plain;charset=utf-8", ...
  static bool isPlainText(const QString& format);
  // Whether any of `formats` is plain text.
  static bool offersPlainText(const QStringList& formats);
};

#endif  // BRIXO_APP_KIT_VIEWS_CLIPBOARD_OFFER_H_
