/*
 * Checks how a path becomes a square icon picture: which image file or generic icon is chosen, how
 * it is drawn, and how it is loaded and cached. The fixture tests build real files and bundles in
 * a temporary folder, then ask chooseIconSource for the choice or IconProvider::render for the
 * finished image. Loading is checked through a manual main queue, so a callback runs only when the
 * test drains that queue. The eviction rules of BoundedCache are tested apart, without files.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <QBuffer>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include "quorvel_app/kit/icon_cache.hpp"
#include "quorvel_app/kit/icon_provider.hpp"
#include "quorvel_app/kit/icon_source_path.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"

namespace quorvel_app::kit {
namespace {

namespace fs = std::filesystem;

class IconFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep test processes running at the same time out
    // of each other's folders, since TearDown deletes the whole tree.
    dir_ = fs::temp_directory_path() / ("quorvel-icons-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // An empty plist writes no Info.plist at all, which is how a test gets a bundle that names no
  // icon. The icon files hold only the text "icon": enough for tests that choose by file name, but
  // nothing an image reader can decode.
  fs::path makeBundle(const std::string& name, const std::string& plist, std::vector<std::string> icons) {
    const fs::path bundle = dir_ / name;
    fs::create_directories(bundle / "Contents" / "Resources");
    if (!plist.empty()) std::ofstream(bundle / "Contents" / "Info.plist") << plist;
    for (const auto& icon : icons) std::ofstream(bundle / "Contents" / "Resources" / icon) << "icon";
    return bundle;
  }

  // Waits for the icon thread to post `count` completions, then runs them.
  static void drain(testing::ManualMainQueue& queue, std::size_t count) {
    // Gives up after 5000 waits of 1 ms, about five seconds, so a lost completion ends in a failed
    // count in the calling test instead of a hang.
    for (int spins = 0; queue.pending() < count && spins < 5000; ++spins) QThread::msleep(1);
    queue.runAll();
  }

  fs::path dir_;
};

TEST(BoundedCache, KeepsAtMostItsLimit) {
  BoundedCache<int> cache(256);
  for (int i = 0; i < 300; ++i) cache.store("/p/" + std::to_string(i), i);
  EXPECT_EQ(cache.size(), 256u);
  // 300 stores into 256 places push out the 44 oldest, /p/0 to /p/43, so /p/44 is the oldest entry
  // left.
  EXPECT_EQ(cache.find("/p/0"), std::nullopt);
  EXPECT_EQ(cache.find("/p/299"), 299);
  EXPECT_EQ(cache.find("/p/44"), 44);
}

TEST(BoundedCache, EvictsTheLeastRecentlyUsed) {
  BoundedCache<int> cache(2);
  cache.store("a", 1);
  cache.store("b", 2);
  // This lookup counts as a use: it makes "b" the oldest entry, so storing "c" evicts "b" and not
  // "a".
  EXPECT_EQ(cache.find("a"), 1);
  cache.store("c", 3);
  EXPECT_EQ(cache.find("b"), std::nullopt);
  EXPECT_EQ(cache.find("a"), 1);
  // Storing under a key already held replaces the value in place; the size stays 2 and nothing is
  // evicted.
  cache.store("a", 4);
  EXPECT_EQ(cache.find("a"), 4);
  EXPECT_EQ(cache.size(), 2u);
}

TEST_F(IconFiles, ABundleNamesItsIcon) {
  // The plist gives the name without its extension, and Mine.icns must still be found and win over
  // AppIcon.icns. The trailing slash in the second check must not change the answer.
  const auto named =
      makeBundle("Named.app", "<plist><dict><key>CFBundleIconFile</key><string>Mine</string></dict></plist>",
                 {"AppIcon.icns", "Mine.icns"});
  EXPECT_EQ(chooseIconSource(named).imageFile, named / "Contents/Resources/Mine.icns");
  EXPECT_EQ(chooseIconSource(named.string() + "/").imageFile, named / "Contents/Resources/Mine.icns");
  EXPECT_EQ(chooseIconSource(named).fallback, GenericIcon::application);

  const auto plain = makeBundle("Plain.app", "", {"b.icns", "AppIcon.icns"});
  EXPECT_EQ(chooseIconSource(plain).imageFile, plain / "Contents/Resources/AppIcon.icns");
  // With neither a plist nor an AppIcon.icns, the name that sorts first is taken, although b.icns
  // was written before a.icns.
  const auto first = makeBundle("First.app", "", {"b.icns", "a.icns"});
  EXPECT_EQ(chooseIconSource(first).imageFile, first / "Contents/Resources/a.icns");
  // Three steps up from Contents/Resources lead to dir_, outside the bundle; the expected answer
  // for such a name is no image file.
  const auto escaping = makeBundle("Escape.app", "<key>CFBundleIconFile</key><string>../../../secret</string>", {});
  EXPECT_EQ(chooseIconSource(escaping).imageFile, std::nullopt);
}

TEST_F(IconFiles, OtherPathsGetAGenericIconByKind) {
  fs::create_directories(dir_ / "folder");
  std::ofstream(dir_ / "notes.txt") << "x";
  EXPECT_EQ(chooseIconSource(dir_ / "folder").fallback, GenericIcon::folder);
  EXPECT_EQ(chooseIconSource(dir_ / "notes.txt").fallback, GenericIcon::file);
  EXPECT_EQ(chooseIconSource(dir_ / "notes.txt").imageFile, std::nullopt);
  // A path that does not exist is no error: it gets the plain file icon.
  EXPECT_EQ(chooseIconSource(dir_ / "missing").fallback, GenericIcon::file);
}

TEST_F(IconFiles, RendersEveryPathAtTheRenderSize) {
  QImage png(16, 8, QImage::Format_ARGB32);
  png.fill(Qt::red);
  ASSERT_TRUE(png.save(QString::fromStdString((dir_ / "pic.png").string())));
  const auto unreadable = makeBundle("Broken.app", "", {"AppIcon.icns"});  // not an image at all
  // One readable picture, one bundle whose icon cannot be decoded, one missing path and one
  // folder: each must give a full 72 x 72 image, so callers need no case for failure.
  for (const fs::path& path : {dir_ / "pic.png", unreadable, dir_ / "missing", dir_}) {
    const QImage image = IconProvider::render(path.string(), 72);
    EXPECT_EQ(image.size(), QSize(72, 72)) << path;
    EXPECT_FALSE(image.isNull());
  }
  const QImage fitted = IconProvider::render((dir_ / "pic.png").string(), 72);
  // The 16 x 8 picture is scaled by 4.5 to 72 x 36 and centred, filling rows 18 to 53. Row 36 is
  // therefore red, while row 2 lies in the transparent band above.
  EXPECT_EQ(fitted.pixelColor(36, 36), QColor(Qt::red));
  EXPECT_EQ(fitted.pixelColor(36, 2).alpha(), 0) << "kept its aspect ratio";
}

// A FIFO where a bundle's Info.plist or an icon should be would block a reader for good; it is passed over as a
// file that is not there, and so is a link.
TEST_F(IconFiles, FifosAndLinksAreNeverRead) {
  const auto bundle = makeBundle("Fifo.app", "", {"AppIcon.icns"});
  // Opening a FIFO for reading waits until a writer opens it, and none does here, so a reader that
  // tried would hang the test. The choice falls through to AppIcon.icns as if there were no plist.
  ASSERT_EQ(::mkfifo((bundle / "Contents/Info.plist").c_str(), 0600), 0);
  EXPECT_EQ(chooseIconSource(bundle).imageFile, bundle / "Contents/Resources/AppIcon.icns");
  EXPECT_EQ(IconProvider::render(bundle.string(), 72).size(), QSize(72, 72));

  ASSERT_EQ(::mkfifo((dir_ / "pipe.png").c_str(), 0600), 0);
  const fs::path iconFifo = makeBundle("IconFifo.app", "", {}) / "Contents/Resources/AppIcon.icns";
  ASSERT_EQ(::mkfifo(iconFifo.c_str(), 0600), 0);
  // The link's target is a valid red picture, so a red centre pixel would show that the link had
  // been followed.
  QImage red(8, 8, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString((dir_ / "real.png").string())));
  fs::create_symlink(dir_ / "real.png", dir_ / "link.png");
  for (const fs::path& path : {dir_ / "pipe.png", dir_ / "IconFifo.app", dir_ / "link.png"}) {
    const QImage image = IconProvider::render(path.string(), 72);
    EXPECT_EQ(image.size(), QSize(72, 72)) << path;
    EXPECT_NE(image.pixelColor(36, 36), QColor(Qt::red)) << path;
  }
}

// An .icns file holding one 128 x 128 PNG picture ("ic07"), as application bundles carry them.
void writeIcns(const fs::path& file, const QColor& color) {
  QImage picture(128, 128, QImage::Format_ARGB32);
  picture.fill(color);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&buffer, "PNG"));
  const auto bigEndian = [](qsizetype n) {
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = char((n >> (24 - 8 * i)) & 0xff);
    return out;
  };
  // Both length fields count their own 8-byte header as well as the data. A PNG of 300 bytes gives
  // an entry length of 308, written as 00 00 01 34, and a file length of 316.
  const QByteArray entry = "ic07" + bigEndian(8 + png.size()) + png;
  std::ofstream(file, std::ios::binary) << ("icns" + bigEndian(8 + entry.size()) + entry).toStdString();
}

TEST_F(IconFiles, ABundleShowsThePictureOfItsIcnsFile) {
  const auto bundle = makeBundle("Blue.app", "", {});
  writeIcns(bundle / "Contents" / "Resources" / "AppIcon.icns", QColor(0, 0, 255));
  const QImage image = IconProvider::render(bundle.string(), 72);
  EXPECT_EQ(image.size(), QSize(72, 72));
  // Blue at the centre shows that the embedded picture was decoded, since a generic icon would
  // also have passed the size check.
  EXPECT_EQ(image.pixelColor(36, 36), QColor(0, 0, 255));
}

TEST_F(IconFiles, LoadsCompleteOnTheMainQueueAndFillTheCache) {
  testing::ManualMainQueue queue;
  IconProvider provider(queue, 72);
  const std::string path = (dir_ / "missing").string();
  EXPECT_EQ(provider.cached(path), std::nullopt);
  int completions = 0;
  provider.load(path, [&](const QImage& image) {
    EXPECT_EQ(image.size(), QSize(72, 72));
    ++completions;
  });
  // The same path is asked for again before any completion has run. Both callers must get their
  // callback, yet the cache ends with a single entry.
  provider.load(path, [&](const QImage&) { ++completions; });
  drain(queue, 2);
  EXPECT_EQ(completions, 2);
  // An assertion rather than an expectation, because the next line dereferences the optional.
  ASSERT_TRUE(provider.cached(path));
  EXPECT_EQ(provider.cached(path)->size(), QSize(72, 72));
  EXPECT_EQ(provider.cachedCount(), 1u);
}

TEST(IconProvider, RendersAtTwiceTheLauncherIconSize) {
  testing::ManualMainQueue queue;
  EXPECT_EQ(IconProvider::shared(queue).renderSize(), 72);
}

}  // namespace
}  // namespace quorvel_app::kit
