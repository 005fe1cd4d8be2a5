/*
 * Builds two upload sheets filled with made-up content, one a picture and one a PDF. The picture
 * is painted in memory and goes through UploadPreparation, whose result supplies the data and
 * name; the PDF skips that step and hands its bytes over directly.
 */
#include "app/gallery/UploadFileGallery.h"

#include <QDateTime>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "app/chat/UploadPreparation.h"
#include "app/files/UploadFileViewController.h"

namespace {

// Something that looks like a window caught by a screen capture.
QImage sampleCapture() {
  QImage image(640, 400, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 400);
  sky.setColorAt(0, QColor(0x4A90D9));
  sky.setColorAt(1, QColor(0xB8D8F2));
  painter.fillRect(image.rect(), sky);
  painter.fillRect(QRect(80, 60, 480, 280), Qt::white);
  painter.fillRect(QRect(80, 60, 480, 28), QColor(0xE8EAED));
  painter.setBrush(QColor(0x81B29A));
  painter.setPen(Qt::NoPen);
  // Bars shrink from 300 to 150 wide, and the last ends at y 294, inside the white window.
  for (int line = 0; line < 6; ++line) painter.drawRect(110, 112 + line * 34, 300 - line * 30, 12);
  return image;
}

}  // namespace

std::unique_ptr<ViewController> UploadFileGallery::imageSheet() {
  auto sheet = std::make_unique<UploadFileViewController>();
  const QDateTime taken(QDate(2026, 12, 14), QTime(9, 41));
  // Without a prepared capture the sheet is still returned, just not filled.
  if (const auto capture = UploadPreparation::fromImage(sampleCapture(), taken)) {
    sheet->prepareForUploadField(capture->data, capture->fileName, capture->fileName);
  }
  return sheet;
}

std::unique_ptr<ViewController> UploadFileGallery::pdfSheet() {
  auto sheet = std::make_unique<UploadFileViewController>();
  const QString name = QStringLiteral("/home/ann/Documents/Quarterly report.final.pdf");
  sheet->prepareForUploadField(QByteArrayLiteral("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"), name, name);
  return sheet;
}
