// pulvo-bench scan: one full scan of the home folder given by HOME, one JSON
// object per item per line, then a summary line; progress on standard error.
#include "model/L10n.h"
#include "probes/FullDiskAccess.h"
#include "scan/Scanner.h"
#include "BenchOutput.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <mutex>

using BenchOutput::printLine;

namespace {

// Gives each of the four Safety cases the lowercase name written in an item's "safety" field; any
// other value falls through the switch and yields an empty string.
QString safetyName(Safety safety)
{
    switch (safety) {
    case Safety::regenerable: return QStringLiteral("regenerable");
    case Safety::discarded: return QStringLiteral("discarded");
    case Safety::temporary: return QStringLiteral("temporary");
    case Safety::review: return QStringLiteral("review");
    }
    return {};
}


int scanUsage()
{
    // Prints the scan options only, to standard error, for an unknown option, a missing value or a
    // value that does not parse.
    std::fprintf(stderr, "usage: pulvo-bench scan [--project-root DIR]... [--no-whole-home] [--large-mb N] "
                         "[--downloads-days N] [--temp-days N]\n");
    // Exit status 2 marks a command line that could not be read, as the program's own usage does.
    return 2;
}

}

int benchScan(const QStringList& args)
{
    ScanOptions options;
    // Default threshold in decimal units: 1000 × 1,000,000 = 1,000,000,000 bytes; "--large-mb 50"
    // replaces it with 50,000,000.
    options.largeFileThreshold = 1000LL * 1000000;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // An option that needs a value but comes last fails this test and lands in the else
        // branch, so a bare "--large-mb" prints usage.
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        // Each option that takes a value consumes the next argument by advancing i, so the loop
        // resumes after that value.
        if (arg == QLatin1String("--project-root") && hasValue)
            options.projectRoots.append(args[++i]);
        else if (arg == QLatin1String("--no-whole-home"))
            options.wholeHome = false;
        else if (arg == QLatin1String("--large-mb") && hasValue)
            options.largeFileThreshold = args[++i].toLongLong(&ok) * 1000000;
        else if (arg == QLatin1String("--downloads-days") && hasValue)
            options.oldDownloadsDays = args[++i].toInt(&ok);
        else if (arg == QLatin1String("--temp-days") && hasValue)
            options.tempMinAgeDays = args[++i].toInt(&ok);
        else
            return scanUsage();
        // toLongLong and toInt clear ok for text that is not a number, e.g. "--temp-days ten".
        if (!ok)
            return scanUsage();
    }
    // Read once, before the scan, so the scanner knows whether full disk access is granted.
    options.fullDiskAccess = FullDiskAccess::isGranted();

    // The mutex serialises the progress callback's writes so concurrent messages stay whole lines
    // on standard error; the progress fraction is ignored.
    std::mutex errMutex;
    Scanner scanner([&errMutex](const QString& message, std::optional<double>) {
        std::lock_guard lock(errMutex);
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    });
    // The timer covers only the scan itself, not the JSON output; nanoseconds ÷ 1e9 give seconds.
    QElapsedTimer timer;
    timer.start();
    const ScanResult result = scanner.scan(options);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;

    for (const CleanItem& item : result.items) {
        QJsonArray urls;
        for (const QString& url : item.urls)
            urls.append(url);
        // Sizes and dates go out as doubles, the only number type JSON has; an item without a date
        // gets null.
        QJsonObject line{
            {"id", item.id},
            {"name", item.name},
            {"detail", item.detail},
            {"category", CategoryInfo::caseName(item.category)},
            {"safety", safetyName(item.safety)},
            {"size", double(item.size)},
            {"sizeKnown", item.sizeKnown},
            {"contentsOnly", item.contentsOnly},
            {"removal", item.removalPreview()},
            {"urls", urls},
            {"date", item.date ? QJsonValue(double(item.date->toSecsSinceEpoch())) : QJsonValue(QJsonValue::Null)},
        };
        // The Trash item's entries, for `delete` to remove those and no others.
        if (const auto* trash = std::get_if<RemovalKind::EmptyTrash>(&item.removal))
            line.insert("trash", BenchOutput::trashContentsJson(trash->seen));
        printLine(line);
    }
    // The summary comes after every item line, so a reader knows the list is complete when it sees
    // it.
    printLine({{"summary",
                QJsonObject{{"items", int(result.items.size())},
                            {"warnings", QJsonArray::fromStringList(result.warnings)},
                            {"needsFullDiskAccess", result.needsFullDiskAccess},
                            {"seconds", seconds}}}});
    // Flushes standard output so piped output is complete before the status returns.
    std::fflush(stdout);
    return 0;
}
