#pragma once

#include "model/Candidate.h"
#include "model/ProbeFindings.h"
#include "tools/Shell.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// Developer-tool data: simulators and runtimes, DerivedData, archives,
// Homebrew's cleanup preview, Node.js and Rust toolchains.
namespace DevTools {

// Simulators and runtimes.
QString xcrunURL();
QString simulatorDevicesDir();
// Also a warning when a listing of the simulator tool is not read in full.
ProbeFindings simulatorItems(const QString& xcrun, const QString& devicesDir);
std::optional<QVariantMap> runJSON(const Shell::Result& result);
QString runtimeDisplayName(const QString& identifier);
std::optional<QDateTime> parseJSONDate(const QVariant& value);

// Xcode products, Homebrew and toolchains.
QList<Candidate> derivedDataItems();
QList<Candidate> archiveItems();
std::optional<QString> brewURL();
// Also a warning when Homebrew's preview is not read in full.
ProbeFindings homebrewItems(const std::optional<QString>& brew);
QList<Candidate> toolchainVersionItems();

}
