#pragma once

#include "model/CleanItem.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Removes confirmed items; every file removal passes the safety guard.
namespace Deleter {

struct Outcome {
    QStringList deletedIDs; // items removed without any failure
    QStringList errors;     // one text per failure
};

using Progress = std::function<void(const QString& message)>;

Outcome deleteItems(const QList<CleanItem>& items, bool moveToTrash, const QStringList& projectRoots,
                    const Progress& progress = {});
// The guarded removal of one path; an error text on failure.
std::optional<QString> removeGuarded(const QString& path, const QStringList& projectRoots, bool toTrash);
// Moves one entry to the Trash, or deletes it for good (never following a link,
// never leaving the holding folder's device); the error's description on failure.
std::optional<QString> removeItem(const QString& path, bool toTrash);
// The second way to the Trash ("gio trash"); true only when the entry is gone.
bool recycleViaWorkspace(const QString& path);
// Adds the owner's rights (folders rwx, files rw) and clears the immutable flag; links are left alone.
void makeWritable(const QString& path);

// The safety guard.
bool isAllowed(const QString& path, bool contentsOnly, const QStringList& projectRoots);
QStringList protectedPaths();
QStringList removableHomeFolders();

}
