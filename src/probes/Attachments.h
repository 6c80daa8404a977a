#pragma once

#include "model/Candidate.h"

#include <QList>
#include <QString>

// The mail and message attachments kept in the home's Library, offered for
// review.
namespace Attachments {
QString defaultHome();
QList<Candidate> scan(bool fullDiskAccess, const QString& home);
}
