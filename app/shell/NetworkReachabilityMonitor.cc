/*
 * Turns Qt's reachability signal into calls of the two blocks kept by the base class.
 * startNotifier subscribes, and each later change passes through reachabilityChanged, which either
 * reports or stays silent.
 */
#include "app/shell/NetworkReachabilityMonitor.h"

#include <QObject>

#include "app/kit/AppLog.h"

// The connection has no context object and its lambda captures this, so without the disconnect a
// later change would call into a destroyed monitor.
NetworkReachabilityMonitor::~NetworkReachabilityMonitor() { QObject::disconnect(connection_); }

bool NetworkReachabilityMonitor::startNotifier() {
  // A live connection converts to true, so a second start does not subscribe again and double the
  // reports.
  if (connection_) return true;
  if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
    static bool logged = false;
    if (!logged) qCInfo(appLog, "no network information backend; reachability is not watched");
    logged = true;
    return false;
  }
  connection_ =
      QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged,
                       [this](QNetworkInformation::Reachability reachability) {
                         reachabilityChanged(reachability);
                       });
  return true;
}

void NetworkReachabilityMonitor::reachabilityChanged(
    QNetworkInformation::Reachability reachability) const {
  switch (reachability) {
    case QNetworkInformation::Reachability::Online:
      reportReachable();
      break;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
      reportUnreachable();
      break;
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Unknown:
      break;
  }
}
