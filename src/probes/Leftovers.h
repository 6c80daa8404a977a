#pragma once

#include "model/Candidate.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace Leftovers {

QList<Candidate> scan(bool fullDiskAccess, const QString& library,
                      const std::optional<QSet<QString>>& installed = std::nullopt);
QSet<QString> installedBundleIDs();
std::optional<QString> bundleID(const QString& entryName);
QString vendorPrefix(const QString& bundleID);
QStringList installedVendorPrefixes(const QSet<QString>& installed);
std::optional<QString> containerIdentifier(const QString& containerFolder);
bool isOrphan(const QString& bundleID, const QSet<QString>& installed, const QStringList& vendorPrefixes);
Candidate makeCandidate(const QString& bundleID, const QStringList& urls);

}
