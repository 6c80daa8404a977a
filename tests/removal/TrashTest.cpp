#include "RemovalSupport.h"

#include "model/FS.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace TestSupport;

// With no data folder yet, Qt would move the file into ./files of the working
// folder and call it a success; the home Trash is made first instead.
TEST(Trash, MissingDataFolderStillLandsInTheHomeTrash)
{
    FixtureHome home;
    ScratchDir work(QStringLiteral("working-folder"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home(".local/share")));
    ASSERT_FALSE(QFileInfo::exists(home(".local")));
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    writeFile(home("doomed.bin"), 100);

    EXPECT_EQ(Trash::moveToTrash(home("doomed.bin")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(home("doomed.bin")));
    EXPECT_TRUE(QFileInfo::exists(Trash::itemsFolder() + "/doomed.bin"));
    EXPECT_TRUE(QFileInfo::exists(Trash::folder() + "/info/doomed.bin.trashinfo"));
    EXPECT_FALSE(QFileInfo::exists(work("files")));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(Trash::folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(Trash::itemsFolder(), home(".local/share/Trash/files"));
}

TEST(Trash, RelativeDataHomeIsIgnored)
{
    FixtureHome home;
    qputenv("XDG_DATA_HOME", "relative/share");
    EXPECT_EQ(Trash::folder(), home(".local/share/Trash"));
}
