/*
 * Declares the leftover scan and the steps it is built from, each exposed on its own. scan is the
 * entry point. When `installed` is left as nullopt, the installed identifiers come from the index
 * plus the running applications, and an empty set means no results.
 */
#pragma once

#include "model/Candidate.h"
#include "platform/Applications.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace Leftovers {

// `applications` is the scan's one reading of the installed applications.
QList<Candidate> scan(bool fullDiskAccess, const QString& library, const Applications::Index& applications,
                      const std::optional<QSet<QString>>& installed = std::nullopt);
QSet<QString> installedBundleIDs(const Applications::Index& applications);
std::optional<QString> bundleID(const QString& entryName);
QString vendorPrefix(const QString& bundleID);
QStringList installedVendorPrefixes(const QSet<QString>& installed);
std::optional<QString> containerIdentifier(const QString& containerFolder);
bool isOrphan(const QString& bundleID, const QSet<QString>& installed, const QStringList& vendorPrefixes,
              const Applications::Index& applications);
Candidate makeCandidate(const QString& bundleID, const QStringList& urls);

}
