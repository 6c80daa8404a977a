#pragma once

#include "model/Candidate.h"

#include <QList>
#include <QString>

namespace Attachments {
QString defaultHome();
QList<Candidate> scan(bool fullDiskAccess, const QString& home);
}
