// Developer tool: runs pieces of the scan engine from the command line and
// prints machine-readable results for benchmarks and comparisons.
#include "app/StoredSettings.h"
#include "model/FS.h"
#include "walk/DescriptorBudget.h"
#include "walk/StopRequest.h"
#include "walk/TreeWalk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

// Entry points of the subcommands; each takes the arguments after the command name and returns the
// exit status.
int benchScan(const QStringList& args);
int benchDelete(const QStringList& args);
int benchMap(const QStringList& args);
int benchSquarify(const QStringList& args);
int benchPlist(const QStringList& args);

namespace {

// Lists every subcommand on standard error; returns 2, the status for an unreadable command line.
int usage()
{
    std::fprintf(stderr, "usage: pulvo-bench measure PATH...\n"
                         "       pulvo-bench scan [--project-root DIR]... [--no-whole-home] [--large-mb N] "
                         "[--downloads-days N] [--temp-days N]\n"
                         "       pulvo-bench delete --items FILE [--trash] [--project-root DIR]...\n"
                         "       pulvo-bench map DIR\n"
                         "       pulvo-bench squarify [--cases N] [--seed S]\n"
                         "       pulvo-bench plist FILE...\n");
    return 2;
}

// One compact JSON object per line, flushed at once so a program reading the pipe sees each result
// as soon as it is printed.
void printJson(const QJsonObject& object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int measure(const QStringList& paths)
{
    // measure needs at least one path.
    if (paths.isEmpty())
        return usage();
    QElapsedTimer timer;
    timer.start();
    const FS::Measurement m = FS::measure(paths);
    // Only the FS::measure call is timed; nanoseconds ÷ 1e9 give seconds.
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // Bytes as a double for JSON; "newest" is the newest time as seconds since the epoch.
    printJson({{"bytes", double(m.bytes)}, {"newest", double(m.newest.toSecsSinceEpoch())}, {"seconds", seconds}});
    return 0;
}

}

int main(int argc, char** argv)
{
    // As the application does: a removal or a walk may hold many folders open.
    DescriptorBudget::raiseToHardLimit();
    QCoreApplication app(argc, argv);
    StoredSettings().installLanguageReader();
    // mid(1) drops the program's own path, leaving the command first.
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    // takeFirst removes the command, so each subcommand sees only its own arguments.
    const QString command = args.takeFirst();
    int status = 2;
    if (command == QLatin1String("measure"))
        status = measure(args);
    else if (command == QLatin1String("scan"))
        status = benchScan(args);
    else if (command == QLatin1String("delete"))
        status = benchDelete(args);
    else if (command == QLatin1String("map"))
        status = benchMap(args);
    else if (command == QLatin1String("squarify"))
        status = benchSquarify(args);
    else if (command == QLatin1String("plist"))
        status = benchPlist(args);
    else
        return usage();
    // Reached after every known command; an unknown command returns from the else branch without
    // raising the stop request or shutting down the walk pool.
    StopRequest::raise();
    TreeWalk::shutdownPool();
    return status;
}
