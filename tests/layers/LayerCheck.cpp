#include "LayerCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

// The floors of src/, from the ground up, and what each stands on. A file may
// include its own folder and every folder below its floor: those it stands
// on, and theirs in turn. Folders that stand side by side include nothing of
// each other.
struct Floor {
    QString folder;
    QStringList standsOn;
};

const QList<Floor>& floors()
{
    static const QList<Floor> table = {
        {QStringLiteral("walk"), {}},
        {QStringLiteral("model"), {QStringLiteral("walk")}},
        {QStringLiteral("platform"), {QStringLiteral("model")}},
        // The map measures and lays out on its own: it knows neither the
        // probes nor the scan.
        {QStringLiteral("diskmap"), {QStringLiteral("model")}},
        {QStringLiteral("tools"), {QStringLiteral("platform")}},
        {QStringLiteral("probes"), {QStringLiteral("tools")}},
        {QStringLiteral("removal"), {QStringLiteral("tools")}},
        // The scan finds and never removes; it asks the removal's guard only
        // what may go, so that it offers nothing the removal would refuse.
        {QStringLiteral("scan"), {QStringLiteral("probes"), QStringLiteral("removal")}},
        {QStringLiteral("app"), {QStringLiteral("scan"), QStringLiteral("removal"), QStringLiteral("diskmap")}},
        // The platform's services that need the GUI libraries: nothing of the
        // core stands on them.
        {QStringLiteral("platform/gui"), {QStringLiteral("platform")}},
        // What every window shares knows the model's values, but no scanner,
        // no application model and no window.
        {QStringLiteral("ui/kit"), {QStringLiteral("model")}},
        {QStringLiteral("ui/help"), {QStringLiteral("ui/kit"), QStringLiteral("app")}},
        {QStringLiteral("ui/results"), {QStringLiteral("ui/kit"), QStringLiteral("app"), QStringLiteral("platform/gui")}},
        // The map's window part shows the map's model; the window hands it over.
        {QStringLiteral("ui/diskmap"), {QStringLiteral("ui/kit"), QStringLiteral("diskmap"), QStringLiteral("platform/gui")}},
        {QStringLiteral("ui/sheets"), {QStringLiteral("ui/help")}},
        // Rows and tiles ask for a preview by a signal; the window that owns
        // the preview answers, so no view below it knows the preview.
        {QStringLiteral("ui/preview"), {QStringLiteral("ui/kit")}},
        {QStringLiteral("ui/main"),
         {QStringLiteral("ui/results"), QStringLiteral("ui/diskmap"), QStringLiteral("ui/sheets"), QStringLiteral("ui/preview")}},
        {QStringLiteral("ui/shell"), {QStringLiteral("ui/main")}},
        // src/main.cpp
        {QString(), {QStringLiteral("ui/shell")}},
    };
    return table;
}

// Every folder below each floor. The table lists each floor after those it
// stands on, so that no two floors can stand on each other.
QHash<QString, QSet<QString>> reachable(QStringList& faults)
{
    QHash<QString, QSet<QString>> below;
    for (const Floor& floor : floors()) {
        QSet<QString> set;
        for (const QString& under : floor.standsOn) {
            if (!below.contains(under))
                faults.append(QStringLiteral("the floor %1/ stands on %2/, which the table lists later").arg(floor.folder, under));
            set.insert(under);
            set.unite(below.value(under));
        }
        below.insert(floor.folder, set);
    }
    return below;
}

QString folderOf(const QString& relativePath)
{
    const qsizetype slash = relativePath.lastIndexOf(u'/');
    return slash < 0 ? QString() : relativePath.left(slash);
}

// A file and its header are one unit: X.cpp including X.h is no loop.
QString unitOf(const QString& relativePath)
{
    const qsizetype dot = relativePath.lastIndexOf(u'.');
    return dot > relativePath.lastIndexOf(u'/') ? relativePath.left(dot) : relativePath;
}

struct Include {
    QString from; // the including file
    QString to;   // the included file, relative to the tree
};

// Units that include each other in a loop, each loop sorted (Tarjan's
// strongly connected components).
QList<QStringList> loops(const QHash<QString, QSet<QString>>& edges)
{
    QHash<QString, int> index;
    QHash<QString, int> low;
    QSet<QString> onStack;
    QStringList stack;
    QList<QStringList> found;
    int next = 0;
    std::function<void(const QString&)> visit = [&](const QString& unit) {
        index[unit] = low[unit] = next++;
        stack.append(unit);
        onStack.insert(unit);
        for (const QString& to : edges.value(unit)) {
            if (!index.contains(to)) {
                visit(to);
                low[unit] = std::min(low[unit], low[to]);
            } else if (onStack.contains(to)) {
                low[unit] = std::min(low[unit], index[to]);
            }
        }
        if (low[unit] != index[unit])
            return;
        QStringList component;
        QString member;
        do {
            member = stack.takeLast();
            onStack.remove(member);
            component.append(member);
        } while (member != unit);
        if (component.size() > 1) {
            component.sort();
            found.append(component);
        }
    };
    QStringList units = edges.keys();
    units.sort();
    for (const QString& unit : units)
        if (!index.contains(unit))
            visit(unit);
    return found;
}

}

namespace LayerCheck {

Report check(const QString& rootPath)
{
    Report report;
    const QDir root(QFileInfo(rootPath).absoluteFilePath());
    const QHash<QString, QSet<QString>> below = reachable(report.faults);
    static const QRegularExpression includeLine(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));

    const auto inTree = [&](const QString& absolute) -> QString {
        const QString relative = root.relativeFilePath(QDir::cleanPath(absolute));
        if (relative.startsWith(QLatin1String("../")) || !QFileInfo(absolute).isFile())
            return {};
        return relative;
    };

    QStringList files;
    QDirIterator it(root.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(root.relativeFilePath(it.next()));
    files.sort();

    QSet<QString> folderless;
    QHash<QString, QSet<QString>> edges;
    for (const QString& file : files) {
        ++report.files;
        const QString folder = folderOf(file);
        if (!below.contains(folder) && !folderless.contains(folder)) {
            folderless.insert(folder);
            report.faults.append(QStringLiteral("%1/ has no floor among the layers").arg(folder));
        }
        QFile source(root.filePath(file));
        if (!source.open(QIODevice::ReadOnly)) {
            report.faults.append(QStringLiteral("%1 cannot be read").arg(file));
            continue;
        }
        const QStringList lines = QString::fromUtf8(source.readAll()).split(u'\n');
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = includeLine.match(line);
            if (!match.hasMatch())
                continue;
            const QString written = match.captured(2);
            // As the compiler looks: beside the file first (quotes only), then
            // from the top of the tree.
            QString target;
            if (match.captured(1) == QLatin1String("\""))
                target = inTree(root.filePath(folder.isEmpty() ? written : folder + u'/' + written));
            if (target.isEmpty())
                target = inTree(root.filePath(written));
            QString targetFolder;
            if (!target.isEmpty()) {
                targetFolder = folderOf(target);
                edges[unitOf(file)].insert(unitOf(target));
                edges[unitOf(target)];
            } else if (match.captured(1) == QLatin1String("\"") && below.contains(folderOf(written))
                       && !folderOf(written).isEmpty()) {
                // Made by the build (app/BuildConfig.h): it belongs to its folder.
                targetFolder = folderOf(written);
            } else {
                continue; // a system or library header
            }
            ++report.includes;
            if (targetFolder == folder || below.value(folder).contains(targetFolder))
                continue;
            if (!below.contains(folder))
                continue; // said once for the folder
            report.faults.append(QStringLiteral("%1 includes %2: %3/ may not reach %4/")
                                     .arg(file, written, folder.isEmpty() ? QStringLiteral(".") : folder,
                                          targetFolder.isEmpty() ? QStringLiteral(".") : targetFolder));
        }
    }
    for (const QStringList& loop : loops(edges))
        report.faults.append(QStringLiteral("these include each other in a loop: %1").arg(loop.join(QStringLiteral(", "))));
    return report;
}

}
