#pragma once

#include "model/Candidate.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace SystemData {

QString defaultTmutil();
QStringList defaultAppFolders();
QString defaultLibrary();

QList<Candidate> snapshots(const QString& tmutil);
QStringList snapshotNames(const QString& output);
std::optional<QDateTime> snapshotDate(const QString& name);
QList<Candidate> installersAndUpdates(const QStringList& appFolders, const QString& library);
bool isMacOSInstaller(const QString& path);

}
