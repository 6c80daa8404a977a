// Times the scan's two large walks over one home folder:
//
//   walk-bench HOME [--runs N] [--threshold BYTES]
//
// The project walk runs over the roots that the whole-home setting resolves to,
// the large-file walk over the home's visible top-level entries. Both run on the
// shared walking engine. Prints one JSON object: every run's seconds, the
// median and the number of findings, and the engine's thread count.
#include "model/FS.h"
#include "walk/TreeWalk.h"
#include "scan/Scanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: walk-bench HOME [--runs N] [--threshold BYTES]\n");
    return 2;
}

QJsonObject timed(int runs, const std::function<qsizetype()>& body)
{
    std::vector<double> seconds;
    qsizetype findings = 0;
    QJsonArray all;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        findings = body();
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        all.append(seconds.back());
    }
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    return {{"seconds", all}, {"median", median}, {"findings", double(findings)}};
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString home = QFileInfo(args.takeFirst()).absoluteFilePath();
    int runs = 5;
    qint64 threshold = 1000LL * 1000000;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (args.isEmpty())
            return usage();
        bool ok = false;
        if (option == QLatin1String("--runs"))
            runs = args.takeFirst().toInt(&ok);
        else if (option == QLatin1String("--threshold"))
            threshold = args.takeFirst().toLongLong(&ok);
        if (!ok || runs < 1 || threshold < 1)
            return usage();
    }
    if (!QFileInfo(home).isDir())
        return usage();

    FS::Testing::setHome(home);
    const UserFolders folders = UserFolders::read();
    const QStringList roots = Scanner::resolveProjectRoots({}, true, folders);

    Scanner scanner;
    const QJsonObject projects = timed(runs, [&] { return scanner.scanProjects(roots, folders).size(); });
    const QJsonObject largeFiles = timed(runs, [&] { return scanner.scanLargeFiles(threshold, folders).size(); });

    const QJsonObject result{{"home", home},
                             {"runs", runs},
                             {"threads", TreeWalk::poolSize()},
                             {"projectRoots", double(roots.size())},
                             {"threshold", double(threshold)},
                             {"scanProjects", projects},
                             {"scanLargeFiles", largeFiles}};
    const QByteArray line = QJsonDocument(result).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}
