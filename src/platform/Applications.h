#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// Installed and running applications by bundle identifier: "*.app" bundles
// (Info.plist "CFBundleIdentifier") in the application folders, and
// freedesktop desktop entries named "<identifier>.desktop".
namespace Applications {

struct Found {
    QString path;        // the bundle or the desktop entry
    QString displayName; // the bundle's file name ("Foo.app") or the entry's Name
};

QStringList applicationFolders();
QStringList desktopEntryFolders();

// The identifier in a bundle's Info.plist: "Contents/Info.plist", or the one at the
// bundle's root for a bundle without "Contents" (the wrapped iPhone and iPad apps).
std::optional<QString> bundleIdentifier(const QString& bundlePath);

// One reading of the application folders and desktop entries. Searching them
// means reading every Info.plist, so a scan reads them once and its probes share
// the result; it is never kept beyond that, since applications come and go.
class Index {
public:
    // Reads the folders now.
    Index();

    // Every copy registered for the identifier, in search order.
    QList<Found> all(const QString& identifier) const;
    std::optional<Found> first(const QString& identifier) const;
    // Every identifier found; an empty set when nothing could be read at all.
    QSet<QString> identifiers() const;

private:
    QHash<QString, QStringList> bundles_;        // identifier -> bundles, in search order
    QHash<QString, QStringList> desktopEntries_; // identifier -> entries, in folder order
};

QSet<QString> runningIdentifiers();

// Tests point the lookups at fixture folders.
void setFoldersForTesting(const QStringList& applicationFolders, const QStringList& desktopEntryFolders);

}
