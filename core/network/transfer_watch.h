#ifndef BRIXO_CORE_NETWORK_TRANSFER_WATCH_H_
#define BRIXO_CORE_NETWORK_TRANSFER_WATCH_H_

#include <chrono>
#include <cstdint>
#include <functional>

#include "core/network/curl.h"

namespace brixo {

// Watches one transfer on its worker: fails it when it moves fewer bytes a
// second than a floor over a whole window, as a silent one would, and tells
// how many of the body's bytes went out. The window opens once the connection is set
// up, so a slow handshake is the connect time-out's business.
class TransferWatch {
 public:
  static constexpr char kTooSlow[] = "transfer too slow";
  using UploadProgress = std::function<void(int64_t sent, int64_t total)>;

  TransferWatch(const TransferSettings& settings, UploadProgress progress);
  TransferWatch(const TransferWatch&) = delete;
  TransferWatch& operator=(const TransferWatch&) = delete;

  // Sets the transfer's progress function when there is anything to watch.
  bool Attach(Curl& curl);
  // Tells the bytes sent in the end.
  void Finish();
  bool too_slow() const { return too_slow_; }

 private:
  static int OnTransferInfo(void* watch, curl_off_t download_total, curl_off_t downloaded,
                            curl_off_t upload_total, curl_off_t uploaded);
  bool Watching() const;
  bool TooSlow(int64_t moved);
  void Report(int64_t sent, int64_t total);

  const Curl* curl_ = nullptr;
  const int64_t low_speed_limit_;
  const std::chrono::milliseconds low_speed_time_;
  const UploadProgress progress_;
  bool window_open_ = false;
  std::chrono::steady_clock::time_point window_start_;
  int64_t window_bytes_ = 0;
  int64_t reported_sent_ = -1;
  int64_t reported_total_ = -1;
  bool too_slow_ = false;
};

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_TRANSFER_WATCH_H_
