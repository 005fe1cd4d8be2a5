/*
 * Keeps one signed-in app session for a benchmark and collects the alerts raised meanwhile;
 * teardown closes windows before releasing the director, and prints the alerts after waiting for
 * background threads.
 */
#include "bench/app_support/app_session.h"

#include <cstdio>

#include "app/kit/ViewController/WindowController.h"
#include "app/kit/WindowManager.h"
#include "app/shell/AppEnvironment.h"
#include "cocoa/Authorization/BXCAuth.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/Utils/BXCRuntime.h"
#include "core/xmpp/xmpp_client.h"
#include "support/test_service.h"

namespace brixo::bench {

AppSession::AppSession(std::unique_ptr<brixo::test::TestService> service, const SignIn& signIn)
    : service_(std::move(service)) {
  if (!service_) return;
  service_->InstallConfig();
  environment_ = std::make_unique<AppEnvironment>();
  // The recorder captures this object, so the destructor puts the previous one back before alerts_
  // is destroyed.
  previousRecorder_ =
      AlertPresenter::setRecorder([this](const QString& text) { alerts_.append(text); });
  director_ = signIn(*service_);
}

AppSession::~AppSession() {
  if (!service_) return;
  WindowManager::sharedManager().setDefaultWindow(nullptr);
  WindowController::closeAll();
  BXCDirector::resetDefaultDirector(nullptr);
  // The session holds its own reference, so clearing the default director alone need not release
  // it.
  director_.reset();
  BXCAuth::setSharedAuth(nullptr);
  brixo::XmppClient::ResetSharedClient(nullptr);
  AlertPresenter::setRecorder(previousRecorder_);
  environment_.reset();
  BXCWaitForBackgroundThreads();
  for (const QString& alert : alerts_) {
    fprintf(stderr, "alert during the run: %s\n", qPrintable(alert));
  }
}

}  // namespace brixo::bench
