#ifndef BRIXO_TESTS_APP_SUPPORT_URL_SINK_H_
#define BRIXO_TESTS_APP_SUPPORT_URL_SINK_H_

#include <QObject>
#include <QUrl>
#include <vector>

namespace brixo::test {

// Takes what QDesktopServices hands to the desktop, for every scheme the
// tests open, so nothing reaches a real browser.
class UrlSink : public QObject {
  Q_OBJECT

 public:
  UrlSink();
  ~UrlSink() override;

  std::vector<QUrl> opened;

 public slots:
  void open(const QUrl& url);
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_URL_SINK_H_
