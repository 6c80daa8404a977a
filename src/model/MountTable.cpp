#include "MountTable.h"

#include "model/SmallFile.h"
#include "walk/FileStatus.h"

#include <QString>

#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Thousands of mounts take a few hundred kilobytes.
constexpr qint64 mountInfoBound = 16 * 1024 * 1024;

// A path field of the table: blanks, tabs, line breaks and backslashes stand
// as "\" and three octal digits.
QByteArray unescapedMountField(const QByteArray& field)
{
    QByteArray text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3 && value < 256) {
                text.append(char(value));
                i += 3;
                continue;
            }
        }
        text.append(c);
    }
    return text;
}

// `path` below `base` (both absolute), as what follows it: empty for `base`
// itself, "a/b" for base + "/a/b"; nothing when it is not below.
std::optional<QByteArray> pathBelow(const QByteArray& path, const QByteArray& base)
{
    if (path == base)
        return QByteArray();
    if (base == "/")
        return path.startsWith('/') ? std::optional<QByteArray>(path.mid(1)) : std::nullopt;
    if (path.size() > base.size() && path.startsWith(base) && path.at(base.size()) == '/')
        return path.mid(base.size() + 1);
    return std::nullopt;
}

QByteArray pathJoined(const QByteArray& base, const QByteArray& relative)
{
    if (relative.isEmpty())
        return base;
    return (base == "/" ? QByteArray() : base) + '/' + relative;
}

// The folder's place in this namespace, as the kernel names it now.
std::optional<QByteArray> placeOfFolder(int folderFd)
{
    char target[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(folderFd);
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    if (n <= 0 || n >= ssize_t(sizeof target) || target[0] != '/')
        return std::nullopt;
    return QByteArray(target, int(n));
}

std::optional<quint64> mountIdOfFolder(int folderFd)
{
    FileStatus own;
    if (!FileStatus::read(folderFd, "", false, own) || own.mount == 0)
        return std::nullopt;
    return own.mount;
}

}

MountTable MountTable::read()
{
    const std::optional<QByteArray> text = SmallFile::read(QStringLiteral("/proc/self/mountinfo"), mountInfoBound);
    return text ? parse(*text) : MountTable();
}

MountTable MountTable::parse(const QByteArray& text)
{
    MountTable table;
    table.readable_ = true;
    for (const QByteArray& line : text.split('\n')) {
        // "id parent major:minor root point options [optional fields...] - type source super-options"
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        bool idOk = false;
        bool parentOk = false;
        Mount mount;
        mount.id = fields[0].toULongLong(&idOk);
        mount.parent = fields[1].toULongLong(&parentOk);
        mount.device = fields[2];
        mount.root = unescapedMountField(fields[3]);
        mount.point = unescapedMountField(fields[4]);
        const qsizetype separator = fields.indexOf(QByteArray("-"), 6);
        if (separator > 0 && separator + 1 < fields.size())
            mount.type = fields[separator + 1];
        if (idOk && parentOk && mount.point.startsWith('/') && mount.root.startsWith('/')) {
            table.byId_.insert(mount.id, table.mounts_.size());
            table.mounts_.append(mount);
        }
    }
    return table;
}

const MountTable::Mount* MountTable::byId(quint64 id) const
{
    const auto at = byId_.constFind(id);
    return at == byId_.constEnd() ? nullptr : &mounts_[*at];
}

std::optional<QByteArray> MountTable::typeOf(quint64 mountId) const
{
    const Mount* mount = byId(mountId);
    return mount ? std::optional<QByteArray>(mount->type) : std::nullopt;
}

QSet<quint64> MountTable::virtualDevices() const
{
    static const QSet<QByteArray> virtualTypes{
        "autofs",  "binfmt_misc", "bpf",      "cgroup",     "cgroup2",   "configfs", "debugfs",
        "devpts",  "devtmpfs",    "efivarfs", "fusectl",    "hugetlbfs", "mqueue",   "nsfs",
        "proc",    "pstore",      "resctrl",  "rpc_pipefs", "securityfs", "selinuxfs", "smackfs",
        "sysfs",   "tracefs",     "nfsd",     "binder",
    };
    QSet<quint64> devices;
    for (const Mount& mount : mounts_) {
        if (!virtualTypes.contains(mount.type))
            continue;
        const QList<QByteArray> numbers = mount.device.split(':');
        bool majorOk = false;
        bool minorOk = false;
        const uint major = numbers.value(0).toUInt(&majorOk);
        const uint minor = numbers.value(1).toUInt(&minorOk);
        if (numbers.size() == 2 && majorOk && minorOk)
            devices.insert(quint64(::makedev(major, minor)));
    }
    return devices;
}

bool MountTable::servedFromElsewhere(const QByteArray& type)
{
    // FUSE of every kind ("fuse.sshfs", "fuse.rclone", "fuseblk" of ntfs-3g)
    // and the network and cluster file systems of the kernel.
    static const QSet<QByteArray> served{"fuse",  "fuseblk", "cifs",  "smb3",   "smbfs",     "9p",
                                         "afs",   "ceph",    "coda",  "ncpfs",  "glusterfs", "lustre",
                                         "davfs", "virtiofs"};
    // "nfsd" is the kernel's own view of its NFS server, nothing mounted from elsewhere.
    return served.contains(type) || type.startsWith("fuse.") || (type.startsWith("nfs") && type != "nfsd");
}

bool MountTable::anyServedFromElsewhere() const
{
    return std::any_of(mounts_.begin(), mounts_.end(), [](const Mount& mount) { return servedFromElsewhere(mount.type); });
}

std::optional<QByteArray> MountTable::servedFromElsewhereAt(const QByteArray& path) const
{
    // The deepest mount at or above the path; of two at one place, the later,
    // which covers the other.
    const Mount* holding = nullptr;
    for (const Mount& mount : mounts_) {
        if (pathBelow(path, mount.point) && (!holding || mount.point.size() >= holding->point.size()))
            holding = &mount;
    }
    if (!holding || !servedFromElsewhere(holding->type))
        return std::nullopt;
    return holding->point;
}

MountTable::Inside MountTable::mountInside(int folderFd, const QByteArray& name) const
{
    const std::optional<QByteArray> folder = placeOfFolder(folderFd);
    if (!readable_ || !folder || name.isEmpty() || name.contains('/'))
        return {};
    const QByteArray entry = pathJoined(*folder, name);

    // The entry's place in its own file system: its mount's root, and the
    // path from that mount's point down to it. Without it, a bind mount of
    // that file system elsewhere would hide what is mounted below the entry.
    const std::optional<quint64> id = mountIdOfFolder(folderFd);
    const Mount* holding = id ? byId(*id) : nullptr;
    const std::optional<QByteArray> rest = holding ? pathBelow(entry, holding->point) : std::nullopt;
    if (!rest)
        return {};
    const QByteArray inFileSystem = pathJoined(holding->root, *rest);

    std::optional<QByteArray> found;
    const auto consider = [&found](const QByteArray& relative) {
        if (!found || relative.size() < found->size())
            found = relative;
    };
    for (const Mount& mount : mounts_) {
        // Mounted at or below the entry, as this namespace names them.
        if (const std::optional<QByteArray> under = pathBelow(mount.point, entry))
            consider(*under);
        // Mounted at or below the entry's place in its file system, on the
        // same file system, whatever mount of it the entry was reached through.
        const Mount* parent = byId(mount.parent);
        if (!parent || parent == &mount || parent->device != holding->device)
            continue;
        const std::optional<QByteArray> inParent = pathBelow(mount.point, parent->point);
        if (!inParent)
            continue;
        if (const std::optional<QByteArray> below = pathBelow(pathJoined(parent->root, *inParent), inFileSystem))
            consider(*below);
    }
    return {true, found};
}
