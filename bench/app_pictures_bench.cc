/*
 * Encodes PNG, GIF and JPEG pictures in memory, serves them through routes of the test service,
 * and measures the chat pane and the image loader showing them. RunBenchmarks starts the session
 * and sets the shared service pointer, which must be in place before a round runs. Run then clears
 * the caches, replaces the pictures, drives a pane through loading, playing and switching, and
 * fills a Round that Report turns into counters. The ordinary round has to come before the hostile
 * one, because Report subtracts its growth. The reopen pair needs no pane: both sides work from
 * one shared JPEG.
 */
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKImageView.h"
#include "app/chat/ChatTextCellView.h"
#include "app/chat/ChatViewController.h"
#include "app/kit/BXKImageCache.h"
#include "app/kit/BXKPictureDecoder.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/BXKWebImageManager.h"
#include "bench/app_support/app_benchmark_main.h"
#include "bench/app_support/app_session.h"
#include "bench/app_support/gui_loop.h"
#include "bench/app_support/resident_memory.h"
#include "bench/app_support/signed_in_session.h"
#include "bench/support/bench_ratio.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/utils/service_config.h"
#include "support/test_service.h"

// The conversation pane with hostile pictures, offscreen against the local
// test service: every member's avatar and the thumbnail of a picture a
// 7,000 x 7,000 PNG, the picture itself a two-frame 4,000 x 4,000 GIF.
// Against the same team with ordinary pictures: resident memory growth, the
// GUI thread's longest stall while they load and play, and the time to
// switch to another conversation and back. And a 4,000 x 3,000 JPEG
// downloaded once, shown again from the disk cache at 240 x 180, against a
// bare scaled decode of the original file.

namespace {

using brixo::Json;
using brixo::bench::RunFor;
using brixo::bench::RunUntil;
using brixo::test::TestService;

constexpr int kMembers = 6;
constexpr int kMessages = 30;
// Used twice: as the size asked for in the thumbnail's address, and as the side of the GIF in the
// ordinary and warm-up rounds.
constexpr int kPictureSide = 240;
constexpr double kFirstMessageTime = 1767225600.0;
// An upper limit, not a delay: the waits end as soon as their condition holds.
constexpr std::chrono::milliseconds kShownWait{120000};
constexpr std::chrono::milliseconds kPlay{1500};
constexpr char kOpen[] = "c1";
constexpr char kOther[] = "c2";
constexpr char kPicturePath[] = "pics/hostile";
constexpr char kGrowthMb[] = "growth_mb";
constexpr char kStallMs[] = "stall_ms";
constexpr char kSwitchMs[] = "switch_ms";

// Borrowed from the session in RunBenchmarks and null outside its life, so Serve may only be
// called while that session stands.
TestService* service = nullptr;

double ResidentMb() { return static_cast<double>(brixo::bench::ResidentKilobytes()) / 1024; }

// Numbering starts at u2, since u1 is the signed-in user: Uid(0) is "u2" and Uid(5) is "u7".
std::string Uid(int i) { return "u" + std::to_string(i + 2); }

// One flat colour keeps the file small while the decoded picture stays large: at side 7,000 it is
// 49 million pixels, or 196 million bytes at four bytes each.
QByteArray Png(int side) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// LZW codes of `pixels` colour indices, with 8-bit roots, as GIF packs them.
QByteArray Lzw(const std::vector<uint8_t>& pixels) {
  constexpr int kClear = 256;
  constexpr int kEnd = 257;
  QByteArray packed;
  uint32_t pending = 0;
  int pendingBits = 0;
  int bits = 9;
  // Codes are packed lowest bit first. At most 7 bits wait between calls and a code has at most
  // 12, so 32 bits suffice. The first clear code, 256 in nine bits, emits a zero byte and leaves a
  // single 1 bit pending.
  const auto put = [&](int code) {
    pending |= static_cast<uint32_t>(code) << pendingBits;
    pendingBits += bits;
    while (pendingBits >= 8) {
      packed += static_cast<char>(pending & 0xFF);
      pending >>= 8;
      pendingBits -= 8;
    }
  };
  // Maps a known string's code and the colour after it to the longer string's code. Four pixels of
  // colour 40 give 256, 40, 258, 40, 257: the pair (40, 40) becomes entry 258 at the second pixel,
  // and the third and fourth pixels are then sent as that one code.
  std::unordered_map<uint32_t, int> table;
  int next = kEnd + 1;
  put(kClear);
  // Reads the first pixel unconditionally, so the input must not be empty.
  int prefix = pixels.front();
  for (size_t i = 1; i < pixels.size(); ++i) {
    const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | pixels[i];
    if (const auto known = table.find(key); known != table.end()) {
      prefix = known->second;
      continue;
    }
    put(prefix);
    // Twelve bits end at code 4095, so a full table is cleared instead of extended. The clear code
    // still goes out at the old width; only then does the width fall back to nine bits.
    if (next == 4096) {
      put(kClear);
      table.clear();
      next = kEnd + 1;
      bits = 9;
    } else {
      table.emplace(key, next++);
      // The comparison is strict because a decoder adds each entry one code later than this
      // encoder. Once entry 512 is made, next is 513 and codes widen to ten bits; widening at 512
      // would be one code too early and garble the rest.
      if (next > (1 << bits) && bits < 12) ++bits;
    }
    prefix = pixels[i];
  }
  put(prefix);
  put(kEnd);
  // The last bits rarely fill a byte; without this the end code could be cut off.
  if (pendingBits > 0) packed += static_cast<char>(pending & 0xFF);
  return packed;
}

void AppendLittle16(QByteArray& bytes, int value) {
  // GIF stores sizes low byte first: 4000 is 0x0FA0 and goes out as A0, 0F. Values must fit in 16
  // bits, as higher bits are dropped.
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>((value >> 8) & 0xFF);
}

// A looping GIF of two plain frames, one dark and one light, `side` square.
QByteArray TwoFrameGif(int side) {
  QByteArray gif("GIF89a");
  AppendLittle16(gif, side);
  AppendLittle16(gif, side);
  // The explicit length matters here and in the literals below: they contain zero bytes, at which
  // a plain string conversion would stop.
  gif += QByteArray("\xF7\x00\x00", 3);
  // A grey palette in which entry i has level i, so the colour indices 40 and 220 are themselves
  // the dark and the light grey.
  for (int i = 0; i < 256; ++i) gif += QByteArray(3, static_cast<char>(i));
  gif += QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (const uint8_t colour : {uint8_t{40}, uint8_t{220}}) {
    gif += QByteArray("\x21\xF9\x04\x00", 4);
    AppendLittle16(gif, 10);
    gif += QByteArray("\x00\x00\x2C\x00\x00\x00\x00", 7);
    AppendLittle16(gif, side);
    AppendLittle16(gif, side);
    gif += '\0';
    // The root width in bits, which must agree with the 256 roots and the first nine-bit codes of
    // Lzw.
    gif += '\x08';
    const QByteArray codes = Lzw(std::vector<uint8_t>(static_cast<size_t>(side) * side, colour));
    // Each block is preceded by its length in one byte, hence at most 255 bytes of codes at a
    // time; the zero length after the loop ends the frame's data.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
      const QByteArray block = codes.mid(at, 255);
      gif += static_cast<char>(block.size());
      gif += block;
    }
    gif += '\0';
  }
  gif += ';';
  return gif;
}

void Serve(const std::string& address, const QByteArray& bytes, const char* type) {
  // The route is keyed by host and path alone; a query in the address is left out. The bytes
  // travel as base64 because the command is JSON.
  const QUrl url(QString::fromStdString(address));
  service->Command({{"op", "route"},
                    {"method", "GET"},
                    {"host", url.host().toStdString()},
                    {"path", url.path(QUrl::FullyEncoded).toStdString()},
                    {"raw_base64", bytes.toBase64().toStdString()},
                    {"unsigned", true},
                    {"headers", {{"Content-Type", type}}}});
}

// The pictures of the team: avatars and the thumbnail `stillSide` pixels
// square, the moving picture `movingSide`.
void ServePictures(int stillSide, int movingSide) {
  // Encoded once and shared by the avatars and the thumbnail.
  const QByteArray still = Png(stillSide);
  for (int i = 0; i < kMembers; ++i) {
    // The user is dereferenced unchecked, which relies on SignIn having put these members in the
    // cache.
    const auto user = BXCUserManager::defaultManager()->fetchUserFromCacheByUID(Uid(i));
    Serve(*user->headerURLWithViewSize({35, 35}, BXKUtils::screenScale()), still, "image/png");
  }
  Serve(BXCThumbURLWithSize(kPicturePath, "gif", kPictureSide, kPictureSide), still, "image/png");
  Serve(BXCImageURLWithPath(kPicturePath, "gif"), TwoFrameGif(movingSide), "image/gif");
}

// Nothing of the last round left: neither on disk nor in memory.
void ForgetPictures() {
  // The addresses are the same in each round whatever the picture sizes, so a cached picture of
  // the previous round would otherwise stand in for the new one.
  QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
       QStringLiteral("/Brixo"))
      .removeRecursively();
  BXKWebImageManager::sharedManager().clearMemory();
}

std::shared_ptr<BXCMessage> Message(const char* channel, int i) {
  auto message = BXCMessage::createTextMessageWithToChannel(
      channel, "message " + std::to_string(i) + " about pictures", false);
  message->setMessageID(std::string(channel) + "m" + std::to_string(1000 + i));
  message->setCreatedAt(kFirstMessageTime + 60.0 * i);
  message->setFromType(BXCMessageFromTypeUser);
  message->setUid(Uid(i % kMembers));
  message->setContentType(BXCMessageContentTypeText);
  message->setFromID(channel);
  // Only the newest message of the first conversation carries the picture; the other conversation
  // is all text. The stated 4,000 pixel size is the same in both kinds of round, even where the
  // served GIF is 240 wide.
  if (std::string(channel) == kOpen && i == kMessages - 1) {
    message->setContentType(BXCMessageContentTypeImage);
    message->setEntityJSON(R"({"_id": "e1", "name": "sun.gif", "addition": {"path": ")" +
                           std::string(kPicturePath) +
                           R"(", "ext": "gif", "thumb_width": 4000, "thumb_height": 4000}})");
  }
  return message;
}

std::shared_ptr<BXCDirector> SignIn(TestService& running) {
  brixo::ServiceConfig config = *running.Config();
  config.Set("object_storage_url", "https://static.brixo.test", "bench");
  brixo::ServiceConfig::Install(std::make_shared<const brixo::ServiceConfig>(std::move(config)));
  auto director = brixo::bench::InstallU1();
  if (!director) return nullptr;
  std::vector<std::shared_ptr<BXCUser>> users{director->me()};
  for (int i = 0; i < kMembers; ++i) {
    users.push_back(BXCUser::createWithUserID(Uid(i), "m" + Uid(i), "Member " + Uid(i),
                                              Uid(i) + "@brixo.test", Uid(i) + ".png", 1, 1, "", "",
                                              ""));
  }
  BXCUserManager::defaultManager()->saveUserListToCache(users);
  // 0 while waiting, 1 on success, -1 on failure: either answer ends the wait, and only 1 lets the
  // sign-in go on.
  int listed = 0;
  BXCChannelManager::defaultManager()->listAllChannels([&listed](const auto&) { listed = 1; },
                                                       [&listed](const BXCError&) { listed = -1; });
  if (!RunUntil([&listed] { return listed != 0; }) || listed != 1) return nullptr;
  const auto chat = BXCChatManager::sharedManager();
  for (const char* channel : {kOpen, kOther}) {
    for (int i = 0; i < kMessages; ++i) chat->saveMessageToCache(*Message(channel, i));
  }
  return director;
}

// Every avatar in the pane and the picture show.
bool PicturesShown(ChatViewController& pane) {
  const auto cells = pane.view()->findChildren<ChatTextCellView*>();
  // Without rows the loop below would find nothing missing and pass, so an empty pane counts as
  // not shown yet.
  if (cells.isEmpty()) return false;
  for (const ChatTextCellView* cell : cells) {
    if (cell->isVisible() && cell->avatarImageView() &&
        cell->avatarImageView()->pixmap().isNull()) {
      return false;
    }
  }
  const auto pictures = pane.view()->findChildren<BXKImageView*>();
  return std::any_of(pictures.begin(), pictures.end(), [](const BXKImageView* picture) {
    return !picture->image().isNull() && !picture->originalPath().isEmpty();
  });
}

struct Round {
  double growthMb = 0;
  double stallMs = 0;
  double switchMs = 0;
  // Set only at the end of a full round; an early return leaves it false, and Report then discards
  // the partly filled numbers.
  bool done = false;
};

Round Run(int stillSide, int movingSide) {
  Round round;
  ForgetPictures();
  ServePictures(stillSide, movingSide);
  // Taken after the pictures are encoded and served, so that memory this leaves resident belongs
  // to the baseline and not to the growth.
  const double before = ResidentMb();
  double longest = 0;
  QElapsedTimer since;
  since.start();
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    // The stall is the gap between two ticks less the 10 ms interval: a tick 35 ms after the last
    // one counts as 25 ms.
    longest = std::max(longest, static_cast<double>(since.nsecsElapsed()) / 1e6 - 10);
    since.restart();
  });
  ticker.start(10);
  {
    auto pane = std::make_unique<ChatViewController>();
    pane->view()->resize(700, 900);
    pane->view()->show();
    pane->resetData(BXCChannelTypeChannel, QString::fromLatin1(kOpen));
    // From here on pictures load and play; making the rows is not theirs.
    longest = 0;
    // Clearing the maximum is not enough: the next tick would still measure from the last one
    // before the rows were made.
    since.restart();
    if (!RunUntil([&pane] { return PicturesShown(*pane); }, kShownWait)) return round;
    RunFor(kPlay);
    // Read before the switching starts, so stalls during the switch are not part of it.
    round.stallMs = longest;
    QElapsedTimer switching;
    switching.start();
    pane->resetData(BXCChannelTypeChannel, QString::fromLatin1(kOther));
    // A conversation of text alone may never satisfy PicturesShown, so loaded messages are enough
    // here.
    if (!RunUntil([&pane] { return PicturesShown(*pane) || !pane->chatDatas().empty(); },
                  kShownWait)) {
      return round;
    }
    pane->resetData(BXCChannelTypeChannel, QString::fromLatin1(kOpen));
    if (!RunUntil([&pane] { return PicturesShown(*pane); }, kShownWait)) return round;
    round.switchMs = static_cast<double>(switching.nsecsElapsed()) / 1e6;
    RunFor(kPlay);
    // Measured while the pane is still alive, so what it holds for its pictures is included.
    round.growthMb = ResidentMb() - before;
  }
  round.done = true;
  return round;
}

Round ordinary;
Round hostile;

void Report(benchmark::State& state, const Round& round) {
  if (!round.done) {
    state.SkipWithError("the pictures did not show");
    return;
  }
  state.counters[kGrowthMb] = round.growthMb;
  state.counters[kStallMs] = round.stallMs;
  state.counters[kSwitchMs] = round.switchMs;
  // Zero for the ordinary round itself. If that round did not run, its growth is still 0 and the
  // whole growth is reported as extra.
  state.counters["extra_growth_mb"] = round.growthMb - ordinary.growthMb;
}

// The first round pays once for what any later one finds ready (the TLS
// set-up, fonts, the pane's first layout); it counts for neither side.
void BM_WarmUp(benchmark::State& state) {
  for (auto _ : state) {
    if (!Run(35, kPictureSide).done) state.SkipWithError("the pictures did not show");
  }
}
// Iterations(1) also adds "/iterations:1" to the name, which the table in RunBenchmarks has to
// spell out.
BENCHMARK(BM_WarmUp)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OrdinaryPictures(benchmark::State& state) {
  for (auto _ : state) ordinary = Run(35, kPictureSide);
  Report(state, ordinary);
}
BENCHMARK(BM_OrdinaryPictures)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HostilePictures(benchmark::State& state) {
  for (auto _ : state) hostile = Run(7000, 4000);
  Report(state, hostile);
}
BENCHMARK(BM_HostilePictures)->Iterations(1)->Unit(benchmark::kMillisecond);

// A photo-like 4,000 x 3,000 JPEG: gradients under fine noise.
QByteArray PhotoJpeg() {
  QImage image(4000, 3000, QImage::Format_RGB32);
  uint32_t noise = 1;
  for (int y = 0; y < image.height(); ++y) {
    auto* const line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // A fixed seed and wrapping unsigned arithmetic give the same picture on each run. The top
      // five bits make a grain of 0 to 31; a gradient peaks at 249, so 249 + 31 = 280 wraps to 24.
      noise = noise * 1664525U + 1013904223U;
      const int grain = static_cast<int>(noise >> 27);
      line[x] = qRgb((x / 16 + grain) % 256, (y / 12 + grain) % 256, ((x + y) / 28 + grain) % 256);
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return bytes;
}

const QSize kReopenDrawn(240, 180);

// The JPEG and its file, made once for both sides.
struct Photo {
  QByteArray jpeg = PhotoJpeg();
  QTemporaryDir folder;
  // Initialised from folder, so it must stay declared after it.
  QString path = folder.filePath(QStringLiteral("photo.jpg"));

  bool written() {
    QFile file(path);
    return file.exists() ||
           (file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size() && file.flush());
  }
};

Photo& ThePhoto() {
  // Made on first use, which both benchmarks do ahead of their timed loops, so encoding the JPEG
  // is not timed.
  static Photo photo;
  return photo;
}

// Downloaded through the loader once, then read again from the disk cache.
void BM_PictureReopen(benchmark::State& state) {
  const QByteArray& jpeg = ThePhoto().jpeg;
  const std::string address = BXCImageURLWithPath("pics/photo", "jpg");
  Serve(address, jpeg, "image/jpeg");
  ForgetPictures();
  const QUrl url(QString::fromStdString(address));
  // Empty until the loader answers, which tells a pending download from a failed one.
  std::optional<bool> shown;
  BXKWebImageManager::sharedManager().downloadImageWithURL(
      url, kReopenDrawn, [&shown](const QImage& image) { shown = !image.isNull(); });
  const QString cached =
      BXKImageCache::sharedImageCache().cachePathForKey(url.toString(QUrl::FullyEncoded));
  if (!RunUntil([&shown] { return shown.has_value(); }) || !*shown ||
      !RunUntil([&cached] { return QFile::exists(cached); })) {
    state.SkipWithError("the picture did not show");
    return;
  }
  // What the loader's worker does to show it again: the cache's read and
  // decode at the size drawn.
  const QString key = url.toString(QUrl::FullyEncoded);
  for (auto _ : state) {
    const BXKWebImage picture = BXKImageCache::sharedImageCache().queryPictureForKey(
        key, kReopenDrawn, BXKPictureDecoder::kMaxPixels);
    // 240 x 180 keeps the 4:3 shape of 4,000 x 3,000, so an exact match is expected; a null image
    // fails this test too.
    if (picture.image.size() != kReopenDrawn) state.SkipWithError("the picture did not decode");
  }
  state.counters["file_kb"] = static_cast<double>(QFileInfo(cached).size()) / 1024;
}
BENCHMARK(BM_PictureReopen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PictureReopenBare(benchmark::State& state) {
  if (!ThePhoto().written()) {
    state.SkipWithError("the original file could not be written");
    return;
  }
  for (auto _ : state) {
    QImageReader reader(ThePhoto().path);
    // Set before read, so that the reader can scale while it decodes instead of producing all 12
    // million pixels first.
    reader.setScaledSize(kReopenDrawn);
    const QImage image = reader.read();
    if (image.isNull()) state.SkipWithError("the original did not decode");
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PictureReopenBare)->Unit(benchmark::kMillisecond)->UseRealTime();

int RunBenchmarks(int argc, char** argv) {
  int result = 1;
  {
    Json scenario = TestService::BasicScenario();
    Json channels = Json::array();
    for (const char* id : {kOpen, kOther}) {
      channels.push_back({{"_id", id},
                          {"name", id},
                          {"joined", 1},
                          {"visibility", 1},
                          {"created_by", {{"uid", "u1"}}}});
    }
    // Answers the channel listing SignIn waits for, with the same two ids its messages are saved
    // under.
    scenario["routes"] = Json::array({{{"method", "GET"},
                                       {"path", "/api/channels?filter=all"},
                                       {"body", {{"code", 200}, {"data", channels}}}}});
    const brixo::bench::AppSession session(TestService::Start(scenario), SignIn);
    service = session.service();
    if (!session.signedIn()) {
      fprintf(stderr, "no session\n");
    } else {
      result = brixo::bench::RunWithRatios(
          argc, argv,
          {{"hostile pictures: resident MB grown over the ordinary team",
            "BM_HostilePictures/iterations:1", "", 100.0, "extra_growth_mb"},
           {"hostile pictures: longest GUI stall (ms)", "BM_HostilePictures/iterations:1", "",
            100.0, kStallMs},
           {"hostile pictures: switch and back / ordinary team", "BM_HostilePictures/iterations:1",
            "BM_OrdinaryPictures/iterations:1", 2.0, kSwitchMs},
           {"picture reopen: 4000x3000 JPEG at 240x180 / bare decode", "BM_PictureReopen/real_time",
            "BM_PictureReopenBare/real_time", 1.5}});
    }
    // Cleared while the session still exists, so the pointer does not outlive the service it
    // borrows.
    service = nullptr;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  return brixo::bench::AppBenchmarkMain(argc, argv, RunBenchmarks);
}
