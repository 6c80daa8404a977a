#pragma once

#include "model/Candidate.h"

#include <QList>
#include <QString>

// The attachments Mail and Messages keep in the home's Library, each folder
// offered to be emptied: Mail's copies come back when opened again, those of
// Messages are for the user to review.
namespace Attachments {
QString defaultHome();
QList<Candidate> scan(bool fullDiskAccess, const QString& home);
}
