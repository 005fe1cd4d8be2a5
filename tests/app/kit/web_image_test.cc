#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/BXKImageCache.h"
#include "app/kit/BXKWebImageDownloader.h"
#include "app/kit/BXKWebImageManager.h"
#include "tests/app/support/app_session_fixture.h"

namespace brixo::test {
namespace {

QString CacheFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         QStringLiteral("/Brixo");
}

QString Md5Hex(const QString& text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QImage Picture(const QColor& color) {
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

QByteArray Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QColor ColorOf(const QImage& image) { return image.isNull() ? QColor() : image.pixelColor(0, 0); }

// What one download handed over, and on which thread.
struct Outcome {
  bool done = false;
  bool onMainThread = false;
  QImage image;
};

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
    if (HasFatalFailure()) return;
    QDir(CacheFolder()).removeRecursively();
  }

  // Waits for the writes queued before: a read queued now runs after them.
  static QImage ReadAfterWrites(const QString& key) {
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
  cache().storeImage(Picture(Qt::yellow), a);
  EXPECT_EQ(ColorOf(ReadAfterWrites(a)), QColor(Qt::yellow));

  QStringList expected{Md5Hex(a), Md5Hex(b), Md5Hex(unicode)};
  expected.sort();
  EXPECT_EQ(QDir(CacheFolder()).entryList(QDir::Files, QDir::Name), expected);
  EXPECT_EQ(cache().cachePathForKey(b), CacheFolder() + "/" + Md5Hex(b));
  EXPECT_EQ(ColorOf(cache().queryImageForKey(b)), QColor(Qt::green));
  EXPECT_EQ(ColorOf(cache().queryImageForKey(unicode)), QColor(Qt::blue));
  EXPECT_TRUE(cache().queryImageForKey(QStringLiteral("https://static.brixo.test/none")).isNull());

  struct stat folder {};
  ASSERT_EQ(::stat(QFile::encodeName(CacheFolder()).constData(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700U);
}

TEST_F(ImageCacheTest, NothingToStoreMakesNoFolderAndADeletedFolderIsMadeAgain) {
  const QString key = QStringLiteral("https://static.brixo.test/a.png");
  cache().storeImage(QImage(), key);
  cache().storeImage(Picture(Qt::red), QString());
  EXPECT_TRUE(ReadAfterWrites(key).isNull());
  EXPECT_FALSE(QDir(CacheFolder()).exists());

  cache().storeImage(Picture(Qt::red), key);
  ASSERT_FALSE(ReadAfterWrites(key).isNull());
  ASSERT_TRUE(QDir(CacheFolder()).removeRecursively());
  cache().storeImage(Picture(Qt::green), key);
  EXPECT_EQ(ColorOf(ReadAfterWrites(key)), QColor(Qt::green));
}

TEST_F(ImageCacheTest, AnUnreadableFileIsNoPicture) {
  const QString key = QStringLiteral("https://static.brixo.test/broken.png");
  cache().storeImage(Picture(Qt::red), key);
  ASSERT_FALSE(ReadAfterWrites(key).isNull());
  QFile file(cache().cachePathForKey(key));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(Png(Picture(Qt::red)).left(20));
  file.close();
  EXPECT_TRUE(cache().queryImageForKey(key).isNull());
  EXPECT_TRUE(ReadAfterWrites(key).isNull());
}

// Pictures served by the local test service to the loader over HTTPS with
// the test CA.
class WebImageTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    if (HasFatalFailure()) return;
    QDir(CacheFolder()).removeRecursively();
  }

  void ServePicture(const std::string& path, const QByteArray& bytes, Json fields = {}) {
    fields["raw_base64"] = bytes.toBase64().toStdString();
    fields["unsigned"] = true;
    fields["headers"] = {{"Content-Type", "image/png"}};
    Route("GET", path, fields);
  }

  static QString Address(const std::string& path) {
    return QString::fromStdString("https://" + std::string(kBaseHost) + path);
  }

  static Outcome Load(const QString& address) {
    Outcome outcome;
    BXKWebImageManager::sharedManager().downloadImageWithURL(QUrl(address), Into(outcome));
    EXPECT_TRUE(WaitFor([&outcome] { return outcome.done; })) << address.toStdString();
    return outcome;
  }

  int RequestsFor(const std::string& path) {
    int count = 0;
    for (const Json& request : RequestEvents()) count += json::Text(request, "target") == path;
    return count;
  }

  static bool Cached(const QString& address) {
    return QFile::exists(BXKImageCache::sharedImageCache().cachePathForKey(address));
  }

  // A read queued now runs after the stores of completed downloads.
  static void WaitForStores() {
    bool read = false;
    BXKImageCache::sharedImageCache().queryImageForKey(QString(),
                                                       [&read](const QImage&) { read = true; });
    EXPECT_TRUE(WaitFor([&read] { return read; }));
  }
};

TEST_F(WebImageTest, AMissArrivesLaterAndIsStoredAHitArrivesBeforeTheCallReturns) {
  ServePicture("/pics/red.png", Png(Picture(Qt::red)));
  const QString address = Address("/pics/red.png");

  Outcome miss;
  BXKWebImageManager::sharedManager().downloadImageWithURL(QUrl(address), Into(miss));
  EXPECT_FALSE(miss.done);
  ASSERT_TRUE(WaitFor([&miss] { return miss.done; }));
  EXPECT_TRUE(miss.onMainThread);
  EXPECT_EQ(ColorOf(miss.image), QColor(Qt::red));
  const std::vector<Json> requests = RequestEvents();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(json::Text(requests[0], "target"), "/pics/red.png");
  EXPECT_EQ(json::Text(requests[0], "host"), kBaseHost);
  EXPECT_TRUE(WaitFor([&address] { return Cached(address); }));
  EXPECT_EQ(BXKImageCache::sharedImageCache().cachePathForKey(address),
            CacheFolder() + "/" + Md5Hex(address));

  Outcome hit;
  BXKWebImageManager::sharedManager().downloadImageWithURL(QUrl(address), Into(hit));
  EXPECT_TRUE(hit.done);
  EXPECT_EQ(ColorOf(hit.image), QColor(Qt::red));
  EXPECT_EQ(RequestsFor("/pics/red.png"), 1);
}

TEST_F(WebImageTest, DownloadsRunOneAtATimeInRequestOrder) {
  ServePicture("/pics/slow.png", Png(Picture(Qt::red)), {{"hold", true}});
  ServePicture("/pics/fast.png", Png(Picture(Qt::green)));
  std::vector<QColor> order;
  auto record = [&order](const QImage& image) { order.push_back(ColorOf(image)); };
  BXKWebImageManager::sharedManager().downloadImageWithURL(QUrl(Address("/pics/slow.png")), record);
  BXKWebImageManager::sharedManager().downloadImageWithURL(QUrl(Address("/pics/fast.png")), record);

  // The service's own waits would stop the GUI loop the downloads run on.
  ASSERT_TRUE(WaitFor([this] { return RequestsFor("/pics/slow.png") == 1; }));
  EXPECT_EQ(RequestsFor("/pics/fast.png"), 0);
  Release("GET", "/pics/slow.png");
  ASSERT_TRUE(WaitFor([&order] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<QColor>{QColor(Qt::red), QColor(Qt::green)}));
}

TEST_F(WebImageTest, FailuresGiveNoPictureAndStoreNothing) {
  ServePicture("/pics/truncated.png", Png(Picture(Qt::red)).left(40));
  ServePicture("/pics/text.png", QByteArray("not a picture"));
  Route("GET", "/pics/missing.png", {{"status", 404}, {"raw", "gone"}, {"unsigned", true}});
  struct Case {
    std::string address;
    bool reachesService;
  };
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
    EXPECT_TRUE(outcome.onMainThread);
    if (!c.reachesService) {
      EXPECT_EQ(RequestEvents().size(), requestsBefore);
    }
  }
  WaitForStores();
  EXPECT_FALSE(QDir(CacheFolder()).exists());
}

TEST_F(WebImageTest, AFailureIsNotRememberedSoTheNextRequestDownloadsAgain) {
  ServePicture("/pics/later.png", QByteArray("not yet"), {{"status", 404}});
  const QString address = Address("/pics/later.png");
  EXPECT_TRUE(Load(address).image.isNull());
  ServePicture("/pics/later.png", Png(Picture(Qt::blue)), {{"status", 200}});
  EXPECT_EQ(ColorOf(Load(address).image), QColor(Qt::blue));
  EXPECT_EQ(RequestsFor("/pics/later.png"), 2);
  EXPECT_TRUE(WaitFor([&address] { return Cached(address); }));
}

TEST_F(WebImageTest, AStalledDownloadFailsInTimeAndTheNextOneRuns) {
  Route("GET", "/pics/stalled.png", {{"mode", "silent"}, {"raw", "never"}, {"unsigned", true}});
  ServePicture("/pics/next.png", Png(Picture(Qt::green)));
  BXKWebImageDownloader& downloader = BXKWebImageDownloader::sharedDownloader();
  downloader.setTransferTimeout(std::chrono::milliseconds(300));
  std::vector<QColor> order;
  auto record = [&order](const QImage& image) { order.push_back(ColorOf(image)); };
  downloader.downloadImageWithURL(QUrl(Address("/pics/stalled.png")), record);
  downloader.downloadImageWithURL(QUrl(Address("/pics/next.png")), record);
  const bool done = WaitFor([&order] { return order.size() == 2; });
  downloader.setTransferTimeout(std::chrono::seconds(60));
  ASSERT_TRUE(done);
  EXPECT_EQ(order, (std::vector<QColor>{QColor(), QColor(Qt::green)}));
}

// The service shows a certificate of a CA the settings do not name.
class UntrustedWebImageTest : public WebImageTest {
 protected:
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
  EXPECT_EQ(RequestsFor("/pics/red.png"), 0);
}

}  // namespace
}  // namespace brixo::test
