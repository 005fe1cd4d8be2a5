/*
 * Measures what a very large upload costs the chat pane, with a plain libcurl transfer as the
 * yardstick. RunBenchmarks makes the file and the signed-in session, then hands both benchmarks to
 * RunWithRatios. The first drives the pane with synthetic input while GuiWatch gathers its figures
 * from timers on the same thread, so they advance only as the GUI loop turns. Both benchmarks read
 * the shared file path and report their time under the same counter name, which the time ratio
 * needs.
 */
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "app/chat/ChatUploader.h"
#include "app/chat/ChatViewController.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/Views/BXKTextView.h"
#include "bench/app_support/app_benchmark_main.h"
#include "bench/app_support/app_session.h"
#include "bench/app_support/gui_loop.h"
#include "bench/app_support/resident_memory.h"
#include "bench/app_support/signed_in_session.h"
#include "bench/app_support/stall_meter.h"
#include "bench/support/bench_ratio.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCNetworkingObject.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/utils/service_config.h"
#include "support/test_environment.h"
#include "support/test_service.h"

// A 1 GB file (sparse) pasted into the composer as a file manager's copy puts
// it on the clipboard, confirmed in the sheet and uploaded to the local test
// service, offscreen: the GUI thread's longest stall from the paste to the
// end, the resident memory grown, and the upload's time against a bare
// libcurl upload of the same file to the same service.

namespace {

using brixo::Json;
using brixo::bench::RunUntil;
using brixo::test::TestService;

constexpr qint64 kFileSize = qint64{1} << 30;
// Ten minutes, as RunUntil's default of ten seconds is meant for ordinary GUI steps.
constexpr std::chrono::milliseconds kUploadWait{600000};
// The scenario's channel listing and the pane's resetData must name the same channel.
constexpr char kChannel[] = "c1";
constexpr char kStallMs[] = "stall_ms";
constexpr char kGrowthMb[] = "growth_mb";
constexpr char kSeconds[] = "upload_s";

// Set by RunBenchmarks before either benchmark runs.
std::string filePath;

double ResidentMb() { return static_cast<double>(brixo::bench::ResidentKilobytes()) / 1024; }

double SecondsSince(const QElapsedTimer& timer) {
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Installs the session without connecting it to the chat server, then waits for the channel
// listing, so that no pane is built before it has landed. `listed` is 1 on success and -1 on
// failure.
std::shared_ptr<BXCDirector> SignIn(TestService&) {
  auto director = brixo::bench::InstallU1();
  if (!director) return nullptr;
  int listed = 0;
  BXCChannelManager::defaultManager()->listAllChannels([&listed](const auto&) { listed = 1; },
                                                       [&listed](const BXCError&) { listed = -1; });
  if (!RunUntil([&listed] { return listed != 0; }) || listed != 1) return nullptr;
  return director;
}

// Null until a sheet is on screen, so it can be polled. Hidden windows are skipped, as one may
// outlive its closing. The object name has to match letter for letter.
QPushButton* SheetUploadButton() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    if (auto* const button = window->findChild<QPushButton*>(QStringLiteral("_uplaodButton"))) {
      return button;
    }
  }
  return nullptr;
}

// The GUI thread's longest stall, and the largest resident memory seen.
class GuiWatch {
 public:
  // The sampler is a member, so the connection that captures `this` ends with the object. A sample
  // is taken only when the loop is free to deliver the timeout.
  GuiWatch() {
    QObject::connect(&sampler_, &QTimer::timeout,
                     [this] { peakMb_ = std::max(peakMb_, ResidentMb()); });
    sampler_.start(10);
  }
  double longestMs() const { return stalls_.LongestMs(); }
  double peakMb() const { return peakMb_; }

 private:
  brixo::bench::StallMeter stalls_;
  QTimer sampler_;
  double peakMb_ = 0;
};

// Each step waits for the visible effect of the one before it: the pane, the sheet, the running
// upload, its end. Any that does not come skips the benchmark with an error.
void BM_UploadOneGigabyte(benchmark::State& state) {
  for (auto _ : state) {
    auto pane = std::make_unique<ChatViewController>();
    pane->setStoryboard(&Storyboard::main());
    pane->view()->resize(700, 900);
    pane->view()->show();
    pane->resetData(BXCChannelTypeChannel, QString::fromLatin1(kChannel));
    auto* const input = pane->view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"));
    if (input == nullptr) return state.SkipWithError("no composer");
    // Lets the work of opening the pane run first, so that it falls outside the memory baseline
    // and the stall measure.
    brixo::bench::RunFor(std::chrono::milliseconds(500));
    const double before = ResidentMb();
    GuiWatch watch;

    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(filePath))});
    // The clipboard takes ownership of the data, hence the release.
    QApplication::clipboard()->setMimeData(data.release());
    // Ctrl+V, as the user pastes.
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(input, &paste);
    if (!RunUntil([] { return SheetUploadButton() != nullptr; })) {
      return state.SkipWithError("no sheet");
    }
    // The time starts at the click and leaves the sheet's opening out, while the stall and memory
    // figures include it, since the watch began before the paste.
    QElapsedTimer upload;
    upload.start();
    SheetUploadButton()->click();
    const ChatUploader& uploader = pane->uploader();
    // Without this check an upload that never started would satisfy the next wait at once and be
    // recorded as a very fast one.
    if (!uploader.isUploading()) return state.SkipWithError("no upload");
    if (!RunUntil([&uploader] { return !uploader.isUploading(); }, kUploadWait)) {
      return state.SkipWithError("the upload did not end");
    }
    state.counters[kSeconds] = SecondsSince(upload);
    state.counters[kStallMs] = watch.longestMs();
    state.counters[kGrowthMb] = watch.peakMb() - before;
    const auto progress = uploader.fileUploadProgress();
    // The end of uploading does not tell success from failure; the byte count does. Fewer than
    // 1,073,741,824 bytes is an error.
    if (!progress || progress->completedUnitCount < kFileSize) {
      state.SkipWithError("the file did not go up whole");
    }
  }
}
// The fixed count puts "/iterations:1" into the benchmark's name, which the rows in RunBenchmarks
// must repeat exactly.
BENCHMARK(BM_UploadOneGigabyte)->Iterations(1)->Unit(benchmark::kMillisecond);

// libcurl treats any other return value as a write error, and without a callback it would print
// the response to stdout.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// The same file as libcurl's own form, to the same address and trust.
void BM_BareLibcurlUpload(benchmark::State& state) {
  const auto config = brixo::ServiceConfig::Current();
  for (auto _ : state) {
    CURL* const curl = curl_easy_init();
    curl_mime* const form = curl_mime_init(curl);
    curl_mimepart* const part = curl_mime_addpart(form);
    curl_mime_name(part, "file");
    // libcurl reads the file during the transfer instead of loading it whole.
    curl_mime_filedata(part, filePath.c_str());
    curl_slist* connectTo = nullptr;
    for (const std::string& entry : config->connect_to()) {
      connectTo = curl_slist_append(connectTo, entry.c_str());
    }
    // A header name without a value removes the header, so libcurl does not hold the body back for
    // a "100 Continue".
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, BXC_UPLOAD_IMAGE_URL().c_str());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Redirects the connection while the URL keeps its host name. libcurl does not copy the lists
    // or the form, so they are freed only after the transfer.
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo);
    curl_easy_setopt(curl, CURLOPT_CAINFO, config->ca_file().c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    QElapsedTimer upload;
    upload.start();
    const CURLcode result = curl_easy_perform(curl);
    state.counters[kSeconds] = SecondsSince(upload);
    if (result != CURLE_OK) state.SkipWithError(curl_easy_strerror(result));
    curl_slist_free_all(headers);
    curl_slist_free_all(connectTo);
    curl_mime_free(form);
    curl_easy_cleanup(curl);
  }
}
BENCHMARK(BM_BareLibcurlUpload)->Iterations(1)->Unit(benchmark::kMillisecond);

int RunBenchmarks(int argc, char** argv) {
  filePath = brixo::test::MakeTempDir("upload_bench") + "/one gigabyte.bin";
  {
    QFile file(QString::fromStdString(filePath));
    // Resizing sets the length without writing a gigabyte of data.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(kFileSize)) return 1;
  }
  int result = 1;
  {
    Json scenario = TestService::BasicScenario();
    // Answers the listing that SignIn waits for with the one channel the pane opens.
    scenario["routes"] =
        Json::array({{{"method", "GET"},
                      {"path", "/api/channels?filter=all"},
                      {"body",
                       {{"code", 200},
                        {"data", Json::array({{{"_id", kChannel},
                                               {"name", kChannel},
                                               {"joined", 1},
                                               {"visibility", 1},
                                               {"created_by", {{"uid", "u1"}}}}})}}}}});
    // The inner scope ends the session, and with it the threads it started, before the file is
    // unlinked.
    const brixo::bench::AppSession session(TestService::Start(scenario), SignIn);
    if (!session.signedIn()) {
      fprintf(stderr, "no session\n");
    } else {
      // The last row sets one upload_s against the other: 6 s in the app beside 4 s in bare
      // libcurl is a ratio of 1.5. If the session fails, `result` keeps its 1.
      result = brixo::bench::RunWithRatios(
          argc, argv,
          {{"upload 1 GB: longest GUI stall (ms)", "BM_UploadOneGigabyte/iterations:1", "", 100.0,
            kStallMs},
           {"upload 1 GB: resident MB grown", "BM_UploadOneGigabyte/iterations:1", "", 64.0,
            kGrowthMb},
           {"upload 1 GB: time / bare libcurl", "BM_UploadOneGigabyte/iterations:1",
            "BM_BareLibcurlUpload/iterations:1", 1.5, kSeconds}});
    }
  }
  unlink(filePath.c_str());
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  return brixo::bench::AppBenchmarkMain(argc, argv, RunBenchmarks);
}
