/*
 * Forwards tasks to the installed executor, or to a built-in MainLoop when there is none. Run,
 * Quit, RunUntil and RunUntilIdle act on the built-in loop even while another executor is
 * installed.
 */
#include "core/utils/main_queue.h"

#include <mutex>

#include "core/utils/main_loop.h"

namespace brixo {
namespace {

std::mutex g_executor_mutex;

MainLoop& BuiltInLoop() {
  static MainLoop loop;
  return loop;
}

std::shared_ptr<MainQueue::Executor>& InstalledExecutor() {
  static std::shared_ptr<MainQueue::Executor> executor;
  return executor;
}

// The built-in loop lives for the whole process; wrap it without owning it.
std::shared_ptr<MainQueue::Executor> CurrentExecutor() {
  std::lock_guard lock(g_executor_mutex);
  // The returned copy shares ownership, so an Install on another thread cannot destroy the
  // executor during a call on it.
  if (InstalledExecutor()) return InstalledExecutor();
  return std::shared_ptr<MainQueue::Executor>(std::shared_ptr<void>(), &BuiltInLoop());
}

}  // namespace

void MainQueue::Post(Task task) { CurrentExecutor()->Post(std::move(task)); }

void MainQueue::PostAfter(std::chrono::milliseconds delay, Task task) {
  CurrentExecutor()->PostAfter(delay, std::move(task));
}

bool MainQueue::IsMainThread() { return CurrentExecutor()->IsMainThread(); }

// Tasks already posted stay with the previous executor; only later calls reach the new one.
void MainQueue::Install(std::shared_ptr<Executor> executor) {
  std::lock_guard lock(g_executor_mutex);
  InstalledExecutor() = std::move(executor);
}

void MainQueue::Run() { BuiltInLoop().Run(); }

void MainQueue::Quit() { BuiltInLoop().Quit(); }

bool MainQueue::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return BuiltInLoop().RunUntil(done, timeout);
}

void MainQueue::RunUntilIdle() { BuiltInLoop().RunUntilIdle(); }

}  // namespace brixo
