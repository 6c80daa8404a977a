#pragma once

#include "model/Candidate.h"
#include "model/DockerTarget.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Docker {

struct ScanOutcome {
    QList<Candidate> items;
    QStringList warnings;
};

std::optional<QString> executable();
ScanOutcome scan();
std::optional<qint64> parseSize(const QString& text);
QStringList virtualDisks();
// Absent on success, else the error text for the cleanup summary.
std::optional<QString> remove(DockerTarget target, const std::optional<QString>& docker);

}
