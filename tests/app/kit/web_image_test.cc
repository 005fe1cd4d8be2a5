/*
 * Exercises the loading of web pictures: the disk cache, the memory cache with its byte budget,
 * the downloader with its limits, and the manager that joins them. A typical test serves bytes
 * from the local service, asks for an address and turns the event loop until a callback has
 * delivered. The service's request log then shows how often the network was used, and DecodeWatch
 * shows on which thread and at what size pictures were decoded. Caches and downloader limits are
 * shared by the whole process, so the fixtures empty the caches they use and a test that changes
 * limits puts them back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/gallery/GalleryPictures.h"
#include "app/kit/BXKImageCache.h"
#include "app/kit/BXKImageMemoryCache.h"
#include "app/kit/BXKWebImageDownloader.h"
#include "app/kit/BXKWebImageManager.h"
#include "support/time_scale.h"
#include "tests/app/support/app_session_fixture.h"
#include "tests/app/support/decode_watch.h"
#include "tests/app/support/message_capture.h"
#include "tests/support/sanitizers.h"
#include "tests/support/time_scale.h"

namespace brixo::test {
namespace {

// Put together here from the platform's cache location instead of being asked of the cache, so the
// tests pin where the files go.
QString CacheFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         QStringLiteral("/Brixo");
}

// The digest is taken over the UTF-8 bytes, which matters for keys beyond ASCII, and written as 32
// lowercase hex digits.
QString Md5Hex(const QString& text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// One flat colour lets ColorOf recognise the picture by a single pixel, at whatever size it was
// decoded.
QImage Picture(const QColor& color) {
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  // The buffer writes into bytes, which is declared first and so outlives it.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

QByteArray Png(const QImage& image) { return Encoded(image, "PNG"); }

// A null image becomes an invalid colour, so one comparison tells a failed load from a picture,
// and no pixel is read from an image that has none.
QColor ColorOf(const QImage& image) { return image.isNull() ? QColor() : image.pixelColor(0, 0); }

// What one download handed over, and on which thread.
struct Outcome {
  bool done = false;
  bool onMainThread = false;
  QImage image;
};

// The callback keeps a reference, so the outcome must stay alive, and in its place, until the
// download has answered.
BXKWebImageManager::Completed Into(Outcome& outcome) {
  return [&outcome](const QImage& image) {
    outcome.done = true;
    outcome.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    outcome.image = image;
  };
}

class ImageCacheTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function. Without this check the
    // set-up would go on with a session that is not ready.
    if (HasFatalFailure()) return;
    QDir(CacheFolder()).removeRecursively();
  }

  // Waits for the writes queued before: a read queued now runs after them.
  static QImage ReadAfterWrites(const QString& key) {
    // The optional separates "no answer yet" from a null image, which is a proper answer for a key
    // without a picture.
    std::optional<QImage> read;
    cache().queryImageForKey(key, [&read](const QImage& image) { read = image; });
    EXPECT_TRUE(WaitFor([&read] { return read.has_value(); }));
    return read.value_or(QImage());
  }

  static BXKImageCache& cache() { return BXKImageCache::sharedImageCache(); }
};

TEST_F(ImageCacheTest, FilesAreNamedByTheDigestOfTheKeyAndReplacedByALaterStore) {
  const QString a = QStringLiteral("https://static.brixo.test/avatar/u1.png");
  const QString b = QStringLiteral("https://static.brixo.test/avatar/u2.png");
  const QString unicode = QStringLiteral("https://static.brixo.test/b\u00e4r.png");
  cache().storeImage(Picture(Qt::red), a);
  cache().storeImage(Picture(Qt::green), b);
  cache().storeImage(Picture(Qt::blue), unicode);
  // Uses the first key again, so the four stores must leave three files, and yellow must replace
  // red.
  cache().storeImage(Picture(Qt::yellow), a);
  // Stores are queued and this read runs behind all four, so the listing and the direct reads
  // below find finished files.
  EXPECT_EQ(ColorOf(ReadAfterWrites(a)), QColor(Qt::yellow));

  QStringList expected{Md5Hex(a), Md5Hex(b), Md5Hex(unicode)};
  // The folder is listed by name, so the expected digests have to be in the same order.
  expected.sort();
  EXPECT_EQ(QDir(CacheFolder()).entryList(QDir::Files, QDir::Name), expected);
  EXPECT_EQ(cache().cachePathForKey(b), CacheFolder() + "/" + Md5Hex(b));
  EXPECT_EQ(ColorOf(cache().queryImageForKey(b)), QColor(Qt::green));
  EXPECT_EQ(ColorOf(cache().queryImageForKey(unicode)), QColor(Qt::blue));
  EXPECT_TRUE(cache().queryImageForKey(QStringLiteral("https://static.brixo.test/none")).isNull());

  struct stat folder {};
  ASSERT_EQ(::stat(QFile::encodeName(CacheFolder()).constData(), &folder), 0);
  // The mask drops the file type and keeps the permission bits: the owner has full access, group
  // and others have none.
  EXPECT_EQ(folder.st_mode & 0777, 0700U);
}

TEST_F(ImageCacheTest, NothingToStoreMakesNoFolderAndADeletedFolderIsMadeAgain) {
  const QString key = QStringLiteral("https://static.brixo.test/a.png");
  cache().storeImage(QImage(), key);
  cache().storeImage(Picture(Qt::red), QString());
  // Besides checking the key, this read gives a store queued by mistake time to make the folder
  // before its absence is checked.
  EXPECT_TRUE(ReadAfterWrites(key).isNull());
  EXPECT_FALSE(QDir(CacheFolder()).exists());

  cache().storeImage(Picture(Qt::red), key);
  ASSERT_FALSE(ReadAfterWrites(key).isNull());
  // Removed behind the cache's back, so a cache that remembered having made the folder would fail
  // the next store.
  ASSERT_TRUE(QDir(CacheFolder()).removeRecursively());
  cache().storeImage(Picture(Qt::green), key);
  EXPECT_EQ(ColorOf(ReadAfterWrites(key)), QColor(Qt::green));
}

TEST_F(ImageCacheTest, AnUnreadableFileIsNoPicture) {
  const QString key = QStringLiteral("https://static.brixo.test/broken.png");
  cache().storeImage(Picture(Qt::red), key);
  // The store must be finished here, or its queued write could land on top of the damaged file
  // made below.
  ASSERT_FALSE(ReadAfterWrites(key).isNull());
  QFile file(cache().cachePathForKey(key));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Twenty bytes hold the 8-byte PNG signature, the length and type of the first chunk and the
  // width, but not the height. The file still looks like a PNG and cannot be decoded.
  file.write(Png(Picture(Qt::red)).left(20));
  file.close();
  EXPECT_TRUE(cache().queryImageForKey(key).isNull());
  EXPECT_TRUE(ReadAfterWrites(key).isNull());
}

TEST(ImageMemoryCacheTest, KeepsTheMostRecentlyUsedPicturesWithinItsByteBudget) {
  const auto picture = [](int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return BXKWebImage{image, {}};
  };
  // 35 x 35 pixels of 4 bytes are 4900 bytes, so the budget of three is 14700.
  const qint64 oneAvatar = picture(35).image.sizeInBytes();
  BXKImageMemoryCache memory(3 * oneAvatar);
  memory.insert(QStringLiteral("a"), picture(35));
  memory.insert(QStringLiteral("b"), picture(35));
  memory.insert(QStringLiteral("c"), picture(35));
  ASSERT_TRUE(memory.find(QStringLiteral("a")).has_value()) << "used again: b is the oldest now";
  // From oldest to newest the order is b, c, a. A fourth picture would bring the sum to 19600
  // bytes, so b has to go and 14700 remain.
  memory.insert(QStringLiteral("d"), picture(35));
  EXPECT_FALSE(memory.find(QStringLiteral("b")).has_value());
  for (const char* kept : {"a", "c", "d"}) EXPECT_TRUE(memory.find(QString::fromLatin1(kept)));
  EXPECT_EQ(memory.bytes(), 3 * oneAvatar);

  // 100 x 100 x 4 = 40000 bytes exceed the budget alone. Making room would empty the cache and
  // still not be enough, so the picture is turned away first.
  memory.insert(QStringLiteral("huge"), picture(100));
  EXPECT_FALSE(memory.find(QStringLiteral("huge")).has_value()) << "larger than the budget";
  EXPECT_EQ(memory.bytes(), 3 * oneAvatar) << "and it pushed nothing out";
  // The old entry for a is still held, so its 4900 bytes must come off when the new one is added.
  // Otherwise the sum would be wrong or another picture would be pushed out.
  memory.insert(QStringLiteral("a"), picture(35));
  EXPECT_EQ(memory.bytes(), 3 * oneAvatar) << "a key stored again counts once";
}

// Pictures served by the local test service to the loader over HTTPS with
// the test CA.
class WebImageTest : public AppSessionTest {
 protected:
  static constexpr char kHostileHost[] = "hostile.brixo.test";

  void SetUp() override {
    AppSessionTest::SetUp();
    if (HasFatalFailure()) return;
    QDir(CacheFolder()).removeRecursively();
    // The manager is one object for the whole process. A picture left by an earlier test would be
    // answered from memory, without the request or decode a test waits for.
    BXKWebImageManager::sharedManager().clearMemory();
  }

  void ServePicture(const std::string& path, const QByteArray& bytes, Json fields = {}) {
    // Picture bytes are not valid text and could not stand in a JSON string, hence base64.
    fields["raw_base64"] = bytes.toBase64().toStdString();
    fields["unsigned"] = true;
    fields["headers"] = {{"Content-Type", "image/png"}};
    Route("GET", path, fields);
  }

  static QString Address(const std::string& path) {
    return QString::fromStdString("https://" + std::string(kBaseHost) + path);
  }

  // Turns the event loop until the callback has come, so it loads one picture at a time. The
  // invalid QSize() names no drawn size and gives the picture at its own size. A failed load also
  // ends the wait, with a null image.
  static Outcome Load(const QString& address) {
    Outcome outcome;
    BXKWebImageManager::sharedManager().downloadImageWithURL(QUrl(address), QSize(), Into(outcome));
    EXPECT_TRUE(WaitFor([&outcome] { return outcome.done; })) << address.toStdString();
    return outcome;
  }

  // Goes by the request target alone, so equal paths on two hosts would be counted together.
  int RequestsFor(const std::string& path) {
    int count = 0;
    for (const Json& request : RequestEvents()) count += json::Text(request, "target") == path;
    return count;
  }

  // Tells only that a file stands under the name for this address, not that it can be decoded.
  static bool Cached(const QString& address) {
    return QFile::exists(BXKImageCache::sharedImageCache().cachePathForKey(address));
  }

  // The downloader is shared, so changed limits would reach later tests. Call this before the
  // first ASSERT that follows the wait, because a failed one returns from the test at once.
  static void RestoreLimits() {
    BXKWebImageDownloader& downloader = BXKWebImageDownloader::sharedDownloader();
    downloader.setLowSpeedLimit(BXKWebImageDownloader::kDefaultLowSpeedLimit,
                                BXKWebImageDownloader::kDefaultLowSpeedTime);
    downloader.setTransferDeadline(BXKWebImageDownloader::kDefaultTransferDeadline);
  }

  // A read queued now runs after the stores of completed downloads.
  static void WaitForStores() {
    // What the read finds does not matter; only its place in the queue does.
    bool read = false;
    BXKImageCache::sharedImageCache().queryImageForKey(QString(),
                                                       [&read](const QImage&) { read = true; });
    EXPECT_TRUE(WaitFor([&read] { return read; }));
  }
};

TEST_F(WebImageTest, AMissIsStoredADiskHitIsDecodedOnAWorkerAndAMemoryHitArrivesAtOnce) {
  ServePicture("/pics/red.png", Png(Picture(Qt::red)));
  const QString address = Address("/pics/red.png");
  auto& manager = BXKWebImageManager::sharedManager();
  // Set up before the first request, so the count at the end covers both the decode after the
  // download and the one from the disk.
  const DecodeWatch decodes;

  Outcome miss;
  manager.downloadImageWithURL(QUrl(address), QSize(4, 3), Into(miss));
  // The event loop has not turned yet, so this shows that the call returned without waiting for
  // the network.
  EXPECT_FALSE(miss.done);
  ASSERT_TRUE(WaitFor([&miss] { return miss.done; }));
  EXPECT_TRUE(miss.onMainThread);
  EXPECT_EQ(ColorOf(miss.image), QColor(Qt::red));
  const std::vector<Json> requests = RequestEvents();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(json::Text(requests[0], "target"), "/pics/red.png");
  EXPECT_EQ(json::Text(requests[0], "host"), kBaseHost);
  // The callback may come before the file is written. The next step needs the file, since without
  // it the picture would be downloaded again.
  EXPECT_TRUE(WaitFor([&address] { return Cached(address); }));
  EXPECT_EQ(BXKImageCache::sharedImageCache().cachePathForKey(address),
            CacheFolder() + "/" + Md5Hex(address));

  // Leaves the file as the only local source, so the next request has to go to the disk.
  manager.clearMemory();
  Outcome diskHit;
  manager.downloadImageWithURL(QUrl(address), QSize(4, 3), Into(diskHit));
  EXPECT_FALSE(diskHit.done) << "the GUI thread does not decode it";
  ASSERT_TRUE(WaitFor([&diskHit] { return diskHit.done; }));
  EXPECT_TRUE(diskHit.onMainThread);
  EXPECT_EQ(ColorOf(diskHit.image), QColor(Qt::red));

  Outcome memoryHit;
  manager.downloadImageWithURL(QUrl(address), QSize(4, 3), Into(memoryHit));
  // Checked without a wait: a memory hit must run the callback inside the call itself.
  EXPECT_TRUE(memoryHit.done);
  EXPECT_EQ(ColorOf(memoryHit.image), QColor(Qt::red));
  EXPECT_EQ(RequestsFor("/pics/red.png"), 1);
  EXPECT_EQ(decodes.count(), 2) << "one after the download, one from the disk";
  EXPECT_EQ(decodes.onMainThread(), 0);
}

TEST_F(WebImageTest, PicturesAreDecodedAtTheSizeDrawnOnAWorkerFromTheDiskCache) {
  QImage large(700, 350, QImage::Format_RGB32);
  large.fill(Qt::blue);
  const QString address = Address("/pics/large.png");
  // Stored directly and not served, so the pictures below can come only from the disk, and the
  // request count at the end is zero.
  BXKImageCache::sharedImageCache().storeImage(large, address);
  WaitForStores();
  struct Case {
    QSize drawn;
    QSize decoded;
  };
  // The 700 x 350 picture keeps its 2:1 shape inside the box. In 70 x 70 the width decides, in 140
  // x 35 the height, and both give 70 x 35. A box larger than the picture does not enlarge it, and
  // an invalid size means full size.
  for (const Case& c : {Case{QSize(70, 70), QSize(70, 35)}, Case{QSize(140, 35), QSize(70, 35)},
                        Case{QSize(2000, 2000), QSize(700, 350)}, Case{QSize(), QSize(700, 350)}}) {
    SCOPED_TRACE(testing::Message() << c.drawn.width() << "x" << c.drawn.height());
    // Otherwise a later round could be answered from memory and show no decode.
    BXKWebImageManager::sharedManager().clearMemory();
    const DecodeWatch decodes;
    Outcome outcome;
    BXKWebImageManager::sharedManager().downloadImageWithURL(QUrl(address), c.drawn, Into(outcome));
    ASSERT_TRUE(WaitFor([&outcome] { return outcome.done; }));
    EXPECT_EQ(outcome.image.size(), c.decoded);
    EXPECT_EQ(decodes.sizes(), std::vector<QSize>{c.decoded});
    EXPECT_EQ(decodes.onMainThread(), 0);
  }
  EXPECT_EQ(RequestsFor("/pics/large.png"), 0);
}

// Rows, the member list, the sidebar and the header each draw the same
// avatar, some at the same size, while it downloads, and again from the disk
// once the app starts anew.
TEST_F(WebImageTest, ViewsAskingAtOnceShareOneDownloadOrReadAndOneDecodeWhateverTheirSizes) {
  QImage large(300, 200, QImage::Format_RGB32);
  large.fill(Qt::green);
  ServePicture("/pics/avatar.png", Png(large));
  const QString address = Address("/pics/avatar.png");
  struct View {
    QSize drawn;
    QSize shown;
  };
  // The 300 x 200 picture is fitted into each box and fractions are dropped: a width of 35 gives
  // 23.3, so 23, and 70 gives 46.7, so 46. In 150 x 20 the height decides and gives 30 x 20. The
  // 900 box gets the picture at its own size.
  const std::vector<View> views = {
      {QSize(35, 35), QSize(35, 23)},    {QSize(35, 35), QSize(35, 23)},
      {QSize(70, 70), QSize(70, 46)},    {QSize(24, 48), QSize(24, 16)},
      {QSize(150, 20), QSize(30, 20)},   {QSize(70, 70), QSize(70, 46)},
      {QSize(900, 900), QSize(300, 200)}};
  for (const char* const from : {"downloaded", "from the disk"}) {
    SCOPED_TRACE(from);
    BXKWebImageManager::sharedManager().clearMemory();
    const DecodeWatch decodes;
    // Sized before any callback is made, because the callbacks refer to the elements and a growing
    // vector would move them.
    std::vector<Outcome> outcomes(views.size());
    // Everything is asked for before the event loop turns, so the later views meet a load that is
    // still under way and have to join it.
    for (size_t i = 0; i < views.size(); ++i) {
      BXKWebImageManager::sharedManager().downloadImageWithURL(QUrl(address), views[i].drawn,
                                                               Into(outcomes[i]));
    }
    ASSERT_TRUE(WaitFor([&] {
      return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.done; });
    }));
    for (size_t i = 0; i < views.size(); ++i) {
      EXPECT_EQ(outcomes[i].image.size(), views[i].shown) << i;
      EXPECT_EQ(ColorOf(outcomes[i].image), QColor(Qt::green)) << i;
    }
    // The log covers the whole test, so a count of 1 in the second round means that the disk round
    // asked the service for nothing.
    EXPECT_EQ(RequestsFor("/pics/avatar.png"), 1);
    EXPECT_EQ(decodes.sizes(), std::vector<QSize>{QSize(300, 200)}) << "one decode, at the largest";
    EXPECT_EQ(decodes.onMainThread(), 0);
    EXPECT_EQ(decodes.atGuiPriority(), 0);
    // The second round reads this file; without it that round would download again.
    EXPECT_TRUE(WaitFor([&address] { return Cached(address); }));
  }
}

// A photo-like picture: a JPEG of it is no smaller as a PNG.
QImage Photo(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      // Each channel wraps at 256 at its own pace, red about every 37 pixels, so neighbouring
      // pixels differ and leave little for PNG to compress.
      image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x * y) % 256));
    }
  }
  return image;
}

TEST_F(WebImageTest, DownloadsAreCachedAsTheyCameAndDecodedOnlyAtTheSizeDrawn) {
  const QByteArray gif = GalleryPictures::animatedGif(GalleryPictures::sunFrames(64, 48, 3), 10);
  struct Case {
    std::string path;
    QByteArray bytes;
    const char* type;
    const char* format;
    bool moves;
  };
  const std::vector<Case> cases = {
      {"/pics/photo.jpg", Encoded(Photo({640, 480}), "JPEG"), "image/jpeg", "jpeg", false},
      {"/pics/photo.png", Png(Photo({640, 480})), "image/png", "png", false},
      {"/pics/sun.gif", gif, "image/gif", "gif", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ServePicture(c.path, c.bytes, {{"headers", {{"Content-Type", c.type}}}});
    const QString address = Address(c.path);
    const QString file = BXKImageCache::sharedImageCache().cachePathForKey(address);
    // The photos are 640 x 480 and the GIF frames 64 x 48, all 4:3 like this box, so each must
    // come out at exactly 32 x 24.
    const QSize drawn(32, 24);
    for (const char* round : {"downloaded", "cached"}) {
      SCOPED_TRACE(round);
      BXKWebImageManager::sharedManager().clearMemory();
      const DecodeWatch decodes;
      std::optional<BXKWebImage> loaded;
      BXKWebImageManager::sharedManager().downloadPictureWithURL(
          QUrl(address), drawn, [&loaded](const BXKWebImage& picture) { loaded = picture; });
      ASSERT_TRUE(WaitFor([&loaded] { return loaded.has_value(); }));
      // The picture may arrive before its file is written, and both the cached round and the byte
      // comparison need the file.
      ASSERT_TRUE(WaitFor([&file] { return QFile::exists(file); }));
      EXPECT_EQ(loaded->image.size(), drawn);
      EXPECT_EQ(loaded->isAnimated(), c.moves);
      EXPECT_EQ(decodes.sizes(), std::vector<QSize>{drawn}) << "no decode at full size";
      EXPECT_EQ(decodes.onMainThread(), 0);
    }
    QFile cached(file);
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    // Equal bytes rule out encoding the picture anew, which would cost a JPEG quality and a GIF
    // its movement.
    EXPECT_EQ(cached.readAll(), c.bytes) << "kept as it came";
    // The file name is a bare digest without a suffix, so the reader has to tell the format from
    // the content.
    EXPECT_EQ(QImageReader(file).format(), c.format);
    // The filter matches the digest anywhere in a name, so a companion file named after it would
    // count as a second one.
    EXPECT_EQ(QDir(CacheFolder()).entryList(QDir::Files).filter(Md5Hex(address)).size(), 1)
        << "nothing beside it";
    EXPECT_EQ(RequestsFor(c.path), 1);
  }
}

// An earlier version kept a PNG still for every picture, and beside it the
// bytes of one that moves.
TEST_F(WebImageTest, ACacheOfAnEarlierVersionStillShows) {
  const QByteArray gif = GalleryPictures::animatedGif(GalleryPictures::sunFrames(64, 48, 3), 10);
  const QString still = Address("/pics/old-still.jpg");
  const QString moving = Address("/pics/old-sun.gif");
  BXKImageCache& cache = BXKImageCache::sharedImageCache();
  cache.storeImage(Photo({64, 48}), still);
  cache.storeImage(QImage::fromData(gif, "GIF"), moving);
  // Both stills must be on the disk before they are asked for, or the loads would miss and turn to
  // the network.
  WaitForStores();
  // Written by hand, because storeImage is given a QImage, which holds a single frame and not the
  // bytes of the animation.
  QFile beside(cache.cachePathForKey(moving) + QStringLiteral(".animation"));
  ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
  beside.write(gif);
  beside.close();

  for (const QString& address : {still, moving}) {
    SCOPED_TRACE(address.toStdString());
    std::optional<BXKWebImage> loaded;
    BXKWebImageManager::sharedManager().downloadPictureWithURL(
        QUrl(address), QSize(32, 24), [&loaded](const BXKWebImage& picture) { loaded = picture; });
    ASSERT_TRUE(WaitFor([&loaded] { return loaded.has_value(); }));
    EXPECT_EQ(loaded->image.size(), QSize(32, 24));
    // The moving picture must bring the bytes of the file beside it, the still one none.
    EXPECT_EQ(loaded->animation, address == moving ? gif : QByteArray());
  }
  EXPECT_EQ(ColorOf(cache.queryImageForKey(still)), ColorOf(Photo({64, 48})));
  EXPECT_TRUE(RequestEvents().empty());
}

// The peak resident memory since the last reset, in MB.
long PeakMegabytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong() / 1024;
  }
  return -1;
}

// On Linux, writing 5 to this file sets the peak back to the present resident size. If it cannot
// be opened, nothing is reset and the test goes on.
void ResetPeakMemory() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// The hostile addresses share a host of their own: its two places are theirs.
TEST_F(WebImageTest, HostileAddressesFailByTheirLimitsWhileOtherPicturesArrive) {
  ServePicture("/pics/trickle.png", Png(Picture(Qt::red)),
               {{"host", kHostileHost}, {"mode", "trickle"}});
  ServePicture("/pics/endless.png", Png(Picture(Qt::red)),
               {{"host", kHostileHost}, {"mode", "endless"}});
  const std::vector<std::pair<std::string, QColor>> others = {
      {"/pics/a.png", Qt::green}, {"/pics/b.png", Qt::blue}, {"/pics/c.png", Qt::yellow}};
  for (const auto& [path, color] : others) ServePicture(path, Png(Picture(color)));
  BXKWebImageDownloader& downloader = BXKWebImageDownloader::sharedDownloader();
  // Three seconds before scaling, so a transfer that does not complete is cut off within the wait
  // below.
  downloader.setTransferDeadline(Scaled(std::chrono::seconds(3)));
  // Reset first, so the figure read next is the present size and not the peak of an earlier test.
  ResetPeakMemory();
  const long before = PeakMegabytes();

  // Kept in order of arrival, because the checks ask which pictures came first as well as what
  // they held.
  std::vector<std::pair<std::string, QColor>> arrived;
  const auto load = [&arrived](const std::string& path, const std::string& host) {
    BXKWebImageManager::sharedManager().downloadImageWithURL(
        QUrl(QString::fromStdString("https://" + host + path)), QSize(),
        [&arrived, path](const QImage& image) { arrived.emplace_back(path, ColorOf(image)); });
  };
  // The hostile addresses are asked for first, so the ordinary pictures must arrive although these
  // are ahead of them.
  load("/pics/trickle.png", kHostileHost);
  load("/pics/endless.png", kHostileHost);
  for (const auto& other : others) load(other.first, kBaseHost);
  const bool done = WaitFor([&arrived] { return arrived.size() == 5; }, kAppWait * 3);
  RestoreLimits();
  ASSERT_TRUE(done);

  // What loading added to the process, whatever earlier tests left in it.
  const long added = PeakMegabytes() - before;
  std::printf("peak memory while loading: %ld MB over the %ld MB before (target < 100 MB)\n", added,
              before);
  // Sanitizers take memory of their own, so the bound is checked only in builds without them; the
  // figure is printed in both.
  if (!kSanitized) {
    EXPECT_LT(added, 100);
  }
  // The three pictures came before the trickle gave up; both hostile ones
  // gave nothing.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(arrived[i].first, "/pics/trickle.png") << i;
    // The endless reply may fail before the ordinary pictures arrive, so it is allowed among the
    // first three, while the trickle is not.
    if (arrived[i].first != "/pics/endless.png") {
      EXPECT_NE(arrived[i].second, QColor()) << arrived[i].first;
    }
  }
  for (const auto& [path, color] : arrived) {
    const bool hostile = path == "/pics/trickle.png" || path == "/pics/endless.png";
    EXPECT_EQ(color.isValid(), !hostile) << path;
  }
}

// A PNG that declares `width` x `height` and holds no pixels.
QByteArray PngHeaderOnly(quint32 width, quint32 height) {
  // The CRC-32 that PNG uses, one bit at a time. 0U - (c & 1U) is all ones when the low bit is set
  // and zero otherwise, so the polynomial is mixed in only for a set bit, without a branch.
  const auto crc = [](const QByteArray& bytes) {
    quint32 c = 0xffffffffU;
    for (const char byte : bytes) {
      c ^= static_cast<quint8>(byte);
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320U & (0U - (c & 1U)));
    }
    return c ^ 0xffffffffU;
  };
  // PNG numbers have the highest byte first: 30000 is 0x7530 and becomes 00 00 75 30.
  const auto be32 = [](quint32 value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (24 - 8 * i));
    return bytes;
  };
  // The length counts the data alone, while the checksum covers type and data. A chunk with a
  // wrong checksum could be rejected for that and not for the reason under test.
  const auto chunk = [&](const QByteArray& type, const QByteArray& data) {
    return be32(static_cast<quint32>(data.size())) + type + data + be32(crc(type + data));
  };
  // 4 + 4 + 5 bytes make the 13 of an IHDR chunk. The length is passed explicitly, because an
  // array made from a plain C string would end at the first zero byte.
  const QByteArray header = be32(width) + be32(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
         chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
}

TEST_F(WebImageTest, AHugeDeclaredPictureIsRefusedBeforeDecoding) {
  // At 4 bytes a pixel this would take 3.6 GB once decoded, though the file has only 53 bytes. The
  // size of the download gives no warning, so the declared size has to.
  ServePicture("/pics/huge.png", PngHeaderOnly(30000, 30000));
  ServePicture("/pics/small.png", PngHeaderOnly(20, 10));
  // A refused picture and one that failed to decode both come back as a null image; only the
  // logged message tells them apart.
  const MessageCapture log;
  EXPECT_TRUE(Load(Address("/pics/huge.png")).image.isNull());
  EXPECT_EQ(log.messages().filter("not decoding a picture of 30000 x 30000").size(), 1);
  // A small one with the same missing pixels reaches the decoder and fails there.
  EXPECT_TRUE(Load(Address("/pics/small.png")).image.isNull());
  EXPECT_EQ(log.messages().filter("not decoding").size(), 1);
}

TEST_F(WebImageTest, APictureThatMovesComesWithItsBytesAlsoFromTheCache) {
  const QByteArray gif = GalleryPictures::animatedGif(GalleryPictures::sunFrames(24, 16, 3), 10);
  ServePicture("/pics/sun.gif", gif, {{"headers", {{"Content-Type", "image/gif"}}}});
  ServePicture("/pics/still.png", Png(Picture(Qt::red)));
  // Load keeps just the image; this one returns the whole BXKWebImage, because the animation bytes
  // are what is tested.
  const auto load = [](const std::string& path) {
    std::optional<BXKWebImage> loaded;
    BXKWebImageManager::sharedManager().downloadPictureWithURL(
        QUrl(Address(path)), QSize(), [&loaded](const BXKWebImage& picture) { loaded = picture; });
    EXPECT_TRUE(WaitFor([&loaded] { return loaded.has_value(); }));
    return loaded.value_or(BXKWebImage());
  };
  for (const char* round : {"downloaded", "cached"}) {
    SCOPED_TRACE(round);
    const BXKWebImage sun = load("/pics/sun.gif");
    EXPECT_EQ(sun.image.size(), QSize(24, 16));
    EXPECT_EQ(sun.animation, gif);
    const BXKWebImage still = load("/pics/still.png");
    EXPECT_EQ(ColorOf(still.image), QColor(Qt::red));
    EXPECT_FALSE(still.isAnimated());
    // The files must be written before the memory is emptied, so that the second round finds the
    // pictures on the disk.
    WaitForStores();
    BXKWebImageManager::sharedManager().clearMemory();
  }
  EXPECT_EQ(RequestsFor("/pics/sun.gif"), 1);
}

TEST_F(WebImageTest, FailuresGiveNoPictureAndStoreNothing) {
  // Forty bytes keep the signature and the whole IHDR chunk, 8 + 25 = 33, and seven bytes of what
  // follows. The size can be read, but the pixels are missing.
  ServePicture("/pics/truncated.png", Png(Picture(Qt::red)).left(40));
  ServePicture("/pics/text.png", QByteArray("not a picture"));
  Route("GET", "/pics/missing.png", {{"status", 404}, {"raw", "gone"}, {"unsigned", true}});
  struct Case {
    std::string address;
    bool reachesService;
  };
  // The first four have a scheme other than https or no host, and must fail without a request. The
  // data address carries a whole picture, so its failure comes from the scheme and not from the
  // content.
  const std::vector<Case> cases = {
      {"file:///etc/hostname", false},
      {"qrc:/images/logo.png", false},
      {"data:image/png;base64," + Png(Picture(Qt::red)).toBase64().toStdString(), false},
      {"https:///pics/red.png", false},
      {"https://brixo.test/pics/missing.png", true},
      {"https://brixo.test/pics/truncated.png", true},
      {"https://brixo.test/pics/text.png", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const size_t requestsBefore = RequestEvents().size();
    const Outcome outcome = Load(QString::fromStdString(c.address));
    EXPECT_TRUE(outcome.image.isNull());
    // Refused addresses answer on the main thread just like finished downloads, so a caller has
    // one path for both.
    EXPECT_TRUE(outcome.onMainThread);
    if (!c.reachesService) {
      EXPECT_EQ(RequestEvents().size(), requestsBefore);
    }
  }
  // Gives a store queued by mistake time to run before the folder's absence is checked.
  WaitForStores();
  EXPECT_FALSE(QDir(CacheFolder()).exists());
}

TEST_F(WebImageTest, AFailureIsNotRememberedSoTheNextRequestDownloadsAgain) {
  ServePicture("/pics/later.png", QByteArray("not yet"), {{"status", 404}});
  const QString address = Address("/pics/later.png");
  EXPECT_TRUE(Load(address).image.isNull());
  // The same path now answers with a picture. Had the failure been remembered, the second load
  // would give nothing and the log would show one request.
  ServePicture("/pics/later.png", Png(Picture(Qt::blue)), {{"status", 200}});
  EXPECT_EQ(ColorOf(Load(address).image), QColor(Qt::blue));
  EXPECT_EQ(RequestsFor("/pics/later.png"), 2);
  EXPECT_TRUE(WaitFor([&address] { return Cached(address); }));
}

TEST_F(WebImageTest, AStalledDownloadFailsInTimeAndTheNextOneRunsMeanwhile) {
  Route("GET", "/pics/stalled.png", {{"mode", "silent"}, {"raw", "never"}, {"unsigned", true}});
  ServePicture("/pics/next.png", Png(Picture(Qt::green)));
  BXKWebImageDownloader& downloader = BXKWebImageDownloader::sharedDownloader();
  // Long enough for the next download's handshake on a loaded machine.
  downloader.setLowSpeedLimit(1, Scaled(std::chrono::milliseconds(1500)));
  std::vector<QColor> order;
  auto record = [&order](const QImage& image) { order.push_back(ColorOf(image)); };
  // Asked of the downloader directly, without the manager and its caches, so the order of the
  // callbacks is the downloader's own.
  downloader.downloadImageWithURL(QUrl(Address("/pics/stalled.png")), record);
  downloader.downloadImageWithURL(QUrl(Address("/pics/next.png")), record);
  const bool done = WaitFor([&order] { return order.size() == 2; });
  RestoreLimits();
  ASSERT_TRUE(done);
  // The invalid colour stands for the stalled download, which ends with a null image, and only
  // after the later request has been served.
  EXPECT_EQ(order, (std::vector<QColor>{QColor(Qt::green), QColor()}));
}

// Two hosts that send a byte and then fall silent, each asked for more
// pictures than it may load at once, and an ordinary host asked last.
TEST_F(WebImageTest, SlowHostsLeaveRoomForOthersAndFailWhenTheyFallSilent) {
  const QByteArray png = Png(Picture(Qt::red));
  const std::vector<std::string> slowHosts = {"slow1.brixo.test", "slow2.brixo.test"};
  std::vector<QString> addresses;
  for (const std::string& host : slowHosts) {
    // Three pictures for each of two hosts with two places make six requests: four can run at once
    // and two have to wait.
    for (int i = 0; i < 3; ++i) {
      const std::string path = "/slow/" + host + "/" + std::to_string(i) + ".png";
      // The next byte would come after 600000 ms, ten minutes, so within this test the reply falls
      // silent after its first.
      ServePicture(path, png, {{"host", host}, {"mode", "trickle"}, {"interval_ms", 600000}});
      addresses.push_back(QString::fromStdString("https://" + host + path));
    }
  }
  const std::vector<std::pair<std::string, QColor>> ordinary = {
      {"/pics/a.png", Qt::green}, {"/pics/b.png", Qt::blue}, {"/pics/c.png", Qt::yellow}};
  for (const auto& [path, color] : ordinary) {
    ServePicture(path, Png(Picture(color)));
    addresses.push_back(Address(path));
  }
  BXKWebImageDownloader& downloader = BXKWebImageDownloader::sharedDownloader();
  // Long enough for the ordinary host's handshake on a loaded machine; the
  // deadline stays far beyond the wait below.
  downloader.setLowSpeedLimit(1, Scaled(std::chrono::milliseconds(1500)));

  std::vector<std::pair<QString, QColor>> arrived;
  for (const QString& address : addresses) {
    downloader.downloadImageWithURL(QUrl(address), [&arrived, address](const QImage& image) {
      arrived.emplace_back(address, ColorOf(image));
    });
  }
  // A slow host's third picture can start only when one of its first two has failed, so the
  // failures take two rounds of the speed limit, hence the longer wait.
  const bool done = WaitFor([&] { return arrived.size() == addresses.size(); }, kAppWait * 2);
  RestoreLimits();
  ASSERT_TRUE(done);

  // The ordinary pictures came while the slow hosts still held their places.
  for (size_t i = 0; i < ordinary.size(); ++i) {
    // Also pins the order among the ordinary pictures, not only that they come before the slow
    // ones.
    EXPECT_EQ(arrived[i].first, Address(ordinary[i].first)) << i;
    EXPECT_EQ(arrived[i].second, ordinary[i].second) << i;
  }
  for (size_t i = ordinary.size(); i < arrived.size(); ++i) {
    EXPECT_FALSE(arrived[i].second.isValid()) << arrived[i].first.toStdString();
  }
}

// Two replies of one host that trickle a byte at a time hold both its
// places; a third picture of that host waits for one of them.
TEST_F(WebImageTest, RepliesUnderTheSpeedFloorGiveTheirPlacesUpToTheNextPictureOfTheirHost) {
  const std::string host = "avatars.brixo.test";
  const auto address = [&host](const std::string& path) {
    return QUrl(QString::fromStdString("https://" + host + path));
  };
  for (const char* path : {"/bob.png", "/carol.png"}) {
    ServePicture(path, Png(Picture(Qt::red)),
                 {{"host", host}, {"mode", "trickle"}, {"interval_ms", 100}});
  }
  ServePicture("/alice.png", Png(Picture(Qt::green)), {{"host", host}});
  BXKWebImageDownloader& downloader = BXKWebImageDownloader::sharedDownloader();
  // Ten bytes a second against a floor of a hundred; the deadline lies far
  // beyond the wait, so only the floor can free a place in time.
  downloader.setLowSpeedLimit(100, Scaled(std::chrono::seconds(1)));
  downloader.setTransferDeadline(kAppWait * 4);

  std::map<std::string, QColor> arrived;
  for (const char* path : {"/bob.png", "/carol.png", "/alice.png"}) {
    // The callback copies a pointer to a string literal, which stays valid after the loop has
    // moved on.
    downloader.downloadImageWithURL(
        address(path), [&arrived, path](const QImage& image) { arrived[path] = ColorOf(image); });
  }
  // Both results are kept and asserted later, so the limits are restored whichever wait runs out.
  const bool alice = WaitFor([&arrived] { return arrived.count("/alice.png") == 1; });
  const bool all = WaitFor([&arrived] { return arrived.size() == 3; });
  RestoreLimits();
  ASSERT_TRUE(alice);
  ASSERT_TRUE(all);
  EXPECT_EQ(arrived["/alice.png"], QColor(Qt::green));
  EXPECT_FALSE(arrived["/bob.png"].isValid());
  EXPECT_FALSE(arrived["/carol.png"].isValid());
  // The third picture was held back until a place was free, not started and then repeated.
  EXPECT_EQ(RequestsFor("/alice.png"), 1);
}

// The service shows a certificate of a CA the settings do not name.
class UntrustedWebImageTest : public WebImageTest {
 protected:
  // Changes only the certificate, so a failure here cannot come from another difference to
  // WebImageTest.
  TestService::Options Options() const override {
    TestService::Options options = WebImageTest::Options();
    options.certificate = TestService::Certificate::kOtherCa;
    return options;
  }
};

TEST_F(UntrustedWebImageTest, ACertificateOfAnotherCaGivesNoPicture) {
  ServePicture("/pics/red.png", Png(Picture(Qt::red)));
  const QString address = Address("/pics/red.png");
  EXPECT_TRUE(Load(address).image.isNull());
  WaitForStores();
  EXPECT_FALSE(Cached(address));
  // The TLS handshake fails before an HTTP request is sent, so the service has none to log.
  EXPECT_EQ(RequestsFor("/pics/red.png"), 0);
}

}  // namespace
}  // namespace brixo::test
