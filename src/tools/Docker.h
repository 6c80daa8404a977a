#pragma once

#include "model/Candidate.h"
#include "model/DockerTarget.h"
#include "model/ProbeFindings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Docker {

// One row of docker's disk-usage table.
struct Usage {
    DockerTarget target = DockerTarget::containers;
    qint64 reclaimable = 0;
    qint64 total = 0;
    int count = 0;
    int active = 0;

    bool operator==(const Usage&) const = default;
};

// The rows, or no rows and the failure text.
struct UsageOutcome {
    std::optional<QList<Usage>> rows;
    std::optional<QString> failure;
};

std::optional<QString> executable();
ProbeFindings scan();
UsageOutcome usage(const QString& docker);
// The rows of the usage command's output; malformed lines are skipped.
QList<Usage> parseUsage(const QString& output);
std::optional<qint64> parseSize(const QString& text);
// A size a tool printed, as parseSize reads it, when a volume could hold it:
// a negative figure or one beyond any disk is not believed, and reads as
// nothing, like a figure that cannot be read.
std::optional<qint64> parseReportedSize(const QString& text);
QStringList virtualDisks();
// Absent on success, else the error text for the cleanup summary.
std::optional<QString> remove(DockerTarget target, const std::optional<QString>& docker);

}
