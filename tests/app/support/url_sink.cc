/*
 * Makes one object Qt's handler for a fixed list of URL schemes while it lives, so opening such a
 * URL only adds an entry to its list.
 */
#include "tests/app/support/url_sink.h"

#include <QDesktopServices>
#include <QLatin1String>

namespace brixo::test {
namespace {

constexpr const char* kSchemes[] = {"http",       "https", "mailto", "file",
                                    "javascript", "ftp",   "brixo"};

}  // namespace

UrlSink::UrlSink() {
  for (const char* scheme : kSchemes) {
    QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
  }
}

UrlSink::~UrlSink() {
  for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void UrlSink::open(const QUrl& url) { opened.push_back(url); }

}  // namespace brixo::test
