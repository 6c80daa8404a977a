// pulvo-bench delete --items FILE [--trash] [--project-root DIR]...
//
// Removes the items that `pulvo-bench scan` printed (one JSON object per
// line) through the deleter, with every guard in place, and prints one line:
// {"deleted": [ids], "errors": [texts]}.
#include "model/CleanItem.h"
#include "model/DockerTarget.h"
#include "model/FS.h"
#include "model/NativePath.h"
#include "removal/Deleter.h"
#include "BenchOutput.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Prints the usage text and returns 2, the status the caller returns at once for any command line
// it cannot use.
int deleteUsage()
{
    std::fprintf(stderr, "usage: pulvo-bench delete --items FILE [--trash] [--project-root DIR]...\n");
    return 2;
}

std::optional<Category> categoryNamed(const QString& name)
{
    // Matches the name against each category's case name exactly; an empty or unknown name gives
    // nothing, and the reader then counts the line as not an item.
    for (Category category : CategoryInfo::allCases())
        if (CategoryInfo::caseName(category) == name)
            return category;
    return std::nullopt;
}

std::optional<Safety> safetyNamed(const QString& name)
{
    // The comparison is exact and case-sensitive: "Review" or " review" gives nothing.
    static const QList<std::pair<QString, Safety>> cases = {{QStringLiteral("regenerable"), Safety::regenerable},
                                                             {QStringLiteral("discarded"), Safety::discarded},
                                                             {QStringLiteral("temporary"), Safety::temporary},
                                                             {QStringLiteral("review"), Safety::review}};
    for (const auto& [text, safety] : cases)
        if (text == name)
            return safety;
    return std::nullopt;
}

// A model name as the tool prints it: never an option, never a way up.
bool isPlausibleModel(const QString& model)
{
    // Anchored to the whole text: the first character must be a letter or digit, so "-x:1" fails,
    // and a tag follows the last part after a colon, as in "library/llama3:8b"; "a/../b:1" passes
    // the pattern but the ".." test refuses it.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9][A-Za-z0-9._/-]*:[A-Za-z0-9._-]+\\z"));
    return pattern.match(model).hasMatch() && !model.contains(QLatin1String(".."));
}

std::optional<QString> expandedRoot(const QString& display)
{
    // Refused before it is cleaned: "x\0/.." would lose its NUL and name another store.
    if (!NativePath::encode(display))
        return std::nullopt;
    QString root = display;
    // Only a bare "~" or a "~/" prefix becomes the home folder; "~user/x" stays as it is and the
    // absolute-path test below refuses it.
    if (root == QLatin1String("~"))
        root = FS::home();
    else if (root.startsWith(QLatin1String("~/")))
        root = FS::home() + root.mid(1);
    if (!root.startsWith('/'))
        return std::nullopt;
    // The root comes back standardized, for example "~/.ollama/models" gives the home folder
    // followed by "/.ollama/models".
    return FS::standardized(root);
}

// The item's removal from its preview text; nothing when it cannot be rebuilt safely.
std::optional<Removal> removalFrom(const CleanItem& filesItem, const QString& preview)
{
    // A Docker preview must equal "docker " followed by the target's first command joined with
    // spaces, with nothing added.
    for (DockerTarget target : DockerTargetInfo::allCases()) {
        if (preview == QStringLiteral("docker ") + DockerTargetInfo::commands(target).first().join(' '))
            return RemovalKind::Docker{target};
    }
    const QString ollamaMark = QString::fromUtf8(" · ollama rm ");
    // The mark must have a root before it: at position 0 or when absent, the preview falls through
    // to the file checks; "~/.ollama/models · ollama rm llama3:8b" gives root "~/.ollama/models"
    // and model "llama3:8b".
    if (const qsizetype mark = preview.indexOf(ollamaMark); mark > 0) {
        const QString model = preview.mid(mark + ollamaMark.size());
        const std::optional<QString> root = expandedRoot(preview.left(mark));
        // The row's own manifest, first of its paths: two manifests may give one name.
        if (root && isPlausibleModel(model) && !filesItem.urls.isEmpty())
            return RemovalKind::Ollama{model, *root, filesItem.urls.first()};
        return std::nullopt;
    }
    // The preview rebuilt from this line's own fields; an exact match needs no further checks.
    if (preview == filesItem.removalPreview())
        return RemovalKind::Files{};
    // The "and N more" tail depends on the language of the run that printed it.
    if (!filesItem.urls.isEmpty() && (preview.startsWith('/') || preview.startsWith('~'))
        && preview.startsWith(FS::displayPath(filesItem.urls.first())))
        return RemovalKind::Files{};
    return std::nullopt;
}

}

int benchDelete(const QStringList& args)
{
    QString itemsFile;
    Disposal disposal = Disposal::permanently;
    QStringList projectRoots;
    // Each of --items and --project-root consumes the next argument; a flag with no value after
    // it, or any other argument, ends with the usage status. A repeated --items keeps the last
    // file.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--items") && i + 1 < args.size())
            itemsFile = args.at(++i);
        else if (arg == QLatin1String("--trash"))
            disposal = Disposal::toTrash;
        else if (arg == QLatin1String("--project-root") && i + 1 < args.size())
            projectRoots.append(args.at(++i));
        else
            return deleteUsage();
    }
    if (itemsFile.isEmpty())
        return deleteUsage();

    QFile file(itemsFile);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "pulvo-bench: cannot read %s\n", qPrintable(itemsFile));
        return 1;
    }

    QList<CleanItem> items;
    QStringList errors;
    int lineNumber = 0;
    // Blank lines are counted too, so each error names the line as it stands in the file.
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (!document.isObject()) {
            errors.append(QStringLiteral("line %1: not a JSON object").arg(lineNumber));
            continue;
        }
        const QJsonObject object = document.object();
        // The summary line that scan prints at its end is not an item and is skipped without an
        // error.
        if (object.contains(QLatin1String("summary")))
            continue;

        const std::optional<Category> category = categoryNamed(object.value(QLatin1String("category")).toString());
        const std::optional<Safety> safety = safetyNamed(object.value(QLatin1String("safety")).toString());
        const QString id = object.value(QLatin1String("id")).toString();
        if (id.isEmpty() || !category || !safety) {
            errors.append(QStringLiteral("line %1: not an item").arg(lineNumber));
            continue;
        }
        CleanItem item(*category);
        item.id = id;
        item.name = object.value(QLatin1String("name")).toString();
        item.detail = object.value(QLatin1String("detail")).toString();
        item.safety = *safety;
        // A missing or non-numeric size reads as 0; a fractional one is truncated.
        item.size = qint64(object.value(QLatin1String("size")).toDouble());
        item.sizeKnown = object.value(QLatin1String("sizeKnown")).toBool();
        item.contentsOnly = object.value(QLatin1String("contentsOnly")).toBool();
        for (const QJsonValue& url : object.value(QLatin1String("urls")).toArray())
            item.urls.append(url.toString());
        // The date is set only when the line holds a number, read as whole seconds since the epoch
        // in UTC.
        if (const QJsonValue date = object.value(QLatin1String("date")); date.isDouble())
            item.date = QDateTime::fromSecsSinceEpoch(qint64(date.toDouble()), Qt::UTC);

        const QString preview = object.value(QLatin1String("removal")).toString();
        const std::optional<Removal> removal = removalFrom(item, preview);
        // An item whose removal cannot be rebuilt is reported and never reaches the deleter.
        if (!removal) {
            errors.append(item.name + QStringLiteral(": not rebuilt from its preview, left alone: ") + preview);
            continue;
        }
        item.removal = *removal;
        // Emptying the Trash takes what the scan counted there, and only that:
        // a Trash line without it is left alone.
        const bool emptiesTrash = item.category == Category::trash && item.contentsOnly;
        // A file removal that is either the Trash-emptying item or carries a "trash" key becomes
        // an EmptyTrash removal limited to the entries listed; if that list cannot be read, the
        // item is dropped with an error.
        if (std::holds_alternative<RemovalKind::Files>(item.removal)
            && (emptiesTrash || object.contains(QLatin1String("trash")))) {
            const std::optional<TrashContents> seen =
                BenchOutput::trashContentsFrom(object.value(QLatin1String("trash")));
            if (!seen) {
                errors.append(item.name
                              + QStringLiteral(": the Trash entries the scan counted are missing, left alone"));
                continue;
            }
            item.removal = RemovalKind::EmptyTrash{*seen};
        }
        items.append(item);
    }

    // The deleter sees only the items that passed every check above, and its progress texts go to
    // standard error, so standard output keeps the single result line.
    const Deleter::Outcome outcome = Deleter::deleteItems(items, disposal, projectRoots, [](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    });
    // Errors from reading come first, followed by the deleter's errors.
    errors += outcome.errors;

    const QJsonObject result{{QStringLiteral("deleted"), QJsonArray::fromStringList(outcome.deletedIDs)},
                             {QStringLiteral("errors"), QJsonArray::fromStringList(errors)}};
    const QByteArray text = QJsonDocument(result).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // The status is 0 even when some items failed; the failures are listed in "errors".
    return 0;
}
