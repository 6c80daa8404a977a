#pragma once

#include <QStringList>

struct ScanOptions {
    QStringList projectRoots;          // folder paths
    qint64 largeFileThreshold = 1000LL * 1000000;
    int oldDownloadsDays = 90;
    int tempMinAgeDays = 3;
    bool wholeHome = true;
    bool fullDiskAccess = true;        // granted when the scan started
};
