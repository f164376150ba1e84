// The pictures of a story's first page, decoded on a thread while the window
// is made, and found in the cache by the composition.
#include <gtest/gtest.h>

#include <QImage>

#include "common/Doubles.h"
#include "player/FirstPictures.h"
#include "present/Masks.h"

namespace {

struct HeadCase {
    const char* name;
    std::string head;
    // Expected paths, in the order the head names them.
    std::vector<std::string> files;
};

// Named in test listings by its name, not its bytes.
void PrintTo(const HeadCase& c, std::ostream* os) { *os << c.name; }

class FirstPictureFilesTable : public testing::TestWithParam<HeadCase> {};

TEST_P(FirstPictureFilesTable, NamesThePicturesBeforeTheFirstStop)
{
    // "/s/" is put in front of every name found.
    EXPECT_EQ(FirstPictureFiles(GetParam().head, "/s/"), GetParam().files);
}

// The title line is never read, "nothing" and names with non-ASCII bytes are skipped, a line cut
// by the end is left out, and at most four files are named.
INSTANTIATE_TEST_SUITE_P(
    Heads, FirstPictureFilesTable,
    testing::Values(
        HeadCase{"background_person_and_sub_in_order",
                 "Title\r\n.b bg.jpg\r\n.p 1c girl.jpg\r\ntext\r\n.s sub.jpg\r\n.w\r\n", {"/s/bg.jpg", "/s/girl.jpg", "/s/sub.jpg"}},
        HeadCase{"nothing_after_the_first_stop", "T\n.b a.jpg\n.w\n.b b.jpg\n", {"/s/a.jpg"}},
        HeadCase{"nothing_after_a_full_page", "T\n.b a.jpg\n1\n2\n3\n4\n5\n\n7\n8\n9\n10\n.b b.jpg\n", {"/s/a.jpg"}},
        HeadCase{"the_title_line_is_not_read", ".b t.jpg\n.b a.jpg\n", {"/s/a.jpg"}},
        HeadCase{"nothing_after_a_jump", "T\n.j **x\n.b b.jpg\n", {}},
        HeadCase{"nothing_and_unplain_names_skipped", "T\n.b nothing\n.b \x83\x5C.jpg\n.b c.jpg\n", {"/s/c.jpg"}},
        HeadCase{"a_line_cut_by_the_end_of_the_head", "T\n.b a.jpg\n.b b.j", {"/s/a.jpg"}},
        HeadCase{"labels_and_unknown_heads_pass", "T\n**start\n.~ x\n.b a.jpg\n", {"/s/a.jpg"}},
        // The head is read as the player runs it: shorthands stop where the
        // waits they stand for stop.
        HeadCase{"nothing_after_a_page_break", "T\r\n.b a.jpg\r\ntext\r\n.r\r\n.b b.jpg\r\n", {"/s/a.jpg"}},
        HeadCase{"nothing_after_the_wait_before_a_paragraph",
                 "T\n.b a.jpg\ntext\n\x81\x75quote\x81\x76\n.b b.jpg\n", {"/s/a.jpg"}},
        HeadCase{"a_paragraph_after_a_command_does_not_wait", "T\n.b a.jpg\n\x81\x75quote\x81\x76\n.b b.jpg\n.w\n",
                 {"/s/a.jpg", "/s/b.jpg"}},
        HeadCase{"a_utf8_paragraph_waits_too", "T\n.b a.jpg\ntext\n\xE3\x80\x8Cquote\xE3\x80\x8D\n.b b.jpg\n",
                 {"/s/a.jpg"}},
        HeadCase{"a_cleared_page_counts_its_lines_afresh",
                 "T\n1\n2\n3\n4\n5\n6\n7\n8\n9\n.d\n.b a.jpg\n1\n.b b.jpg\n.w\n", {"/s/a.jpg", "/s/b.jpg"}},
        HeadCase{"a_comment_is_passed", "T\n// .w\n.b a.jpg\n.w\n", {"/s/a.jpg"}},
        HeadCase{"at_most_four", "T\n.b 1.jpg\n.b 2.jpg\n.b 3.jpg\n.b 4.jpg\n.b 5.jpg\n",
                 {"/s/1.jpg", "/s/2.jpg", "/s/3.jpg", "/s/4.jpg"}}),
    [](const testing::TestParamInfo<HeadCase>& info) { return std::string(info.param.name); });

TEST(FirstPictures, TheCompositionFindsThePictureDecodedAheadAndTheSamePixels)
{
    const std::string folder = MakeTestFolder();
    QImage source(64, 48, QImage::Format_RGB32);
    // Each pixel differs: red x*4 reaches 252, green y*5 reaches 235 and blue (x+y)*2 reaches 220,
    // all under 256.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) source.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) * 2));
    ASSERT_TRUE(source.save(QString::fromStdString(folder + "bg.jpg"), "JPEG", 85));
    WriteTestFile(folder + "story.snr", "Story\r\n.b bg.jpg\r\nline\r\n.w\r\n");

    TPictureCache cache;
    TFirstPictures ahead;
    // Start is given the scenario; HandOver is expected to leave its decoded first pictures in the
    // cache, here one.
    ahead.Start(folder + "story.snr");
    ahead.HandOver(cache);
    ASSERT_EQ(cache.Count(), 1u);
    // The blank view the page is composed on, made on the thread too: what
    // the window shows of the blank work picture.
    EXPECT_EQ(ahead.TakeBlankView(), MakeMaskPicture(5).copy(0, 0, 640, 480));

    TJPEGImage loader;
    // Loading the handed-over file takes it from the cache, counted as one hit.
    LoadPictureFile(cache, loader, folder + "bg.jpg");
    EXPECT_EQ(cache.Hits, 1);
    TPictureCache fresh;
    TJPEGImage decoded;
    // A fresh cache decodes the file itself; the pixels must equal those of the cached picture.
    LoadPictureFile(fresh, decoded, folder + "bg.jpg");
    EXPECT_EQ(fresh.Hits, 0);
    EXPECT_EQ(loader.Picture, decoded.Picture);
}

TEST(FirstPictures, AFileChangedAfterwardsIsDecodedAgain)
{
    const std::string folder = MakeTestFolder();
    QImage one(32, 32, QImage::Format_RGB32), two(40, 40, QImage::Format_RGB32);
    one.fill(Qt::red);
    two.fill(Qt::blue);
    ASSERT_TRUE(one.save(QString::fromStdString(folder + "bg.jpg"), "JPEG"));
    WriteTestFile(folder + "story.snr", "Story\n.b bg.jpg\n.w\n");
    TPictureCache cache;
    TFirstPictures ahead;
    ahead.Start(folder + "story.snr");
    ahead.HandOver(cache);
    // The file changes after the hand over, so the cached picture no longer matches.
    ASSERT_TRUE(two.save(QString::fromStdString(folder + "bg.jpg"), "JPEG"));
    TJPEGImage loader;
    LoadPictureFile(cache, loader, folder + "bg.jpg");
    // No hit: the file is decoded again, and the new 40 by 40 size shows.
    EXPECT_EQ(cache.Hits, 0);
    EXPECT_EQ(loader.Picture.size(), QSize(40, 40));
}

TEST(FirstPictures, NothingForAPlainTextOrAMissingFile)
{
    const std::string folder = MakeTestFolder();
    WriteTestFile(folder + "notes.txt", ".b bg.jpg\n");
    TPictureCache cache;
    TFirstPictures text, missing;
    text.Start(folder + "notes.txt");
    // A .txt file is not read for pictures, even though it names one.
    text.HandOver(cache);
    missing.Start(folder + "gone.snr");
    missing.HandOver(cache);
    EXPECT_EQ(cache.Count(), 0u);
    // Neither one makes a blank view, so both views are null.
    EXPECT_TRUE(text.TakeBlankView().isNull());
    EXPECT_TRUE(missing.TakeBlankView().isNull());
}

} // namespace
