#ifndef BRIXO_CORE_NETWORK_TRANSFER_LOOP_H_
#define BRIXO_CORE_NETWORK_TRANSFER_LOOP_H_

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/network/http_transfer.h"

namespace brixo {

// Runs every HTTP transfer of the process on one libcurl multi handle and
// one thread: started when a transfer comes, ended when none is left. A
// thread per request cost a stack and a malloc arena each, without bound
// under load; here the threads are one, and so is the name cache.
class TransferLoop : public std::enable_shared_from_this<TransferLoop> {
 public:
  static const std::shared_ptr<TransferLoop>& Shared();

  TransferLoop();
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;
  ~TransferLoop();

  // Runs `transfer` beside the others; it completes exactly once.
  void Add(std::unique_ptr<HttpTransfer> transfer);
  // Waits up to `limit` until every transfer added has completed.
  void WaitUntilIdle(std::chrono::milliseconds limit);

 private:
  void Run();
  bool TakeAdded();
  void Begin(std::unique_ptr<HttpTransfer> transfer);
  void ReadEnded();
  void End(CURL* handle, CURLcode result);

  CURLM* const multi_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::vector<std::unique_ptr<HttpTransfer>> added_;
  bool running_ = false;
  // The loop's thread alone touches these.
  std::map<CURL*, std::unique_ptr<HttpTransfer>> active_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_TRANSFER_LOOP_H_
