// The reader's reading state lives in one folder, <data home>/qorix/reading;
// what an older player kept under "Qorix" is moved there and nothing is lost.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>

#include "shell/RealPlatform.h"

namespace {

void Put(const QString& path, const std::string& text)
{
    QDir().mkpath(QFileInfo(path).path());
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary) << text;
}

std::string Get(const QString& path)
{
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ReadingFolder, IsTheLowerCaseFolderAndIsMade)
{
    QTemporaryDir data;
    const std::string folder = PrepareReadingFolder(data.path());
    EXPECT_EQ(folder, QFile::encodeName(data.path()).toStdString() + "/qorix/reading/");
    EXPECT_TRUE(QFileInfo(data.path() + "/qorix/reading").isDir());
    EXPECT_FALSE(QFileInfo::exists(data.path() + "/Qorix"));
}

TEST(ReadingFolder, TakesOverTheOldFolderAndKeepsWhatBothHold)
{
    QTemporaryDir data;
    const QString oldFolder = data.path() + "/Qorix/reading/";
    const QString newFolder = data.path() + "/qorix/reading/";
    Put(oldFolder + "a.read", "old a");
    Put(oldFolder + "b.place", "old b");
    Put(newFolder + "b.place", "new b");
    PrepareReadingFolder(data.path());
    EXPECT_EQ(Get(newFolder + "a.read"), "old a") << "moved";
    EXPECT_FALSE(QFileInfo::exists(oldFolder + "a.read"));
    EXPECT_EQ(Get(newFolder + "b.place"), "new b") << "the newer reading stays";
    EXPECT_EQ(Get(oldFolder + "b.place"), "old b") << "and the old is not thrown away";

    // Once the new folder holds its own, a later start moves the rest.
    QFile::remove(newFolder + "b.place");
    PrepareReadingFolder(data.path());
    EXPECT_EQ(Get(newFolder + "b.place"), "old b");
    EXPECT_FALSE(QFileInfo::exists(data.path() + "/Qorix")) << "the empty old folder is gone";
}

} // namespace
