// The memory figures the benchmark programs print, as the kernel reports them
// for this process.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace ProcessMemory {

// A figure of /proc/self/status in MB ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline double statusMB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

}
