#pragma once

#include "model/Candidate.h"

#include <QList>
#include <QString>

namespace Android {
QString defaultSDK();
QString defaultAVDFolder();
QList<Candidate> scan(const QString& sdk, const QString& avdFolder);
bool versionPrecedes(const QString& a, const QString& b);
}
