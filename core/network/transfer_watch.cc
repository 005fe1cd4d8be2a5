/*
 * Hooks into libcurl's progress callback to pass on upload byte counts and to abort a transfer
 * whose throughput drops below a floor. Attach comes before the transfer and keeps the handle;
 * while it runs, OnTransferInfo reports first and measures speed second. Finish reads the closing
 * counts from the same handle and sends them through the same duplicate filter.
 */
#include "core/network/transfer_watch.h"

#include <utility>

namespace brixo {

TransferWatch::TransferWatch(const TransferSettings& settings, UploadProgress progress)
    : low_speed_limit_(settings.low_speed_limit),
      low_speed_time_(settings.low_speed_time),
      progress_(std::move(progress)) {}

bool TransferWatch::Watching() const {
  return progress_ || (low_speed_limit_ > 0 && low_speed_time_.count() > 0);
}

bool TransferWatch::Attach(Curl& curl) {
  curl_ = &curl;
  if (!Watching()) return true;
  // libcurl calls no progress function until CURLOPT_NOPROGRESS is 0; its default is 1.
  return curl.SetOption(CURLOPT_XFERINFOFUNCTION, &TransferWatch::OnTransferInfo) &&
         curl.SetOption(CURLOPT_XFERINFODATA, this) && curl.SetOption(CURLOPT_NOPROGRESS, 0L);
}

void TransferWatch::Finish() {
  curl_off_t sent = 0;
  curl_off_t total = 0;
  if (curl_ != nullptr && curl_->GetInfo(CURLINFO_SIZE_UPLOAD_T, &sent) &&
      curl_->GetInfo(CURLINFO_CONTENT_LENGTH_UPLOAD_T, &total)) {
    Report(sent, total);
  }
}

int TransferWatch::OnTransferInfo(void* watch, curl_off_t /*download_total*/, curl_off_t downloaded,
                                  curl_off_t upload_total, curl_off_t uploaded) {
  auto* const self = static_cast<TransferWatch*>(watch);
  self->Report(uploaded, upload_total);
  // A non-zero return makes libcurl abort the transfer; too_slow() then tells this abort from
  // other failures.
  return self->TooSlow(downloaded + uploaded) ? 1 : 0;
}

// libcurl's own floor counts in whole seconds; this one in milliseconds.
bool TransferWatch::TooSlow(int64_t moved) {
  if (low_speed_limit_ <= 0 || low_speed_time_.count() <= 0) return false;
  curl_off_t set_up = 0;
  if (!curl_->GetInfo(CURLINFO_PRETRANSFER_TIME_T, &set_up) || set_up <= 0) return false;
  const auto now = std::chrono::steady_clock::now();
  if (!window_open_) {
    window_open_ = true;
    window_start_ = now;
    window_bytes_ = moved;
    return false;
  }
  const std::chrono::duration<double> elapsed = now - window_start_;
  if (elapsed < low_speed_time_) return false;
  // With a floor of 1000 bytes a second and 2.5 seconds elapsed, fewer than 2500 new bytes fail
  // the transfer.
  if (static_cast<double>(moved - window_bytes_) <
      static_cast<double>(low_speed_limit_) * elapsed.count()) {
    too_slow_ = true;
    return true;
  }
  window_start_ = now;
  window_bytes_ = moved;
  return false;
}

void TransferWatch::Report(int64_t sent, int64_t total) {
  // The stored counts start at -1, so even a first report of 0 of 0 goes out.
  if (!progress_ || (sent == reported_sent_ && total == reported_total_)) return;
  reported_sent_ = sent;
  reported_total_ = total;
  progress_(sent, total);
}

}  // namespace brixo
