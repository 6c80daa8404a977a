// pulvo-bench plist FILE...
//     Reads each file as the scan reads a property list (through the small-file
//     reader, XML or binary), one JSON object per file: {"file", "bytes",
//     "outcome": "read" or "unreadable", "seconds", "rssBeforeMB", "peakMB"}.
//     peakMB is the process's highest resident memory while that file was
//     read: the kernel's mark is reset before each file (where it lets us).
//     bench/make-hostile-plists.sh makes lists worth timing.
#include "platform/Plist.h"
#include "BenchOutput.h"
#include "ProcessMemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <cstdio>

using BenchOutput::printLine;

namespace {

// Starts the kernel's high-water mark of resident memory afresh.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

}

int benchPlist(const QStringList& args)
{
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: pulvo-bench plist FILE...\n");
        return 2;
    }
    for (const QString& file : args) {
        resetPeakMemory();
        const double before = ProcessMemory::statusMB("VmRSS");
        QElapsedTimer timer;
        timer.start();
        const bool read = Plist::read(file).has_value();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        printLine(QJsonObject{{"file", file},
                              {"bytes", double(QFileInfo(file).size())},
                              {"outcome", read ? "read" : "unreadable"},
                              {"seconds", seconds},
                              {"rssBeforeMB", before},
                              {"peakMB", ProcessMemory::statusMB("VmHWM")}});
    }
    return 0;
}
