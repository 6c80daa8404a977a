#pragma once

#include "model/Candidate.h"

#include <QList>
#include <QString>

// The virtual machines of the desktop hypervisors, found in the folders where
// each keeps them in the home.
namespace VirtualMachines {
QList<Candidate> scan(bool fullDiskAccess, const QString& home);
Candidate makeCandidate(const QString& path, const QString& app);
}
