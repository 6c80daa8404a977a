// pulvo-bench map DIR
//     The disk map's entries of DIR, measured as the map measures them: one
//     JSON object per entry, largest first ({"path", "size", "isDir"}), then
//     {"summary": {"entries", "bytes", "seconds"}} (seconds: until every entry
//     was measured and put in order; the printing is not counted).
//
// pulvo-bench squarify [--cases N] [--seed S]
//     N random treemap layouts (1 to 121 values in a random rectangle), one
//     JSON object per line: {"values", "rect": [x, y, w, h], "rects": [[x, y, w, h], ...],
//     "rows": [number of values in each row, in order]}.
//     Numbers are printed so that they read back to the same double.
#include "diskmap/DiskMapModel.h"
#include "diskmap/Squarify.h"
#include "model/FS.h"
#include "BenchOutput.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

using BenchOutput::printLine;

namespace {


// A text as a JSON string literal, added to `out`. Printable ASCII other than
// a quote and a backslash is written as it stands, as QJsonDocument writes it:
// most paths are made of nothing else, and a folder may hold a million of them.
void appendJsonString(QByteArray& out, const QString& text)
{
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'"' && c != u'\\';
    });
    if (!plain) {
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        out.append(array.constData() + 1, array.size() - 2);
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + text.size() + 2);
    char* to = out.data() + at;
    *to++ = '"';
    for (const QChar c : text)
        *to++ = char(c.unicode());
    *to = '"';
}

QJsonArray quad(const QRectF& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

// Sizes as a folder's entries have them: spread over many orders of magnitude,
// with runs of equal values now and then.
QList<double> randomValues(std::mt19937_64& random)
{
    std::uniform_int_distribution<int> countOf(1, 121);
    std::uniform_real_distribution<double> exponent(0, 12);
    std::uniform_int_distribution<int> shape(0, 3);
    const int count = countOf(random);
    const int kind = shape(random);
    QList<double> values;
    for (int i = 0; i < count; ++i) {
        if (kind == 1 && i > 0 && random() % 4 == 0)
            values.append(values.last()); // ties
        else if (kind == 2)
            values.append(double(1 + random() % 10)); // small integers, many ties
        else
            values.append(std::floor(std::pow(10.0, exponent(random))) + 1);
    }
    // Mostly largest first, as the map passes them; sometimes in any order.
    if (kind != 3)
        std::sort(values.begin(), values.end(), std::greater<>());
    return values;
}

QRectF randomRect(std::mt19937_64& random)
{
    std::uniform_real_distribution<double> origin(0, 1000);
    std::uniform_real_distribution<double> side(0, 3.7); // 1 to 5000 points
    return QRectF(std::floor(origin(random) * 8) / 8, std::floor(origin(random) * 8) / 8, std::pow(10.0, side(random)),
                  std::pow(10.0, side(random)));
}

}

int benchMap(const QStringList& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: pulvo-bench map DIR\n");
        return 2;
    }
    const QString folder = FS::standardized(QDir(args.first()).absolutePath());
    DiskMapModel model;
    QElapsedTimer timer;
    timer.start();
    double seconds = 0;
    qint64 entries = 0;
    qint64 bytes = 0;
    // Printed as they come, so that a folder of a million entries never has
    // them all as nodes at once. Written by hand to keep the keys in this order.
    QByteArray line;
    model.measureFolder(folder, [&](const DiskMapModel::Node& node) {
        if (entries++ == 0)
            seconds = double(timer.nsecsElapsed()) / 1e9;
        bytes += node.size;
        line.resize(0);
        line.append("{\"path\":");
        appendJsonString(line, node.url);
        line.append(",\"size\":").append(QByteArray::number(node.size));
        line.append(node.isDir ? ",\"isDir\":true}" : ",\"isDir\":false}");
        printLine(line);
    });
    if (entries == 0)
        seconds = double(timer.nsecsElapsed()) / 1e9;
    printLine("{\"summary\":{\"entries\":" + QByteArray::number(entries) + ",\"bytes\":" + QByteArray::number(bytes)
              + ",\"seconds\":" + QByteArray::number(seconds, 'f', 6) + "}}");
    std::fflush(stdout);
    return 0;
}

int benchSquarify(const QStringList& args)
{
    qint64 cases = 1000;
    quint64 seed = 1;
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--cases"))
            cases = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--seed"))
            seed = args[i + 1].toULongLong();
    }
    std::mt19937_64 random(seed);
    for (qint64 c = 0; c < cases; ++c) {
        const QList<double> values = randomValues(random);
        const QRectF rect = randomRect(random);
        QJsonArray valueArray;
        for (double v : values)
            valueArray.append(v);
        QList<qsizetype> rowLengths;
        QJsonArray rects;
        for (const QRectF& r : squarify(values, rect, &rowLengths))
            rects.append(quad(r));
        QJsonArray rows;
        for (qsizetype length : rowLengths)
            rows.append(double(length));
        printLine({{"values", valueArray}, {"rect", quad(rect)}, {"rects", rects}, {"rows", rows}});
    }
    std::fflush(stdout);
    return 0;
}
