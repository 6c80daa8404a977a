#pragma once

#include "walk/FileStatus.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>

// File-system helpers shared by every probe, the deleter and the disk map.
// Locations are absolute path texts; a name's bytes that are not UTF-8 are
// carried in them as NativePath escapes, and every call here reaches the
// system through NativePath::encode. Nothing here reports an error: an
// unreadable folder lists as empty, an unreadable date is absent, an
// unwalkable path measures 0.
namespace FS {

struct Measurement {
    qint64 bytes = 0;
    QDateTime newest; // UTC; the Unix epoch when nothing was counted
    bool otherDeviceBelow = false; // a btrfs subvolume or snapshot lies below, uncounted
    bool unreadableBelow = false;  // a folder below could not be read
};

QString home();          // standardized, no trailing slash
QString canonicalHome(); // symbolic links resolved
QString homeURL(const QString& relative);

std::optional<QString> userTempDirectory();
std::optional<QString> userCacheDirectory();
QString privateTmp();
QStringList tempRoots();
std::optional<QString> confstrURL(int name);

// Path helpers.
QString decodedPath(std::string_view nativePath); // a path as the walking engine gives it, bytes kept
QString standardized(const QString& path);
QString appending(const QString& base, const QString& relative);
QString lastComponent(const QString& path);
QString parent(const QString& path);
QString pathExtension(const QString& path);

// Existence and kind follow links. Like every status read here they never
// wait on a network or FUSE file system whose server stopped answering when
// the path ends at its mount point (walk/FileStatus.h).
bool exists(const QString& path);
bool isDirectory(const QString& path);
// The status of a path, a link followed unless `followLink` is false; absent
// when it cannot be read.
std::optional<FileStatus> status(const QString& path, bool followLink = true);
QStringList contents(const QString& folder, bool includeHidden);
// The same without the entries where something is mounted (another file
// system, a bind mount): a probe that offers what a folder holds never offers
// another file system's data, nor walks into it when measuring what it offers.
QStringList ownContents(const QString& folder, bool includeHidden);
// The visible entries of a folder that are folders (links followed), in listing order.
QStringList subfolders(const QString& folder);
// A regular file (links followed) that this process may execute.
bool isExecutableFile(const QString& path);
// A folder setting made a standardized absolute path: a leading "~" stands for
// the home folder and "~name" for that user's, a relative value is taken from
// the working folder. Absent when "~name" names no known user.
std::optional<QString> expandedFolder(const QString& value);
std::optional<QDateTime> modificationDate(const QString& path);
// A path for showing: "~" for the home folder, every character that would
// not show as itself escaped (NativePath::displayText).
QString displayPath(const QString& path);
// The same "~" form, not escaped yet: for a text that is escaped once as a
// whole later (an item's name and detail, see Scanner::makeItem).
QString tildePath(const QString& path);
// The last component for showing (an item named after a file), escaped as displayPath escapes it.
QString displayName(const QString& path);
QString canonicalPath(const QString& path);
Measurement measure(const QStringList& paths);
qint64 totalSize(const QStringList& paths);
qint64 size(const QString& path);
QStringList existingSubdirectories(const QString& base, const QStringList& relatives);

// The dates of an entry itself (a link is not followed), from one status read.
struct EntryTimes {
    bool isDirectory = false;
    std::optional<QDateTime> modified; // UTC
    // When the entry came into being (UTC): absent where the file system records no birth time.
    std::optional<QDateTime> born;
};
// Absent when the entry's status cannot be read.
std::optional<EntryTimes> entryTimes(const QString& path);

// Tests point the process-wide values at fixture folders before first use.
namespace Testing {
void setHome(const QString& path);
void setTempRoots(std::optional<QString> userTemp, std::optional<QString> userCache, std::optional<QString> privateTmp);
// Entries read as on a file system that records no birth time, for tests
// that date an entry by the modification time they set on it.
void setBirthTimesIgnored(bool ignored);
}

}
