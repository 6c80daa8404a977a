#pragma once

#include "model/Candidate.h"

#include <QList>
#include <QString>

namespace VirtualMachines {
QList<Candidate> scan(bool fullDiskAccess, const QString& home);
Candidate makeCandidate(const QString& path, const QString& app);
}
