// The decoded-picture cache: what a composition shows is what is on disk at
// that moment, decoding and mask building happen once per picture, and the
// cache stays within its bound, dropping the least recently used first.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include "base/Errors.h"
#include "present/PictureHelpers.h"
#include "widgets/JpegMaker.h"

namespace {

const QRgb kKey = qRgb(255, 0, 255);

// A person picture of one colour with the key colour at its lower left.
QImage Person(int w, int h, QRgb c)
{
    QImage img = Filled(w, h, c);
    for (int y = h - 40; y < h; ++y)
        for (int x = 0; x < 40; ++x) img.setPixel(x, y, kKey);
    return img;
}

// Sets a file's modification time seconds into the past; its change time
// (which no one can set) stays that of the last write.
void Age(const std::string& path, int seconds)
{
    utimbuf t{};
    t.actime = t.modtime = ::time(nullptr) - seconds;
    ASSERT_EQ(::utime(path.c_str(), &t), 0);
}

} // namespace

// A picture rewritten on disk shows at the next composition, however little
// tells the two files apart: at once (same size, same clock tick), or long
// after with its old modification time put back.
TEST(PictureCache, AFileChangedOnDiskShowsAtTheNextComposition)
{
    struct Case {
        const char* name;
        bool jpeg;
        bool restoreTime;  // the second file gets the first one's modification time
    };
    const Case cases[] = {
        {"bitmap at once", false, false},
        {"jpeg at once", true, false},
        {"bitmap, old time put back", false, true},
        {"jpeg, old time put back", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureWindow w;
        const auto write = [&](QRgb colour) {
            const QImage img = Filled(640, 480, colour);
            return c.jpeg ? w.WriteFile("back.jpg", MakeJpeg(img)) : WriteBmp(w, "back.bmp", img);
        };
        w.F().Screen.BackPicName = write(qRgb(250, 0, 0));
        if (c.restoreTime) Age(w.F().Screen.BackPicName, 100);
        w.F().Screen.Compose();
        EXPECT_NEAR(qRed(w.Screen().pixel(320, 240)), 250, 8);
        w.F().Screen.Compose();  // from the cache
        EXPECT_EQ(w.F().Screen.Pictures.Hits, 1);

        write(qRgb(0, 0, 250));
        if (c.restoreTime) Age(w.F().Screen.BackPicName, 100);
        w.F().Screen.Compose();
        EXPECT_NEAR(qRed(w.Screen().pixel(320, 240)), 0, 8);
        EXPECT_NEAR(qBlue(w.Screen().pixel(320, 240)), 250, 8);
        // The new file is what the cache holds now.
        w.F().Screen.Compose();
        EXPECT_EQ(w.F().Screen.Pictures.Hits, 2);
        EXPECT_NEAR(qBlue(w.Screen().pixel(320, 240)), 250, 8);
    }
}

// A file gone or broken since is reported as without the cache, and a
// picture that failed is not kept.
TEST(PictureCache, AFileRemovedOrBrokenSinceGivesItsError)
{
    PictureWindow w;
    w.F().Screen.BackPicName = w.WriteFile("back.jpg", MakeJpeg(Filled(640, 480, kWhite)));
    w.F().Screen.Compose();
    ASSERT_EQ(std::remove(w.F().Screen.BackPicName.c_str()), 0);
    EXPECT_THROW(w.F().Screen.Compose(), EFOpenError);
    w.WriteFile("back.jpg", "not a picture");
    EXPECT_THROW(w.F().Screen.Compose(), EJPEGException);
    EXPECT_EQ(w.F().Screen.Pictures.Count(), 0u);
}

// A demo-like page: background, four persons (two of them the same file),
// a sub picture. The second composition decodes nothing and builds no mask,
// and draws the same screen as a player that decodes everything afresh.
TEST(PictureCache, ASceneIsDecodedAndMaskedOncePerPicture)
{
    PictureWindow w;
    w.F().Screen.BackPicName = WriteBmp(w, "back.bmp", Coded(640, 480));
    w.F().Screen.PersonPicName[1] = w.WriteFile("a.jpg", MakeJpeg(Person(200, 300, qRgb(200, 100, 50))));
    w.F().Screen.PersonPicName[2] = WriteBmp(w, "b.bmp", Person(240, 400, qRgb(20, 200, 50)));
    w.F().Screen.PersonPicName[3] = w.F().Screen.PersonPicName[1];
    w.F().Screen.PersonPos[1] = "l";
    w.F().Screen.PersonPos[3] = "r";
    w.F().Screen.SubPicName = WriteBmp(w, "sub.bmp", Filled(100, 100, qRgb(0, 0, 200)));
    w.F().Screen.Compose();
    EXPECT_EQ(w.F().Screen.Pictures.Count(), 4u);
    EXPECT_EQ(w.F().Screen.Pictures.MaskBuilds, 2);
    const long long misses = w.F().Screen.Pictures.Misses;
    const QImage first = w.Screen();

    w.F().Screen.Compose();
    EXPECT_EQ(w.F().Screen.Pictures.Misses, misses);
    EXPECT_EQ(w.F().Screen.Pictures.MaskBuilds, 2);
    EXPECT_EQ(w.Screen(), first);

    PictureWindow fresh;
    fresh.F().Screen.Pictures.SetCapacity(0);  // keeps nothing
    fresh.F().Screen.BackPicName = w.F().Screen.BackPicName;
    for (size_t s = 1; s <= 4; ++s) {
        fresh.F().Screen.PersonPicName[s] = w.F().Screen.PersonPicName[s];
        fresh.F().Screen.PersonPos[s] = w.F().Screen.PersonPos[s];
    }
    fresh.F().Screen.SubPicName = w.F().Screen.SubPicName;
    fresh.F().Screen.Compose();
    EXPECT_EQ(fresh.F().Screen.Pictures.Count(), 0u);
    EXPECT_EQ(fresh.Screen(), first);
}

TEST(PictureCache, StaysWithinItsBoundLeastRecentlyUsedFirst)
{
    PictureWindow w;
    const qsizetype one = Filled(640, 480, kWhite).sizeInBytes();
    w.F().Screen.Pictures.SetCapacity(3 * one);
    std::string names[4];
    for (int i = 0; i < 4; ++i) names[i] = WriteBmp(w, "p" + std::to_string(i) + ".bmp", Filled(640, 480, qRgb(i, i, i)));
    const auto show = [&](int i) {
        w.F().Screen.BackPicName = names[i];
        w.F().Screen.Compose();
    };
    show(0), show(1), show(2), show(0), show(3);  // 1 is the least recently used
    EXPECT_EQ(w.F().Screen.Pictures.Count(), 3u);
    EXPECT_LE(w.F().Screen.Pictures.Bytes(), w.F().Screen.Pictures.Capacity());
    const long long misses = w.F().Screen.Pictures.Misses;
    show(0), show(2), show(3);
    EXPECT_EQ(w.F().Screen.Pictures.Misses, misses);
    show(1);
    EXPECT_EQ(w.F().Screen.Pictures.Misses, misses + 1);
    // A picture larger than the whole bound is shown but not kept.
    w.F().Screen.Pictures.SetCapacity(one / 2);
    EXPECT_EQ(w.F().Screen.Pictures.Count(), 0u);
    show(2);
    EXPECT_EQ(w.F().Screen.Pictures.Count(), 0u);
    EXPECT_EQ(qRed(w.Screen().pixel(320, 240)), 2 & 254);
}

// File times tick coarsely on some file systems: a file rewritten with the
// same size within one tick keeps its stamp. While a stamp is that recent the
// bytes decide; once it is old, the stamp alone does.
TEST(PictureCache, ARecentStampIsCheckedByTheBytes)
{
    PictureWindow w;
    const std::string file = w.WriteFile("p.bin", "new bytes");
    const QImage picture = Filled(8, 8, kWhite);
    TPictureCache cache;
    // As if the picture had been decoded from the file's earlier bytes under
    // the stamp the rewrite left unchanged.
    const auto stamp = TPictureCache::StampOf(file);
    ASSERT_TRUE(stamp);
    ASSERT_TRUE(stamp->Racy());
    cache.Store("k", *stamp, "old bytes", picture);
    EXPECT_EQ(cache.Find("k", file), nullptr);
    cache.Store("k", *stamp, "new bytes", picture);
    ASSERT_NE(cache.Find("k", file), nullptr);

    // The same stamp taken a minute later: the file's times are old enough.
    TPictureCache::Stamp later = *stamp;
    later.TakenAt.tv_sec += 60;
    ASSERT_FALSE(later.Racy());
    cache.Store("k", later, "other bytes", picture);
    EXPECT_NE(cache.Find("k", file), nullptr);  // the stamp vouches for the file
}
