#ifndef BRIXO_COCOA_UTILS_BXC_RUNTIME_H_
#define BRIXO_COCOA_UTILS_BXC_RUNTIME_H_

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The app's face of the core runtime: thin forwards, so that a program on
// top of the object API needs no core header.

// Runs the main queue's tasks: one at a time, on one thread, in posting
// order. The app implements it over its GUI loop.
class BXCMainQueueExecutor {
 public:
  using Task = std::function<void()>;

  virtual ~BXCMainQueueExecutor() = default;
  virtual void Post(Task task) = 0;
  virtual void PostAfter(std::chrono::milliseconds delay, Task task) = 0;
  virtual bool IsMainThread() const = 0;
};

// Every completion, delegate call and time-out runs through `executor` from
// now on; null returns to the built-in loop.
void BXCInstallMainQueueExecutor(std::shared_ptr<BXCMainQueueExecutor> executor);

// For the end of main: waits a bounded time for background threads left to
// end on their own, so none outlives the program's static objects.
void BXCWaitForBackgroundThreads();

// Calls `then` once on the main queue when no HTTP request of the process is
// left and every completion before it has run: one that sends again defers
// it to the end of that request.
void BXCWhenNetworkIdle(std::function<void()> then);

// The service settings in force that the app reads.
struct BXCServiceSettings {
  std::string service_domain;
  std::string box_host;
  std::string object_storage_url;
  std::string ca_file;
};
BXCServiceSettings BXCCurrentServiceSettings();

// Where a connection to host:port really goes, when the `connect_to`
// setting redirects it.
struct BXCEndpoint {
  std::string host;
  int port = 0;
};
std::optional<BXCEndpoint> BXCConnectTarget(const std::string& host, int port);

// One host-name label: 1 to 63 ASCII letters, digits or '-', no '-' at
// either end.
bool BXCIsDnsLabel(std::string_view text);

// Every byte but the RFC 3986 unreserved characters as %XX.
std::string BXCPercentEncode(std::string_view text);

// An outside name reduced to a base name that cannot leave its folder;
// empty when nothing safe is left.
std::string BXCSafeBaseName(std::string_view name);

#endif  // BRIXO_COCOA_UTILS_BXC_RUNTIME_H_
