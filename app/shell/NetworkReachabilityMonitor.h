#ifndef BRIXO_APP_SHELL_NETWORK_REACHABILITY_MONITOR_H_
#define BRIXO_APP_SHELL_NETWORK_REACHABILITY_MONITOR_H_

#include <QMetaObject>
#include <QNetworkInformation>

#include "app/shell/ReachabilityMonitor.h"

// Reachability from the platform's network information backend: online is
// reachable, disconnected or local-only unreachable; site-only and unknown
// say nothing. Without a backend it logs once and reports nothing.
class NetworkReachabilityMonitor : public ReachabilityMonitor {
 public:
  NetworkReachabilityMonitor() = default;
  ~NetworkReachabilityMonitor() override;
  NetworkReachabilityMonitor(const NetworkReachabilityMonitor&) = delete;
  NetworkReachabilityMonitor& operator=(const NetworkReachabilityMonitor&) = delete;

  bool startNotifier() override;

  // What a reachability of the backend means here.
  void reachabilityChanged(QNetworkInformation::Reachability reachability) const;

 private:
  QMetaObject::Connection connection_;
};

#endif  // BRIXO_APP_SHELL_NETWORK_REACHABILITY_MONITOR_H_
