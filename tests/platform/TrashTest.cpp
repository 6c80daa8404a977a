#include "removal/RemovalSupport.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "model/SmallFile.h"
#include "platform/Trash.h"
#include "walk/UniqueFd.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstring>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace TestSupport;
using RemovalSupport::ClientRun;
using RemovalSupport::exists;
using RemovalSupport::runClient;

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

// A record, read as the Trash's readers read one.
QByteArray readRecord(const QByteArray& path)
{
    return SmallFile::readAt(AT_FDCWD, path, SmallFile::trashRecordBound, SmallFile::Links::refuse).value_or("");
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
    const QByteArray info = readRecord(record("doomed file.bin"));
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
    RemovalSupport::makeHomeTrash();
    writeText(Trash::itemsFolder() + "/stray", "old");

    EXPECT_EQ(trash(home("a"), "report.pdf"), std::nullopt);
    EXPECT_EQ(trash(home("b"), "report.pdf"), std::nullopt);
    EXPECT_EQ(trash(home("c"), "stray"), std::nullopt);
    EXPECT_EQ(readAll(items("report.pdf")), "first");
    EXPECT_EQ(readAll(items("report.2.pdf")), "second");
    EXPECT_TRUE(readRecord(record("report.2.pdf")).contains("Path=" + QFile::encodeName(home("b/report.pdf"))));
    EXPECT_EQ(readAll(items("stray")), "old");
    EXPECT_EQ(readAll(items("stray.2")), "new");
    EXPECT_FALSE(exists(record("stray")));
}

// The record's name is the entry's name plus ".trashinfo". An entry whose
// record fits keeps its name, as bytes; a longer one (once refused outright,
// at first by an endless search for a free name) gets a shorter name of its
// own in "files": never one already taken, valid UTF-8 when the original was,
// its extension kept. Either way its record keeps the full original path, and
// the entry comes back out by it.
TEST_F(TrashTest, EveryNameGoesToTheTrashAndComesBackByItsRecord)
{
    const QByteArray accented = "\xc3\xa9"; // "é", two bytes
    struct Case {
        QByteArray name;
        bool keepsName;
    };
    const Case cases[] = {
        {QByteArray(245, 'a'), true},
        {QByteArray(244, 'b') + "\xff", true},
        {"bad\xff.log", true},
        {QByteArray(246, 'c'), false},
        {QByteArray(246, 'c'), false}, // the same long name from another folder
        {accented.repeated(125), false},
        {QByteArray(248, 'd') + ".log", false},
        {QByteArray(255, 'e'), false},
        {QByteArray(254, 'f') + "\xff", false},
    };
    RemovalSupport::makeHomeTrash();
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        const QString from = home("from/" + QString::number(++number));
        makeDir(from);
        const QByteArray entry = QFile::encodeName(from) + '/' + c.name;
        const QByteArray content = "content " + QByteArray::number(number);
        ASSERT_TRUE(RemovalSupport::writeBytesFile(entry, content));
        const QMap<QByteArray, QByteArray> before = RemovalSupport::trashRecords(Trash::folder());

        EXPECT_EQ(trash(from, c.name), std::nullopt);
        EXPECT_FALSE(exists(entry));
        QMap<QByteArray, QByteArray> records = RemovalSupport::trashRecords(Trash::folder());
        for (const QByteArray& old : before.keys())
            EXPECT_EQ(records.take(old), before.value(old));
        ASSERT_EQ(records.size(), 1);
        const QByteArray inTrash = records.firstKey();
        EXPECT_EQ(records.first(), entry);
        if (c.keepsName) {
            EXPECT_EQ(inTrash, c.name);
        } else {
            EXPECT_LE(inTrash.size() + qsizetype(strlen(".trashinfo")), 255);
            EXPECT_TRUE(c.name.startsWith(inTrash.first(200)));
            EXPECT_EQ(inTrash.endsWith(".log"), c.name.endsWith(".log"));
            if (QString::fromUtf8(c.name).toUtf8() == c.name) {
                EXPECT_EQ(QString::fromUtf8(inTrash).toUtf8(), inTrash);
            }
        }
        EXPECT_EQ(readAll(items(inTrash)), content);
    }

    // Back out, by what each record says.
    const QMap<QByteArray, QByteArray> records = RemovalSupport::trashRecords(Trash::folder());
    ASSERT_EQ(records.size(), qsizetype(std::size(cases)));
    for (auto it = records.begin(); it != records.end(); ++it) {
        EXPECT_EQ(::rename(items(it.key()).constData(), it.value().constData()), 0) << it.value().size();
        EXPECT_EQ(::unlink(record(it.key()).constData()), 0);
    }
    number = 0;
    for (const Case& c : cases) {
        ++number;
        EXPECT_EQ(readAll(QFile::encodeName(home("from/" + QString::number(number))) + '/' + c.name),
                  "content " + QByteArray::number(number));
    }
    EXPECT_EQ(entryCount(Trash::itemsFolder()), 0);
    EXPECT_EQ(entryCount(Trash::folder() + "/info"), 0);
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
    // Relative to the volume's top, so that the volume may be mounted elsewhere.
    EXPECT_TRUE(readRecord(QFile::encodeName(volumeTrash + "/info/file.trashinfo")).contains("\nPath=dir/file\n"));
    EXPECT_EQ(modeOf(volumeTrash), 0700u);
    EXPECT_FALSE(QFileInfo::exists(Trash::folder()));

    // Read bits for others, as trash programs leave them, take nothing from
    // the user; a folder others may write to is not the user's alone. The
    // test's own group is root's, named after it and without other members,
    // as a user's own group is: its writes are the user's.
    const gid_t ownGroup = ::getgid();
    const gid_t otherGroup = ownGroup + 1;
    const struct {
        mode_t mode;
        gid_t group;
        bool used;
    } modes[] = {{0755, ownGroup, true}, {0775, otherGroup, false}, {0775, ownGroup, true},
                 {0777, ownGroup, false}, {0700, ownGroup, true}};
    int number = 0;
    for (const auto& m : modes) {
        SCOPED_TRACE(testing::Message() << std::oct << m.mode << " group " << std::dec << m.group);
        for (const QString& folder : {volumeTrash, volumeTrash + "/files", volumeTrash + "/info"}) {
            ::chmod(QFile::encodeName(volumeTrash).constData(), 0700);
            ::chmod(QFile::encodeName(folder).constData(), m.mode);
            ::chown(QFile::encodeName(folder).constData(), ::getuid(), m.group);
            const QByteArray name = "other" + QByteArray::number(++number);
            writeFile(scratch("volume/dir/") + name, 10);
            const std::optional<QString> result = trash(scratch("volume/dir"), name);
            EXPECT_EQ(QFileInfo::exists(volumeTrash + "/files/" + name), m.used);
            if (m.used) {
                EXPECT_EQ(result, std::nullopt);
            } else {
                EXPECT_EQ(result, QStringLiteral("cannot create the Trash folder: ")
                                      + QString::fromLocal8Bit(std::strerror(EACCES)));
                EXPECT_TRUE(QFileInfo::exists(scratch("volume/dir/") + name));
            }
            ::chmod(QFile::encodeName(folder).constData(), 0700);
            ::chown(QFile::encodeName(folder).constData(), ::getuid(), ownGroup);
        }
    }
}

// A volume whose Trash of the user another program made under the user's
// own group, which may write there (0775, as umask 002 leaves folders); an
// entry went there, and another waits to be tried once somebody else can
// write too.
class GroupWritableVolumeTrashTest : public TrashTest {
protected:
    void SetUp() override
    {
        TrashTest::SetUp();
        if (!mounts_.tmpfs(scratch_("volume")))
            GTEST_SKIP() << "no private mounts here";
        for (const char* part : {"", "/files", "/info"}) {
            makeDir(volumeTrash_ + part);
            ::chmod(QFile::encodeName(volumeTrash_ + part).constData(), 0775);
        }
        writeText(scratch_("volume/dir/first"), "a");
        writeText(scratch_("volume/dir/second"), "b");
        EXPECT_EQ(trash(scratch_("volume/dir"), "first"), std::nullopt);
    }

    // The Trash is not used, and the move fails, the entry where it was.
    void expectRefused()
    {
        EXPECT_EQ(trash(scratch_("volume/dir"), "second"),
                  QStringLiteral("cannot create the Trash folder: ") + QString::fromLocal8Bit(std::strerror(EACCES)));
        EXPECT_TRUE(QFileInfo::exists(scratch_("volume/dir/second")));
        EXPECT_FALSE(QFileInfo::exists(volumeTrash_ + "/files/second"));
    }

    ScratchDir scratch_;
    RemovalSupport::PrivateMounts mounts_;
    const QString volumeTrash_ = scratch_("volume/.Trash-") + QString::number(::getuid());
};

// A volume's Trash folder that its group may write is the user's alone only
// where nobody else is in that group: another user whose primary group it is
// (as the name service lists users: here a line added to /etc/passwd) could
// delete or rename what was trashed there.
TEST_F(GroupWritableVolumeTrashTest, RefusedWhereItIsAnotherUsersPrimaryGroup)
{
    QFile passwd(QStringLiteral("/etc/passwd"));
    ASSERT_TRUE(passwd.open(QIODevice::ReadOnly));
    writeText(scratch_("passwd"), passwd.readAll() + "intruder:x:" + QByteArray::number(::getuid() + 4242) + ':'
                                      + QByteArray::number(::getgid()) + "::/nonexistent:/usr/sbin/nologin\n");
    if (!mounts_.bind(scratch_("passwd"), QStringLiteral("/etc/passwd")))
        GTEST_SKIP() << "/etc/passwd cannot be bound over here";
    expectRefused();
}

// Where a folder carries an access list, its group bits are the list's mask:
// what the named users and groups on it may do, not only its group. A list
// that lets another user write (as a default list on a shared volume gives
// every folder made there) makes the folder no more the user's alone. It was
// once used all the same.
TEST_F(GroupWritableVolumeTrashTest, RefusedWhereItsAccessListLetsAnotherUserWrite)
{
    // user::rwx, user:<another>:rwx, group::rwx, mask::rwx, other::r-x, as
    // the kernel keeps a list (version 2; tag, permissions, id per entry).
    const auto entry = [](quint16 tag, quint16 permissions, quint32 id) {
        QByteArray bytes(8, '\0');
        std::memcpy(bytes.data(), &tag, 2);
        std::memcpy(bytes.data() + 2, &permissions, 2);
        std::memcpy(bytes.data() + 4, &id, 4);
        return bytes;
    };
    const quint32 version = 2;
    const quint32 unset = quint32(-1);
    const QByteArray list = QByteArray(reinterpret_cast<const char*>(&version), 4) + entry(0x01, 7, unset)
        + entry(0x02, 7, ::getuid() + 4242) + entry(0x04, 7, unset) + entry(0x10, 7, unset) + entry(0x20, 5, unset);
    if (::setxattr(QFile::encodeName(volumeTrash_).constData(), "system.posix_acl_access", list.constData(),
                   size_t(list.size()), 0)
        != 0)
        GTEST_SKIP() << "no access lists on this volume: " << std::strerror(errno);
    ASSERT_EQ(modeOf(volumeTrash_), 0775u);
    expectRefused();
}

// On another volume the Trash that an administrator made for every user is
// taken first: "$top/.Trash/$uid", made when missing, where "$top/.Trash" is a
// real folder with the sticky bit; otherwise "$top/.Trash-$uid". A user
// folder there that another user owns, or that others may write to, is not
// taken either; one that others may read, as trash programs make them, is
// (it was once passed over, splitting the user's Trash in two). Either way
// the record names the entry relative to the top.
TEST_F(TrashTest, VolumeTrashFollowsTheSharedTrashRules)
{
    ScratchDir scratch;
    RemovalSupport::PrivateMounts mounts;
    const QString uid = QString::number(::getuid());
    const auto mode = [](const QString& path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); };
    // The test's own group is root's, named after it and without other
    // members, as a user's own group is; any other group may hold others.
    const gid_t otherGroup = ::getgid() + 1;
    struct Case {
        const char* what;
        std::function<void(const QString& top)> arrange;
        QString trash; // relative to the top
        mode_t mode = 0700; // of the Trash used
    };
    const Case cases[] = {
        {"a sticky shared folder", [&](const QString& top) { makeDir(top + "/.Trash"), mode(top + "/.Trash", 01777); },
         ".Trash/" + uid},
        {"its user folder already there",
         [&](const QString& top) {
             makeDir(top + "/.Trash/" + uid), mode(top + "/.Trash", 01777), mode(top + "/.Trash/" + uid, 0700);
         },
         ".Trash/" + uid},
        {"no shared folder", [](const QString&) {}, ".Trash-" + uid},
        {"a shared folder without the sticky bit",
         [&](const QString& top) { makeDir(top + "/.Trash"), mode(top + "/.Trash", 0777); }, ".Trash-" + uid},
        {"a shared folder that is a link",
         [&](const QString& top) {
             makeDir(top + "/elsewhere"), mode(top + "/elsewhere", 01777), makeSymlink(top + "/.Trash", top + "/elsewhere");
         },
         ".Trash-" + uid},
        {"its user folder belongs to another user",
         [&](const QString& top) {
             makeDir(top + "/.Trash/" + uid), mode(top + "/.Trash", 01777), mode(top + "/.Trash/" + uid, 0700);
             ::chown(QFile::encodeName(top + "/.Trash/" + uid).constData(), ::getuid() + 1, ::getgid());
         },
         ".Trash-" + uid},
        {"its user folder is open to others",
         [&](const QString& top) {
             makeDir(top + "/.Trash/" + uid), mode(top + "/.Trash", 01777), mode(top + "/.Trash/" + uid, 0777);
         },
         ".Trash-" + uid},
        {"its user folder is open to the writes of another group",
         [&](const QString& top) {
             makeDir(top + "/.Trash/" + uid), mode(top + "/.Trash", 01777), mode(top + "/.Trash/" + uid, 0775);
             ::chown(QFile::encodeName(top + "/.Trash/" + uid).constData(), ::getuid(), otherGroup);
         },
         ".Trash-" + uid},
        {"its own folder made 0775 by another program, under the user's own group",
         [&](const QString& top) {
             for (const char* part : {"", "/files", "/info"})
                 makeDir(top + "/.Trash-" + uid + part), mode(top + "/.Trash-" + uid + part, 0775);
         },
         ".Trash-" + uid, 0775},
        {"its user folder made by another program, others may read",
         [&](const QString& top) {
             for (const char* part : {"", "/files", "/info"})
                 makeDir(top + "/.Trash/" + uid + part), mode(top + "/.Trash/" + uid + part, 0755);
             mode(top + "/.Trash", 01777);
         },
         ".Trash/" + uid, 0755},
        {"its own folder made by another program, others may read",
         [&](const QString& top) {
             for (const char* part : {"", "/files", "/info"})
                 makeDir(top + "/.Trash-" + uid + part), mode(top + "/.Trash-" + uid + part, 0755);
         },
         ".Trash-" + uid, 0755},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString top = scratch("volume" + QString::number(++number));
        if (!mounts.tmpfs(top))
            GTEST_SKIP() << "no private mounts here";
        c.arrange(top);
        writeText(top + "/dir/file", "content");

        EXPECT_EQ(trash(top + "/dir", "file"), std::nullopt);
        EXPECT_EQ(readAll(QFile::encodeName(top + '/' + c.trash + "/files/file")), "content");
        const QByteArray record = readRecord(QFile::encodeName(top + '/' + c.trash + "/info/file.trashinfo"));
        EXPECT_TRUE(record.contains("\nPath=dir/file\n")) << record.toStdString();
        EXPECT_EQ(modeOf(top + '/' + c.trash), c.mode);
        // The other Trash of the volume was not made.
        const QString other = c.trash.startsWith(QLatin1String(".Trash/")) ? ".Trash-" + uid : ".Trash/" + uid;
        EXPECT_FALSE(QFileInfo(top + '/' + other + "/files").exists()) << other.toStdString();
        EXPECT_FALSE(QFileInfo::exists(top + "/elsewhere/" + uid));
    }
}

// What Pulvo puts in the Trash, the desktop's own Trash programs list with
// the right original places, and bring back there: from the home Trash and
// from both kinds of Trash on another volume, also once that volume is
// mounted elsewhere (its records once named the old place).
TEST_F(TrashTest, DesktopTrashProgramsListAndRestoreWhatWasTrashed)
{
    if (const QString missing = RemovalSupport::missingTrashPrograms(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    writeText(home("documents/report one.txt"), "home");
    EXPECT_EQ(trash(home("documents"), "report one.txt"), std::nullopt);
    QStringList originals = {home("documents/report one.txt")};

    // Another volume, as the desktop programs count one (not a tmpfs), where it can be mounted.
    ScratchDir scratch;
    RemovalSupport::PrivateMounts mounts;
    const QString volume = scratch("volume");
    const QString moved = scratch("moved volume");
    const bool withVolume = mounts.ext4(scratch("volume.img"), volume);
    if (withVolume) {
        writeText(volume + "/projects/plain.txt", "per user");
        EXPECT_EQ(trash(volume + "/projects", "plain.txt"), std::nullopt);
        makeDir(volume + "/.Trash");
        ::chmod(QFile::encodeName(volume + "/.Trash").constData(), 01777);
        writeText(volume + "/projects/shared.txt", "shared");
        EXPECT_EQ(trash(volume + "/projects", "shared.txt"), std::nullopt);
        ASSERT_TRUE(QFileInfo::exists(volume + "/.Trash-" + QString::number(::getuid()) + "/files/plain.txt"));
        ASSERT_TRUE(QFileInfo::exists(volume + "/.Trash/" + QString::number(::getuid()) + "/files/shared.txt"));
        mounts.unmount(volume);
        ASSERT_TRUE(mounts.loop(scratch("volume.img"), moved));
        originals << moved + "/projects/plain.txt" << moved + "/projects/shared.txt";
    }

    const ClientRun trashList = runClient(QStringLiteral("trash-list"), {}, home.path());
    ASSERT_TRUE(trashList.ran);
    const ClientRun gioList =
        runClient(QStringLiteral("dbus-run-session"), {"--", "gio", "trash", "--list"}, home.path());
    ASSERT_TRUE(gioList.ran);
    QMap<QString, QString> gioAddresses; // original path, the Trash's address of it
    for (const QByteArray& line : gioList.output.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            gioAddresses.insert(QString::fromUtf8(line.mid(tab + 1)), QString::fromUtf8(line.left(tab)));
    }
    for (const QString& original : std::as_const(originals)) {
        SCOPED_TRACE(original.toStdString());
        EXPECT_TRUE(trashList.output.contains(' ' + original.toUtf8() + '\n')) << trashList.output.toStdString();
        EXPECT_TRUE(gioAddresses.contains(original)) << gioList.output.toStdString();
    }

    // Back out, each to its own place: by trash-cli, and by gio.
    ASSERT_TRUE(runClient(QStringLiteral("trash-restore"), {home("documents")}, home.path(), "0\n").ran);
    EXPECT_EQ(readAll(QFile::encodeName(originals.at(0))), "home");
    if (!withVolume)
        GTEST_SKIP() << "no loop-mounted volume here: only the home Trash was tried";
    ASSERT_TRUE(runClient(QStringLiteral("trash-restore"), {originals.at(1)}, home.path(), "0\n").ran);
    ASSERT_TRUE(runClient(QStringLiteral("dbus-run-session"),
                          {"--", "gio", "trash", "--restore", gioAddresses.value(originals.at(2))}, home.path())
                    .ran);
    EXPECT_EQ(readAll(QFile::encodeName(originals.at(1))), "per user");
    EXPECT_EQ(readAll(QFile::encodeName(originals.at(2))), "shared");
}

// On a volume whose file system keeps no owners or modes (exFAT, as USB
// sticks come), every folder shows those of the mount. Mounted so that only
// the user may write, the volume's Trash is made and used (it was once made,
// then refused for the read bits the mount gives everything, and left
// behind); mounted so that anybody may write, or as another user's, the
// Trash made for the move cannot be the user's alone, and it goes again.
TEST_F(TrashTest, AVolumeTrashThatCannotBeUsedIsNotLeftBehind)
{
    ScratchDir scratch;
    RemovalSupport::PrivateMounts mounts;
    const QString uid = QString::number(::getuid());
    const struct {
        QString options;
        bool used;
    } cases[] = {
        {QStringLiteral("umask=022"), true},
        {QStringLiteral("umask=000"), false},
        {QStringLiteral("uid=") + QString::number(::getuid() + 1) + QStringLiteral(",umask=022"), false},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.toStdString());
        const QString top = scratch("volume" + QString::number(++number));
        if (!mounts.exfat(scratch("volume.img" + QString::number(number)), top, c.options))
            GTEST_SKIP() << "no exFAT volume can be mounted here";
        writeText(top + "/dir/file", "content");

        const std::optional<QString> result = trash(top + "/dir", "file");
        EXPECT_EQ(readAll(QFile::encodeName(top + "/.Trash-" + uid + "/files/file")), c.used ? "content" : "");
        if (c.used) {
            EXPECT_EQ(result, std::nullopt);
            EXPECT_TRUE(readRecord(QFile::encodeName(top + "/.Trash-" + uid + "/info/file.trashinfo"))
                            .contains("\nPath=dir/file\n"));
        } else {
            EXPECT_EQ(result, QStringLiteral("cannot create the Trash folder: ")
                                  + QString::fromLocal8Bit(std::strerror(EACCES)));
            EXPECT_EQ(readAll(QFile::encodeName(top + "/dir/file")), "content");
            EXPECT_FALSE(QFileInfo::exists(top + "/.Trash-" + uid));
        }
    }
}

// The Trash folders that the desktop's Trash programs make on a volume
// (0755 folders: "$top/.Trash-$uid", or "$top/.Trash/$uid" beside a sticky
// "$top/.Trash") are the ones Pulvo moves entries into, on a volume with
// owners and modes and on one without, and the programs list what Pulvo put
// there with its original place beside what they put there themselves.
TEST_F(TrashTest, VolumeTrashFoldersTheDesktopProgramsMadeAreShared)
{
    if (const QString missing = RemovalSupport::missingTrashPrograms(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    ScratchDir scratch;
    RemovalSupport::PrivateMounts mounts;
    const QString uid = QString::number(::getuid());
    const QString ext4 = scratch("ext4 volume");
    const QString exfat = scratch("exfat volume");
    if (!mounts.ext4(scratch("ext4.img"), ext4))
        GTEST_SKIP() << "no loop-mounted volume here";
    QStringList volumes = {ext4};
    if (mounts.exfat(scratch("exfat.img"), exfat, QStringLiteral("umask=022")))
        volumes << exfat;

    QStringList listed; // original paths every program must list
    for (const QString& volume : std::as_const(volumes)) {
        SCOPED_TRACE(volume.toStdString());
        const QString own = volume + "/.Trash-" + uid;
        // trash-put makes the volume's own Trash of the user.
        writeText(volume + "/dir/theirs.txt", "theirs");
        ASSERT_TRUE(runClient(QStringLiteral("trash-put"), {volume + "/dir/theirs.txt"}, home.path()).ran);
        ASSERT_TRUE(QFileInfo::exists(own + "/files/theirs.txt"));
        writeText(volume + "/dir/ours.txt", "ours");
        EXPECT_EQ(trash(volume + "/dir", "ours.txt"), std::nullopt);
        EXPECT_EQ(readAll(QFile::encodeName(own + "/files/ours.txt")), "ours");
        listed << volume + "/dir/theirs.txt" << volume + "/dir/ours.txt";

        // gio makes the user's folder in a shared Trash, where the file system allows one.
        makeDir(volume + "/.Trash");
        ::chmod(QFile::encodeName(volume + "/.Trash").constData(), 01777);
        if ((modeOf(volume + "/.Trash") & S_ISVTX) == 0)
            continue;
        writeText(volume + "/dir/gio.txt", "gio");
        ASSERT_TRUE(runClient(QStringLiteral("dbus-run-session"), {"--", "gio", "trash", volume + "/dir/gio.txt"},
                              home.path())
                        .ran);
        const QString shared = volume + "/.Trash/" + uid;
        ASSERT_TRUE(QFileInfo::exists(shared + "/files/gio.txt"));
        writeText(volume + "/dir/ours too.txt", "ours too");
        EXPECT_EQ(trash(volume + "/dir", "ours too.txt"), std::nullopt);
        EXPECT_EQ(readAll(QFile::encodeName(shared + "/files/ours too.txt")), "ours too");
        listed << volume + "/dir/gio.txt" << volume + "/dir/ours too.txt";
    }

    const ClientRun trashList = runClient(QStringLiteral("trash-list"), {}, home.path());
    const ClientRun gioList =
        runClient(QStringLiteral("dbus-run-session"), {"--", "gio", "trash", "--list"}, home.path());
    ASSERT_TRUE(trashList.ran && gioList.ran);
    for (const QString& original : std::as_const(listed)) {
        SCOPED_TRACE(original.toStdString());
        EXPECT_TRUE(trashList.output.contains(' ' + original.toUtf8() + '\n')) << trashList.output.toStdString();
        EXPECT_TRUE(gioList.output.contains('\t' + original.toUtf8() + '\n')) << gioList.output.toStdString();
    }
    if (volumes.size() < 2)
        GTEST_SKIP() << "no exFAT volume here: only ext4 was tried";
}

// A home Trash that is a link to a folder elsewhere in the home is used where
// it leads, as the desktop's Trash programs use it (moving there once failed
// with "Not a directory", while the scan and the emptying went through it).
TEST_F(TrashTest, ALinkedHomeTrashIsUsedWhereItLeads)
{
    makeDir(home("elsewhere/Trash"));
    makeDir(home(".local/share"));
    makeSymlink(home(".local/share/Trash"), home("elsewhere/Trash"));
    writeText(home("documents/note.txt"), "note");

    EXPECT_EQ(trash(home("documents"), "note.txt"), std::nullopt);
    EXPECT_EQ(readAll(QFile::encodeName(home("elsewhere/Trash/files/note.txt"))), "note");
    EXPECT_TRUE(readRecord(QFile::encodeName(home("elsewhere/Trash/info/note.txt.trashinfo")))
                    .contains("\nPath=" + QFile::encodeName(home("documents/note.txt")) + '\n'));
    EXPECT_TRUE(QFileInfo(home(".local/share/Trash")).isSymLink());
    if (QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty())
        GTEST_SKIP() << "trash-list is not installed";
    const ClientRun listed = runClient(QStringLiteral("trash-list"), {}, home.path());
    ASSERT_TRUE(listed.ran);
    EXPECT_TRUE(listed.output.contains(' ' + QFile::encodeName(home("documents/note.txt")) + '\n'))
        << listed.output.toStdString();
}
