#include "removal/RemovalSupport.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "platform/Trash.h"
#include "walk/UniqueFd.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;
using RemovalSupport::exists;

namespace {

UniqueFd folderAt(const QString& path)
{
    return UniqueFd(::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Moves `name` of `folder` to the Trash, as the removal does.
std::optional<QString> trash(const QString& folder, const QByteArray& name)
{
    const UniqueFd fd = folderAt(folder);
    EXPECT_TRUE(fd.valid()) << folder.toStdString();
    return Trash::moveEntry(fd.get(), name, QFile::encodeName(folder) + '/' + name);
}

// By bytes: names that are not UTF-8 have no faithful text.
QByteArray readAll(const QByteArray& path)
{
    const UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    QByteArray data;
    char buffer[4096];
    ssize_t n;
    while (fd && (n = ::read(fd.get(), buffer, sizeof buffer)) > 0)
        data.append(buffer, qsizetype(n));
    return data;
}

int entryCount(const QString& folder)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    int count = 0;
    while (dir && ::readdir(dir))
        ++count;
    if (dir)
        ::closedir(dir);
    return count - 2;
}

mode_t modeOf(const QString& path)
{
    return lstatOf(path).st_mode & 07777;
}

// A fixture home with its data folder, the home Trash's place.
class TrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::setItalianForTesting(false);
        qputenv("XDG_DATA_HOME", QFile::encodeName(home(".local/share")));
    }

    QByteArray items(const QByteArray& name = {}) const
    {
        return QFile::encodeName(Trash::itemsFolder()) + (name.isEmpty() ? QByteArray() : '/' + name);
    }
    QByteArray record(const QByteArray& name) const
    {
        return QFile::encodeName(Trash::folder()) + "/info/" + name + ".trashinfo";
    }

    FixtureHome home;
};

}

// With no data folder yet, the home Trash is made (closed to others) and the
// entry lands there, never in a "files" folder of the working folder.
TEST_F(TrashTest, MissingDataFolderStillLandsInTheHomeTrash)
{
    ScratchDir work(QStringLiteral("working-folder"));
    ASSERT_FALSE(QFileInfo::exists(home(".local")));
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    writeFile(home("doomed file.bin"), 100);

    EXPECT_EQ(trash(home.path(), "doomed file.bin"), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(home("doomed file.bin")));
    EXPECT_TRUE(exists(items("doomed file.bin")));
    const QByteArray info = readAll(record("doomed file.bin"));
    const QByteArray path = QFile::encodeName(home("doomed%20file.bin"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[Trash Info\\]\nPath=") + QRegularExpression::escape(path)
                                   + QStringLiteral("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$"))
                    .match(QString::fromUtf8(info))
                    .hasMatch())
        << info.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work("files")));
    EXPECT_EQ(modeOf(Trash::folder()), 0700u);
    EXPECT_EQ(modeOf(home(".local")), 0700u);
    EXPECT_EQ(Trash::itemsFolder(), home(".local/share/Trash/files"));
}

TEST_F(TrashTest, RelativeDataHomeIsIgnored)
{
    qputenv("XDG_DATA_HOME", "relative/share");
    EXPECT_EQ(Trash::folder(), home(".local/share/Trash"));
}

// A second entry of the same name gets a numbered name; an entry already in
// "files" without a record is never replaced.
TEST_F(TrashTest, SameNamesNeverReplaceEachOther)
{
    writeText(home("a/report.pdf"), "first");
    writeText(home("b/report.pdf"), "second");
    writeText(home("c/stray"), "new");
    ASSERT_TRUE(Trash::ensureExists());
    writeText(Trash::itemsFolder() + "/stray", "old");

    EXPECT_EQ(trash(home("a"), "report.pdf"), std::nullopt);
    EXPECT_EQ(trash(home("b"), "report.pdf"), std::nullopt);
    EXPECT_EQ(trash(home("c"), "stray"), std::nullopt);
    EXPECT_EQ(readAll(items("report.pdf")), "first");
    EXPECT_EQ(readAll(items("report.2.pdf")), "second");
    EXPECT_TRUE(readAll(record("report.2.pdf")).contains("Path=" + QFile::encodeName(home("b/report.pdf"))));
    EXPECT_EQ(readAll(items("stray")), "old");
    EXPECT_EQ(readAll(items("stray.2")), "new");
    EXPECT_FALSE(exists(record("stray")));
}

// The record's name is the entry's name plus ".trashinfo": a name too long for
// that is refused at once (once an endless search for a free name), and a
// name that is not UTF-8 keeps its bytes.
TEST_F(TrashTest, NamesAreKeptAsBytesAndOneTooLongForItsRecordIsRefused)
{
    struct Case {
        QByteArray name;
        bool italian;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QByteArray(245, 'a'), false, std::nullopt},
        {QByteArray(244, 'b') + "\xff", false, std::nullopt},
        {"bad\xff.log", false, std::nullopt},
        {QByteArray(246, 'c'), false, QStringLiteral("the name is too long for the Trash")},
        {QByteArray(246, 'd'), true, QStringLiteral("il nome è troppo lungo per il Cestino")},
    };
    makeDir(home("from"));
    ASSERT_TRUE(Trash::ensureExists());
    for (const Case& c : cases) {
        L10n::setItalianForTesting(c.italian);
        const QByteArray entry = QFile::encodeName(home("from")) + '/' + c.name;
        ASSERT_TRUE(RemovalSupport::writeBytesFile(entry));
        EXPECT_EQ(trash(home("from"), c.name), c.expected) << c.name.size();
        EXPECT_EQ(exists(entry), c.expected.has_value());
        EXPECT_EQ(exists(items(c.name)), !c.expected.has_value());
        if (!c.expected) {
            EXPECT_TRUE(readAll(record(c.name)).contains("Path=" + entry.toPercentEncoding("/")));
        }
    }
    // No record was left behind by a refused name.
    EXPECT_EQ(entryCount(Trash::folder() + "/info"), 3);
}

TEST_F(TrashTest, LinkGoesAsItself)
{
    ScratchDir outside;
    writeFile(outside("target/keep"), 10);
    makeSymlink(home("link"), outside("target"));
    EXPECT_EQ(trash(home.path(), "link"), std::nullopt);
    EXPECT_EQ(QFileInfo(Trash::itemsFolder() + "/link").symLinkTarget(), outside("target"));
    EXPECT_TRUE(QFileInfo::exists(outside("target/keep")));
    EXPECT_FALSE(QFileInfo::exists(outside("target/.Trash-" + QString::number(::getuid()))));
}

// An entry on another volume goes to that volume's own Trash, made closed to
// others; one that anybody may change is not ours to use.
TEST_F(TrashTest, EntryOnAnotherVolumeGoesToThatVolumesTrash)
{
    ScratchDir scratch;
    RemovalSupport::PrivateMounts mounts;
    if (!mounts.tmpfs(scratch("volume")))
        GTEST_SKIP() << "no private mounts here";
    const QString volumeTrash = scratch("volume/.Trash-") + QString::number(::getuid());
    writeFile(scratch("volume/dir/file"), 10);

    EXPECT_EQ(trash(scratch("volume/dir"), "file"), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(volumeTrash + "/files/file"));
    EXPECT_TRUE(readAll(QFile::encodeName(volumeTrash + "/info/file.trashinfo"))
                    .contains("Path=" + QFile::encodeName(scratch("volume/dir/file"))));
    EXPECT_EQ(modeOf(volumeTrash), 0700u);
    EXPECT_FALSE(QFileInfo::exists(Trash::folder()));

    ::chmod(QFile::encodeName(volumeTrash).constData(), 0777);
    writeFile(scratch("volume/dir/other"), 10);
    const std::optional<QString> refused = trash(scratch("volume/dir"), "other");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, QStringLiteral("cannot create the Trash folder: ") + QString::fromLocal8Bit(std::strerror(EACCES)));
    EXPECT_TRUE(QFileInfo::exists(scratch("volume/dir/other")));
}
