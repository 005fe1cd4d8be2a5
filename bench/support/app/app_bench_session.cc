/*
 * Signs a test user in to the chat server and runs the Qt event loop while a benchmark waits.
 * SignInU1 installs its director, starts connecting and lets RunUntil deliver the callbacks, so a
 * QCoreApplication has to exist.
 */
#include "bench/support/app/app_bench_session.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "cocoa/BXCDirector.h"
#include "cocoa/BXCTeam.h"
#include "cocoa/BXCToken.h"
#include "cocoa/BXCUser.h"

namespace brixo::bench {

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Wakes the loop while nothing else comes.
  QTimer wake;
  // WaitForMoreEvents blocks until something arrives; without this tick an idle loop would look at
  // neither done nor the deadline.
  wake.start(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void RunFor(std::chrono::milliseconds span) {
  QEventLoop loop;
  QTimer::singleShot(span, &loop, &QEventLoop::quit);
  loop.exec();
}

std::shared_ptr<BXCDirector> SignInU1(std::chrono::milliseconds timeout) {
  const auto token = BXCToken::createWithUID("u1", "access-u1", "xmpp-u1", "secret-u1");
  const auto me =
      BXCUser::createWithUserID("u1", "name-u1", "User u1", "u1@brixo.test", "", 1, 1, "", "", "");
  const auto team = BXCTeam::createWithTeamID("t1", "Acme", "acme");
  auto director = BXCDirector::createWithToken(*token, *me, *team, 0, "1", "dev-1", "APPSTORE");
  if (!director) return nullptr;
  BXCDirector::resetDefaultDirector(director);
  director->resetManagers();
  // Shared with the callbacks, which may still come after a timeout has ended this function. 0
  // means waiting, 1 connected, -1 failed.
  const auto outcome = std::make_shared<int>(0);
  director->connect([outcome] { *outcome = 1; }, [outcome](const BXCError&) { *outcome = -1; });
  if (!RunUntil([&outcome] { return *outcome != 0; }, timeout) || *outcome != 1) return nullptr;
  return director;
}

}  // namespace brixo::bench
