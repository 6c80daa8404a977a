#pragma once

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

std::optional<QString> bundleIdentifier(const QString& bundlePath);
std::optional<Found> forBundleIdentifier(const QString& identifier);
// Every copy registered for the identifier, in search order.
QList<Found> allForBundleIdentifier(const QString& identifier);
// Every identifier found; an empty set when nothing could be read at all.
QSet<QString> installedIdentifiers();
QSet<QString> runningIdentifiers();

// Tests point the lookups at fixture folders.
void setFoldersForTesting(const QStringList& applicationFolders, const QStringList& desktopEntryFolders);

}
