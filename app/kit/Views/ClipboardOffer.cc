#include "app/kit/Views/ClipboardOffer.h"

#include <QImage>
#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kPlainText = QStringLiteral("text/plain");
const QString kImage = QStringLiteral("application/x-qt-image");

// The charset parameter of a MIME type, unquoted; empty when it has none.
QByteArray charsetOf(const QString& format) {
  const QStringList parts = format.split(QLatin1Char(';'));
  for (qsizetype at = 1; at < parts.size(); ++at) {
    const QString name = parts.at(at).section(QLatin1Char('='), 0, 0).trimmed();
    if (name.compare(QLatin1String("charset"), Qt::CaseInsensitive) != 0) continue;
    QString value = parts.at(at).section(QLatin1Char('='), 1).trimmed();
    return value.remove(QLatin1Char('"')).toLatin1();
  }
  return {};
}

// Qt reads text offered as "text/plain" or in UTF-8 itself; text under any
// other type of plain text is decoded by its charset (UTF-8 without one).
QString plainTextOf(const QMimeData& offer, const QStringList& formats) {
  const QString read = offer.text();
  if (!read.isEmpty()) return read;
  for (const QString& format : formats) {
    if (!ClipboardOffer::isPlainText(format)) continue;
    const QByteArray charset = charsetOf(format);
    QStringDecoder decoder(charset.isEmpty() ? "UTF-8" : charset.constData());
    if (!decoder.isValid()) continue;
    const QString text = decoder.decode(offer.data(format));
    if (!decoder.hasError() && !text.isEmpty()) return text;
  }
  return {};
}

}  // namespace

bool ClipboardOffer::isPlainText(const QString& format) {
  return format.section(QLatin1Char(';'), 0, 0)
             .trimmed()
             .compare(kPlainText, Qt::CaseInsensitive) == 0;
}

bool ClipboardOffer::offersPlainText(const QStringList& formats) {
  return std::any_of(formats.cbegin(), formats.cend(), isPlainText);
}

std::unique_ptr<QMimeData> ClipboardOffer::copyOf(const QMimeData* offer, bool withImage) {
  auto copy = std::make_unique<QMimeData>();
  const QStringList formats = offer ? offer->formats() : QStringList();
  if (formats.contains(kUriList)) {
    const QList<QUrl> urls = offer->urls();
    if (!urls.isEmpty()) copy->setUrls(urls);
  }
  // An image that cannot be read stays announced: such a paste does nothing.
  if (withImage && formats.contains(kImage)) copy->setImageData(offer->imageData());
  if (offersPlainText(formats)) {
    const QString text = plainTextOf(*offer, formats);
    if (!text.isEmpty()) copy->setText(text);
  }
  return copy;
}
