#pragma once

#include "fixtures/TestSupport.h"
#include "model/CleanItem.h"
#include "model/SmallFile.h"
#include "platform/Trash.h"
#include "platform/UserFolders.h"
#include "removal/Deleter.h"
#include "removal/SafetyGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <thread>
#include <fcntl.h>
#include <linux/fs.h>
#include <ostream>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RemovalSupport {

// An item of files or folders, named after its identifier.
inline CleanItem filesItem(const QString& id, const QStringList& urls, Category category = Category::appCaches,
                           bool contentsOnly = false)
{
    CleanItem item(category);
    item.id = id;
    item.name = id;
    item.urls = urls;
    item.contentsOnly = contentsOnly;
    return item;
}

// The guarded removal of one path, by a guard gathered for it alone.
inline std::optional<QString> removeGuarded(const QString& path, const QStringList& projectRoots, Disposal disposal)
{
    return Deleter::removeGuarded(path, SafetyGuard(projectRoots, UserFolders::read()), disposal);
}

// The home Trash with its two folders, as the first move to the Trash makes it.
inline void makeHomeTrash()
{
    TestSupport::makeDir(Trash::itemsFolder());
    TestSupport::makeDir(Trash::folder() + QStringLiteral("/info"));
}

// An application bundle with a real Info.plist naming its identifier.
inline void writeBundle(const QString& bundle, const QString& identifier)
{
    TestSupport::writeTextPlist(bundle + QStringLiteral("/Contents/Info.plist"),
                                {{QStringLiteral("CFBundleIdentifier"), identifier}});
    TestSupport::writeFile(bundle + QStringLiteral("/Contents/MacOS/run"), 64);
}

// A file at a path given as native bytes (names that are not UTF-8 included).
inline bool writeBytesFile(const QByteArray& path, const QByteArray& content = "data")
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    return written;
}

inline bool exists(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// The records of a Trash folder, as a user restoring from it reads them: the
// name of each entry in "files", with the original path that its record's
// "Path=" keeps (native bytes). A record that cannot be read or has no path
// maps to an empty path.
inline QMap<QByteArray, QByteArray> trashRecords(const QString& trashFolder)
{
    QMap<QByteArray, QByteArray> records;
    const QByteArray info = QFile::encodeName(trashFolder) + "/info";
    DIR* dir = ::opendir(info.constData());
    if (!dir)
        return records;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.endsWith(".trashinfo"))
            continue;
        QByteArray path;
        const std::optional<QByteArray> record =
            SmallFile::readAt(AT_FDCWD, info + '/' + name, SmallFile::trashRecordBound, SmallFile::Links::refuse);
        for (const QByteArray& line : record ? record->split('\n') : QList<QByteArray>()) {
            if (line.startsWith("Path="))
                path = QByteArray::fromPercentEncoding(line.mid(5));
        }
        records.insert(name.chopped(10), path);
    }
    ::closedir(dir);
    return records;
}

struct ClientRun {
    bool ran = false;
    QByteArray output;
};

// A real Trash program of the desktop (trash-cli's, gio), given the fixture's
// home folder; the environment's data folder is the fixture's too.
inline ClientRun runClient(const QString& program, const QStringList& args, const QString& home,
                           const QByteArray& input = {})
{
    const TestSupport::ProgramRun done = TestSupport::runProgram(program, args, home, input);
    return ClientRun{done.exited, done.output};
}

// Whether trash-cli's programs and gio's Trash (with gvfs) can be run here;
// otherwise why not, for a skip.
inline QString missingTrashPrograms()
{
    for (const char* program : {"trash-put", "trash-list", "trash-restore", "gio", "dbus-run-session"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return QString::fromLatin1(program) + QStringLiteral(" is not installed");
    }
    if (!QFileInfo::exists(QStringLiteral("/usr/libexec/gvfsd-trash")))
        return QStringLiteral("gio has no Trash here without gvfs");
    return {};
}

// Sets or clears a file flag (immutable, append-only); false where the file
// system or the user cannot.
inline bool setFlag(const QString& path, int flag, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | flag) : (flags & ~flag);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Whether a file flag is set; false where it cannot be read.
inline bool hasFlag(const QString& path, int flag)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return read && (flags & flag);
}

// Clears a flag at the end of a test, so that the fixture can go.
struct ClearFlagsAtEnd {
    QStringList paths;
    ~ClearFlagsAtEnd()
    {
        for (const QString& path : paths) {
            setFlag(path, FS_IMMUTABLE_FL, false);
            setFlag(path, FS_APPEND_FL, false);
        }
    }
};

// Mounts in a mount namespace of this test's own process (every test case
// runs as its own process), taken down at the end of the test. Declare it
// after the fixture folders, so that it is destroyed before them.
class PrivateMounts {
public:
    PrivateMounts()
    {
        available = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
    ~PrivateMounts()
    {
        for (auto it = points.crbegin(); it != points.crend(); ++it)
            ::umount2(it->constData(), MNT_DETACH);
        cutHungFuse();
    }
    PrivateMounts(const PrivateMounts&) = delete;
    PrivateMounts& operator=(const PrivateMounts&) = delete;

    // A fresh tmpfs (another volume) at `at`, its root with `mode`.
    bool tmpfs(const QString& at, mode_t mode = 0755)
    {
        QDir().mkpath(at);
        const QByteArray options = "mode=" + QByteArray::number(mode, 8);
        return available && mount(at, ::mount("none", QFile::encodeName(at).constData(), "tmpfs", 0, options.constData()));
    }
    // The folder `from` shown again at `at`.
    bool bind(const QString& from, const QString& at)
    {
        QDir().mkpath(at);
        return available
            && mount(at, ::mount(QFile::encodeName(from).constData(), QFile::encodeName(at).constData(), nullptr,
                                 MS_BIND, nullptr));
    }

    // A fresh ext4 volume in the file `image`, mounted at `at` through a loop
    // device: a volume that desktop programs count as a disk of the user's.
    bool ext4(const QString& image, const QString& at)
    {
        QFile file(image);
        if (!available || !file.open(QIODevice::WriteOnly) || !file.resize(16 * 1024 * 1024))
            return false;
        file.close();
        return succeeds(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image})
            && loop(image, at);
    }
    // A fresh exFAT volume in the file `image`, mounted at `at` with the
    // mount options `options` (say "umask=022"): a file system that keeps no
    // owners or modes, every entry showing those of the mount. The kernel's
    // driver where it has one, else the FUSE one.
    bool exfat(const QString& image, const QString& at, const QString& options)
    {
        QFile file(image);
        if (!available || !file.open(QIODevice::WriteOnly) || !file.resize(16 * 1024 * 1024))
            return false;
        file.close();
        if (!succeeds(QStringLiteral("mkfs.exfat"), {image}))
            return false;
        for (const QString& type : {QStringLiteral("exfat"), QStringLiteral("exfat-fuse")}) {
            if (loop(image, at, type, options))
                return true;
        }
        return false;
    }
    // The volume in the file `image` mounted (again) at `at`.
    bool loop(const QString& image, const QString& at, const QString& type = {}, const QString& options = {})
    {
        QDir().mkpath(at);
        // The mount program runs in this process's own mount namespace.
        QStringList args = {QStringLiteral("-o"), QStringLiteral("loop") + (options.isEmpty() ? QString() : ',' + options),
                            image, at};
        if (!type.isEmpty())
            args = QStringList{QStringLiteral("-t"), type} + args;
        return available && mount(at, succeeds(QStringLiteral("mount"), args) ? 0 : -1);
    }
    // A FUSE file system that never answers, as sshfs or rclone do when the
    // network drops, mounted at `at` from a connection this process holds
    // and never serves: anything that asks it something waits until the
    // connection is cut.
    bool hungFuse(const QString& at)
    {
        QDir().mkpath(at);
        std::string why;
        const int fd = available ? TestSupport::mountFuse(QFile::encodeName(at), why) : -1;
        if (fd < 0)
            return false;
        points.append(QFile::encodeName(at));
        fuseConnections.append(fd);
        return true;
    }
    // Cuts the connections of the FUSE file systems that never answer:
    // whatever waits on them returns with an error.
    void cutHungFuse()
    {
        for (const int fd : std::as_const(fuseConnections))
            ::close(fd);
        fuseConnections.clear();
    }

    // Takes down what is mounted at `at`.
    void unmount(const QString& at)
    {
        const QByteArray point = QFile::encodeName(at);
        if (points.removeAll(point) > 0)
            ::umount2(point.constData(), MNT_DETACH);
    }

    bool available = false;

private:
    static bool succeeds(const QString& program, const QStringList& args)
    {
        return TestSupport::runProgram(program, args).succeeded;
    }

    bool mount(const QString& at, int rc)
    {
        if (rc != 0)
            return false;
        points.append(QFile::encodeName(at));
        return true;
    }

    QList<QByteArray> points;
    QList<int> fuseConnections;
};

// Runs `work` on a thread of its own and waits for it. When it has not
// returned after a long while (it waits on a mount that never answers), the
// mounts' connections are cut so that it returns, and false says so.
template <typename Work>
bool returnsWithoutWaitingOnMounts(PrivateMounts& mounts, Work work)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    for (int wait = 0; wait < 3000 && !done; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool returned = done;
    if (!returned)
        mounts.cutHungFuse();
    worker.join();
    return returned;
}

}

// Readable values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
