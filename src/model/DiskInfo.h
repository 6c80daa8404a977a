#pragma once

#include <QString>

struct DiskInfo {
    QString name;
    qint64 total = 0;
    qint64 available = 0;

    bool operator==(const DiskInfo&) const = default;

    qint64 used() const;
    // Figures of the volume that holds the home folder (FS::home).
    static DiskInfo current();
};
