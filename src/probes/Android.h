#pragma once

#include "model/Candidate.h"

#include <QList>
#include <QString>

// The Android SDK's older tool versions, its NDKs and its emulator system
// images, each image marked by whether an emulator's configuration uses it.
namespace Android {
QString defaultSDK();
QString defaultAVDFolder();
QList<Candidate> scan(const QString& sdk, const QString& avdFolder);
bool versionPrecedes(const QString& a, const QString& b);
}
