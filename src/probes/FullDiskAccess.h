#pragma once

#include <QString>

namespace FullDiskAccess {
bool isGranted();
void openSettings();
// Tests point the open test at a file of their own; an empty path restores the default.
void setProbePathForTesting(const QString& path);
}
