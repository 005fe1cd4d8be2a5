#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include "app/kit/BXKKeychain.h"
#include "app/kit/SecretServiceCredentialStore.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/SubdomainViewController.h"
#include "tests/app/support/demo_walk_fixture.h"
#include "tests/app/support/held_secret_service.h"

namespace brixo::test {
namespace {

// The longest a 10 ms timer on the GUI thread came late while it lived.
class TimerLateness {
 public:
  TimerLateness() {
    since_.start();
    ticker_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker_, &QTimer::timeout, [this] {
      longestMs_ = std::max(longestMs_, since_.elapsed() - kPeriodMs);
      since_.restart();
    });
    ticker_.start(kPeriodMs);
  }

  qint64 longestMs() const { return longestMs_; }

 private:
  static constexpr int kPeriodMs = 10;
  QTimer ticker_;
  QElapsedTimer since_;
  qint64 longestMs_ = 0;
};

// The Secret Service's store, counting the calls that came on the GUI thread.
class GuiThreadCountingStore : public CredentialStore {
 public:
  std::optional<QString> save(const QString& service, const QString& account,
                              const QString& password) override {
    count();
    return store_.save(service, account, password);
  }
  std::optional<QString> password(const QString& service, const QString& account) override {
    count();
    return store_.password(service, account);
  }
  std::vector<CredentialRecord> list(const QString& service) override {
    count();
    return store_.list(service);
  }

  int onGuiThread() const { return onGuiThread_; }

 private:
  void count() {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++onGuiThread_;
  }

  SecretServiceCredentialStore store_;
  std::atomic<int> onGuiThread_{0};
};

using HeldKeyringSignInTest = DemoWalkTest;

// A keyring without a default collection asks its user for a new password
// before it stores anything, for as long as they take: the sign-in goes on to
// the main window meanwhile and the window keeps answering.
TEST_F(HeldKeyringSignInTest, SignInReachesTheMainWindowWhileTheKeyringHoldsTheStore) {
  const HeldSecretService keyring;
  ASSERT_TRUE(keyring.registered());
  const auto store = std::make_shared<GuiThreadCountingStore>();
  BXKKeychain::sharedKeychain().replaceStore(store);
  // Fonts and styles load once, with the first window, before the measure.
  SubdomainViewController& first = ShowFirstWindow();
  DrainEvents();
  const TimerLateness lateness;

  const Json credentials = Credentials();
  const auto printed = [&credentials](const char* key) {
    return QString::fromStdString(json::Text(credentials, key));
  };
  LoginViewController* const login = LookUp(first, printed("team"));
  ASSERT_NE(login, nullptr);
  TypeCredentials(*login, printed("username"), printed("password"));
  QTest::mouseClick(login->view()->findChild<QPushButton*>(QStringLiteral("_loginButton")),
                    Qt::LeftButton);
  ASSERT_NE(WaitForSegue<MainViewController>(QStringLiteral("login2main"), kAppWait * 4), nullptr);
  EXPECT_TRUE(WaitFor([&] { return keyring.heldStores() == 1; }, kAppWait * 4));
  DrainEvents();
  std::printf("longest lateness of a 10 ms timer: %lld ms\n",
              static_cast<long long>(lateness.longestMs()));
  // The lateness is for the reader: on a busy machine a sanitizer build's
  // first main window alone takes seconds. What keeps the window answering
  // is that no keyring call is made on its thread.
  EXPECT_EQ(store->onGuiThread(), 0);
  EXPECT_TRUE(SignOut());
}

}  // namespace
}  // namespace brixo::test
