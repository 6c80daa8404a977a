#pragma once

#include "model/CleanItem.h"
#include "model/Disposal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class SafetyGuard;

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
// The guarded removal of one path, as the Ollama removal is handed it with
// the run's guard; an error text on failure. Every removal passes the guard:
// there is no other way in.
std::optional<QString> removeGuarded(const QString& path, const SafetyGuard& guard, Disposal disposal);

}
