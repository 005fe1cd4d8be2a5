#ifndef BRIXO_BENCH_APP_SUPPORT_APP_SESSION_H_
#define BRIXO_BENCH_APP_SUPPORT_APP_SESSION_H_

#include <QStringList>
#include <functional>
#include <memory>

#include "app/kit/AlertPresenter.h"

class AppEnvironment;
class BXCDirector;

namespace brixo::test {
class TestService;
}

namespace brixo::bench {

// The app on the local test service, as a benchmark runs it: the service's
// settings installed, the app's environment, alerts taken instead of shown
// and a session signed in by `signIn`. Its end closes every window, signs
// out, waits for the threads the session started and prints the alerts.
class AppSession {
 public:
  using SignIn = std::function<std::shared_ptr<BXCDirector>(brixo::test::TestService& service)>;

  // `service` may be null (it did not start): nothing is signed in then.
  AppSession(std::unique_ptr<brixo::test::TestService> service, const SignIn& signIn);
  ~AppSession();
  AppSession(const AppSession&) = delete;
  AppSession& operator=(const AppSession&) = delete;

  bool signedIn() const { return director_ != nullptr; }
  brixo::test::TestService* service() const { return service_.get(); }

 private:
  std::unique_ptr<brixo::test::TestService> service_;
  std::unique_ptr<AppEnvironment> environment_;
  AlertPresenter::Recorder previousRecorder_;
  QStringList alerts_;
  std::shared_ptr<BXCDirector> director_;
};

}  // namespace brixo::bench

#endif  // BRIXO_BENCH_APP_SUPPORT_APP_SESSION_H_
