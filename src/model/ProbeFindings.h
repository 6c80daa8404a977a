#pragma once

#include "model/Candidate.h"

#include <QList>
#include <QStringList>

// What a probe that asks a tool found: its candidates, and the warnings that
// say where the tool did not answer in full (it did not answer in time, or
// its answer was too long to keep whole), so that what is missing from the
// results is not missing silently.
struct ProbeFindings {
    QList<Candidate> items;
    QStringList warnings;
};
