#pragma once

#include "model/Candidate.h"
#include "model/ProbeFindings.h"
#include "platform/Installers.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace SystemData {

QString defaultTmutil();
QStringList defaultAppFolders();
QString defaultLibrary();

// The local snapshots as the Time Machine utility lists them: one item, or a
// warning when the utility did not answer in full.
ProbeFindings snapshots(const QString& tmutil);
QStringList snapshotNames(const QString& output);
std::optional<QDateTime> snapshotDate(const QString& name);
QList<Candidate> installersAndUpdates(const QStringList& appFolders, const QString& library);
// The installer test lives with the platform's knowledge of applications,
// where the removal guard reaches it too.
using Installers::isMacOSInstaller;

}
