/*
 * Hands web and mail addresses to the desktop, refusing other schemes before the desktop sees
 * them.
 */
#include "app/kit/ExternalUrl.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/kit/AlertPresenter.h"

bool openExternalUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                         scheme != QLatin1String("mailto"))) {
    qWarning("not opening an address with scheme \"%s\"", qPrintable(scheme));
    return false;
  }
  if (QDesktopServices::openUrl(url)) return true;
  // Only a failed handover alerts the user; a refused scheme is just logged.
  AlertPresenter::present(qtTrId("S_NO_BROWSER_ALERT").arg(url.toDisplayString()));
  return false;
}
