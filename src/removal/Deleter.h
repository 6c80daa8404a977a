#pragma once

#include "SafetyGuard.h"
#include "model/CleanItem.h"
#include "model/Disposal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Removes confirmed items; every file removal passes the safety guard, and
// acts on exactly the entry the guard judged.
namespace Deleter {

struct Outcome {
    QStringList deletedIDs; // items removed without any failure
    QStringList errors;     // one text per failure
};

using Progress = std::function<void(const QString& message)>;

// The Trash item empties the Trash for good whatever `disposal` says.
Outcome deleteItems(const QList<CleanItem>& items, Disposal disposal, const QStringList& projectRoots,
                    const Progress& progress = {});
// The guarded removal of one path; an error text on failure.
std::optional<QString> removeGuarded(const QString& path, const QStringList& projectRoots, Disposal disposal);
// Moves one entry to the Trash, or deletes it for good (never following a
// link, never going beyond a mount), without asking the guard; the error's
// description on failure.
std::optional<QString> removeItem(const QString& path, Disposal disposal);
// The second way to the Trash, for an installer that cannot be deleted: this
// platform has one way there, so it is the same move. True only when the entry went.
bool recycleViaWorkspace(const QString& path);
// Adds the owner's rights (folders rwx, files rw) and clears the immutable
// flag; links, and mount points with what lies beyond them, are left alone.
void makeWritable(const QString& path);

// The safety guard.
using SafetyGuard::isAllowed;
using SafetyGuard::protectedPaths;
using SafetyGuard::removableHomeFolders;

}
