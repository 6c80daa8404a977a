/*
 * Finds the docker command and runs its disk-usage report, which prints one JSON object per line.
 * Each row with reclaimable bytes becomes a cleanup candidate. Sizes are parsed by hand in the C
 * locale and dropped when out of range or not believable, and counts fall back to zero on
 * malformed text. In scan, no executable means no findings, and a failed or empty report means one
 * message asking the user to start Docker. Removal of a chosen target tries that target's command
 * forms in turn.
 */
#include "tools/Docker.h"

#include "model/ByteSum.h"
#include "model/FS.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "tools/Shell.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace Docker {

namespace {

// Time limits for the usage report and for a removal. Removal is allowed far longer.
constexpr std::chrono::seconds usageTimeLimit{20};
constexpr std::chrono::seconds removalTimeLimit{900};

// Maps the report's Type column to a target. An unknown type gives nothing, and its row is
// dropped.
std::optional<DockerTarget> targetOfType(const QString& type)
{
    if (type == QLatin1String("Images"))
        return DockerTarget::images;
    if (type == QLatin1String("Containers"))
        return DockerTarget::containers;
    if (type == QLatin1String("Local Volumes"))
        return DockerTarget::volumes;
    if (type == QLatin1String("Build Cache"))
        return DockerTarget::buildCache;
    return std::nullopt;
}

// Fixed text for candidate ids, independent of the display language.
QString caseName(DockerTarget target)
{
    switch (target) {
    case DockerTarget::containers: return QStringLiteral("containers");
    case DockerTarget::volumes: return QStringLiteral("volumes");
    case DockerTarget::images: return QStringLiteral("images");
    case DockerTarget::buildCache: return QStringLiteral("buildCache");
    }
    return {};
}

// Reads any JSON field as text, since figures may arrive as strings or numbers. A missing or null
// field gives empty text, which later reads as zero or as no size.
QString fieldText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble() || value.isBool())
        return value.toVariant().toString();
    if (value.isArray() || value.isObject())
        return QString::fromUtf8(QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
    return {};
}

// An optional sign, then decimal digits only.
int integerText(const QString& text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    // Empty text or a lone sign gives zero.
    if (i == text.size())
        return 0;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text[j] < QLatin1Char('0') || text[j] > QLatin1Char('9'))
            return 0;
    }
    // Digits alone can still overflow int. toInt reports that, and the value falls back to zero:
    // "99999999999" gives 0.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

// Any Unicode space counts, not only ASCII blanks.
bool isBlank(QChar c)
{
    return c.isSpace();
}

bool isDigit(const QString& text, qsizetype i)
{
    return i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
}

// Lists each existing virtual disk with its size, joined into one sentence that is appended to
// every Docker candidate. The result is empty when no disk exists.
QString virtualDiskNote()
{
    QStringList parts;
    for (const QString& disk : virtualDisks())
        parts << FS::tildePath(disk) + L10n::text(QStringLiteral(" occupa "), QStringLiteral(" uses "))
                     + formatBytes(FS::size(disk));
    if (parts.isEmpty())
        return {};
    return L10n::text(QStringLiteral(" Disco virtuale: "), QStringLiteral(" Virtual disk: "))
        + parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

Candidate candidateFor(const Usage& row, const QString& note)
{
    // Objects not in use: none below zero and never more than there are, whatever the counts say.
    const qint64 n = std::clamp(qint64(row.count) - row.active, qint64(0), std::max(qint64(row.count), qint64(0)));
    Candidate c;
    c.category = Category::docker;
    c.safety = Safety::regenerable;
    switch (row.target) {
    case DockerTarget::containers:
        c.name = L10n::text(QStringLiteral("Docker – container fermi"), QStringLiteral("Docker – stopped containers"));
        c.detail = L10n::text(
            QString::number(n)
                + QStringLiteral(" container non in esecuzione. Perdi i file creati dentro i container (non quelli nei volumi)."),
            QString::number(n)
                + QStringLiteral(" containers not running. Files created inside the containers are lost (not those in volumes)."));
        break;
    case DockerTarget::volumes:
        c.name = L10n::text(QStringLiteral("Docker – volumi inutilizzati"), QStringLiteral("Docker – unused volumes"));
        c.detail = L10n::text(
            QStringLiteral("Volumi non collegati a nessun container. Possono contenere database e dati dei progetti: eliminali solo se non ti servono."),
            QStringLiteral("Volumes not attached to any container. They may hold databases and project data: delete them only if you don't need them."));
        // Volumes alone need review, since they may hold project data. The other targets stay
        // regenerable.
        c.safety = Safety::review;
        break;
    case DockerTarget::images:
        c.name = L10n::text(QStringLiteral("Docker – immagini inutilizzate"), QStringLiteral("Docker – unused images"));
        c.detail = L10n::text(QStringLiteral("Immagini non usate da nessun container (") + QString::number(n)
                                  + QStringLiteral(" di ") + QString::number(row.count)
                                  + QStringLiteral("). Si riscaricano con docker pull o si ricostruiscono."),
                              QStringLiteral("Images not used by any container (") + QString::number(n)
                                  + QStringLiteral(" of ") + QString::number(row.count)
                                  + QStringLiteral("). Pull or build them again when needed."));
        break;
    case DockerTarget::buildCache:
        c.name = L10n::text(QStringLiteral("Docker – cache di build"), QStringLiteral("Docker – build cache"));
        c.detail = L10n::text(QStringLiteral("Strati intermedi delle build. La prossima docker build sarà più lenta."),
                              QStringLiteral("Intermediate build layers. The next docker build will be slower."));
        break;
    }
    c.detail += note;
    // The size is docker's reclaimable figure, not a measurement of files.
    c.knownSize = row.reclaimable;
    c.id = QStringLiteral("docker:") + caseName(row.target);
    // Removal goes through docker's commands for this target rather than through deleting paths.
    c.removal = RemovalKind::Docker{row.target};
    return c;
}

}

std::optional<QString> executable()
{
    // Looks docker up by name, also trying the two fixed bundle paths.
    return Shell::find(QStringLiteral("docker"),
                       {QStringLiteral("/Applications/Docker.app/Contents/Resources/bin/docker"),
                        QStringLiteral("/Applications/OrbStack.app/Contents/MacOS/xbin/docker")});
}

std::optional<qint64> parseSize(const QString& text)
{
    // Read by hand so that neither the process locale nor its decimal
    // separator changes what docker's figures mean.
    qsizetype i = 0;
    // Leading blanks are skipped. The number text starts at the sign, if there is one.
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    bool digits = false;
    while (isDigit(text, i)) {
        ++i;
        digits = true;
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        while (isDigit(text, i)) {
            ++i;
            digits = true;
        }
    }
    // A sign or a dot with no digit is rejected, as in "." or "-kB".
    if (!digits)
        return std::nullopt;
    // An exponent counts only when digits follow it, as in "1.5e3". Otherwise the e is left for
    // the unit, so "1e" fails on the unknown unit "e".
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        if (isDigit(text, j)) {
            while (isDigit(text, j))
                ++j;
            i = j;
        }
    }
    bool ok = false;
    // The C locale always uses '.' as the decimal point, so "1.5GB" reads as 1.5 whatever the
    // system setting.
    const double number = QLocale::c().toDouble(QStringView(text).mid(start, i - start), &ok);
    if (!ok)
        return std::nullopt;

    while (i < text.size() && isBlank(text[i]))
        ++i;
    const qsizetype unitStart = i;
    while (i < text.size() && text[i].isLetter())
        ++i;
    // Units match case-insensitively, and a figure with no unit counts as bytes.
    QString unit = text.mid(unitStart, i - unitStart).toLower();
    if (unit.isEmpty())
        unit = QStringLiteral("b");

    // Plain and B suffixes are decimal; the iB forms are binary. "1.5GB" gives 1500000000 bytes
    // and "2KiB" gives 2048.
    static const QHash<QString, double> multipliers{
        {QStringLiteral("b"), 1.0},
        {QStringLiteral("k"), 1e3},
        {QStringLiteral("kb"), 1e3},
        {QStringLiteral("m"), 1e6},
        {QStringLiteral("mb"), 1e6},
        {QStringLiteral("g"), 1e9},
        {QStringLiteral("gb"), 1e9},
        {QStringLiteral("t"), 1e12},
        {QStringLiteral("tb"), 1e12},
        {QStringLiteral("pb"), 1e15},
        {QStringLiteral("kib"), 1024.0},
        {QStringLiteral("mib"), 1048576.0},
        {QStringLiteral("gib"), 1073741824.0},
        {QStringLiteral("tib"), 1099511627776.0},
    };
    const auto found = multipliers.constFind(unit);
    if (found == multipliers.constEnd())
        return std::nullopt;
    const double product = number * found.value();
    // 2^63 exactly is representable as a double; qint64 is not.
    if (!std::isfinite(product) || product < -9223372036854775808.0 || product >= 9223372036854775808.0)
        return std::nullopt;
    // The conversion truncates toward zero, so "1.9B" gives 1 and "-0.5B" gives 0.
    return qint64(product);
}

std::optional<qint64> parseReportedSize(const QString& text)
{
    const std::optional<qint64> bytes = parseSize(text);
    if (!bytes || !ByteSum::isBelievable(*bytes))
        return std::nullopt;
    return bytes;
}

QList<Usage> parseUsage(const QString& output)
{
    QList<Usage> rows;
    // Each non-empty line is read on its own. A line that is not an object, lacks a string Type or
    // has an unknown type is skipped without affecting the rest.
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            continue;
        const QJsonObject object = doc.object();
        const QJsonValue type = object.value(QStringLiteral("Type"));
        if (!type.isString())
            continue;
        const std::optional<DockerTarget> target = targetOfType(type.toString());
        if (!target)
            continue;
        Usage row;
        row.target = *target;
        // Unreadable or unbelievable sizes become zero. Such a row is kept but never offered,
        // because scan requires reclaimable above zero.
        row.reclaimable = parseReportedSize(fieldText(object, QStringLiteral("Reclaimable"))).value_or(0);
        row.total = parseReportedSize(fieldText(object, QStringLiteral("Size"))).value_or(0);
        row.count = integerText(fieldText(object, QStringLiteral("TotalCount")));
        row.active = integerText(fieldText(object, QStringLiteral("Active")));
        rows.append(row);
    }
    return rows;
}

UsageOutcome usage(const QString& docker)
{
    const Shell::Result result = Shell::run(
        docker, {QStringLiteral("system"), QStringLiteral("df"), QStringLiteral("--format"), QStringLiteral("{{json .}}")},
        usageTimeLimit);
    // A failed command and an incomplete run both give no rows and a text for the user.
    if (!result.ok())
        return {std::nullopt, result.message()};
    if (!result.complete())
        return {std::nullopt, result.incompleteText()};
    return {parseUsage(result.out), std::nullopt};
}

QStringList virtualDisks()
{
    // Fixed disk-image locations, plus two disks for each instance folder under ~/.colima/_lima.
    // Only paths that exist are returned.
    QStringList candidates{
        FS::homeURL(QStringLiteral("Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw")),
        FS::homeURL(QStringLiteral("Library/Group Containers/HUAQ24HBR6.dev.orbstack/data/data.img")),
    };
    for (const QString& instance : FS::contents(FS::homeURL(QStringLiteral(".colima/_lima")), false)) {
        candidates << FS::appending(instance, QStringLiteral("diffdisk"))
                   << FS::appending(instance, QStringLiteral("datadisk"));
    }
    QStringList existing;
    for (const QString& path : candidates) {
        if (FS::exists(path))
            existing << path;
    }
    return existing;
}

ProbeFindings scan()
{
    const std::optional<QString> docker = executable();
    if (!docker)
        return {};
    const UsageOutcome outcome = usage(*docker);
    // An empty report is treated like no answer. The failure text, if any, is added in
    // parentheses.
    if (!outcome.rows || outcome.rows->isEmpty()) {
        const QString reason = outcome.failure ? QStringLiteral(" (") + *outcome.failure + QLatin1Char(')') : QString();
        return {{},
                {L10n::text(QStringLiteral("Docker è installato ma non risponde") + reason
                                + QStringLiteral(": avvialo e analizza di nuovo per vedere quanto spazio puoi recuperare."),
                            QStringLiteral("Docker is installed but not responding") + reason
                                + QStringLiteral(": start it and scan again to see how much space you can reclaim."))}};
    }
    // The note is built once and shared by every candidate.
    const QString note = virtualDiskNote();
    ProbeFindings result;
    for (const Usage& row : *outcome.rows) {
        if (row.reclaimable > 0)
            result.items.append(candidateFor(row, note));
    }
    return result;
}

std::optional<QString> remove(DockerTarget target, const std::optional<QString>& docker)
{
    if (!docker)
        return L10n::text(QStringLiteral("Docker non trovato"), QStringLiteral("Docker not found"));
    // The command forms are tried in order. The next form is tried only when docker rejects a flag
    // of the current one.
    const QList<QStringList> lists = DockerTargetInfo::commands(target);
    if (lists.isEmpty())
        return L10n::text(QStringLiteral("errore sconosciuto"), QStringLiteral("unknown error"));
    Shell::Result last;
    for (qsizetype i = 0; i < lists.size(); ++i) {
        last = Shell::run(*docker, lists[i], removalTimeLimit);
        if (last.ok())
            return std::nullopt;
        const bool unknownFlag = last.err.contains(QLatin1String("unknown shorthand flag"))
                                 || last.err.contains(QLatin1String("unknown flag"));
        // Any other failure, or a failure of the last form, stops the loop, and that run's message
        // is returned.
        if (!unknownFlag || i + 1 == lists.size())
            break;
    }
    return last.message();
}

}
