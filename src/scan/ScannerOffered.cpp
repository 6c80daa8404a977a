#include "Scanner.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "model/MountTable.h"
#include "removal/Location.h"
#include "removal/SafetyGuard.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// How far removing the candidate reaches into each of its paths; nothing for
// a candidate that no file removal takes away (a tool's own command).
std::optional<SafetyGuard::Reach> reachOfOffer(const Candidate& candidate)
{
    struct Reach {
        bool contentsOnly;
        std::optional<SafetyGuard::Reach> operator()(const RemovalKind::Files&) const
        {
            return contentsOnly ? SafetyGuard::Reach::contents : SafetyGuard::Reach::whole;
        }
        std::optional<SafetyGuard::Reach> operator()(const RemovalKind::EmptyTrash&) const
        {
            return SafetyGuard::Reach::trashItems;
        }
        std::optional<SafetyGuard::Reach> operator()(const RemovalKind::Docker&) const { return std::nullopt; }
        std::optional<SafetyGuard::Reach> operator()(const RemovalKind::Ollama&) const { return std::nullopt; }
        std::optional<SafetyGuard::Reach> operator()(const RemovalKind::Command&) const { return std::nullopt; }
    };
    return std::visit(Reach{candidate.contentsOnly}, candidate.removal);
}

// The deepest folder holding every one of the paths.
QString folderHoldingAll(const QStringList& paths)
{
    QStringList common;
    bool first = true;
    for (const QString& path : paths) {
        QStringList parts = FS::parent(FS::standardized(path)).split(QLatin1Char('/'));
        if (first) {
            common = parts;
            first = false;
            continue;
        }
        qsizetype same = 0;
        while (same < common.size() && same < parts.size() && common.at(same) == parts.at(same))
            ++same;
        common = common.mid(0, same);
    }
    const QString folder = common.join(QLatin1Char('/'));
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

// "3 items in ~/x lie outside your home folder and cannot be cleaned", in
// the session's language, for `count` candidates left out for one reason.
QString leftOutText(Refusal::Reason reason, qsizetype count, const QString& place, const QString& why)
{
    struct Phrases {
        const char* italianOne;
        const char* italianMany;
        const char* englishOne;
        const char* englishMany;
    };
    const auto phrases = [](Refusal::Reason kind) -> Phrases {
        switch (kind) {
        case Refusal::Reason::outsideHome:
            return {"%1 elemento in %2 si trova fuori dalla cartella home e non si può pulire",
                    "%1 elementi in %2 si trovano fuori dalla cartella home e non si possono pulire",
                    "%1 item in %2 lies outside your home folder and cannot be cleaned",
                    "%1 items in %2 lie outside your home folder and cannot be cleaned"};
        case Refusal::Reason::kept:
        case Refusal::Reason::trashFolder:
            return {"%1 elemento in %2 è o contiene una cartella che non si pulisce mai",
                    "%1 elementi in %2 sono o contengono cartelle che non si puliscono mai",
                    "%1 item in %2 is or holds a folder that is never cleaned",
                    "%1 items in %2 are or hold folders that are never cleaned"};
        case Refusal::Reason::mounted:
            return {"%1 elemento in %2 contiene un altro volume e non si può pulire",
                    "%1 elementi in %2 contengono un altro volume e non si possono pulire",
                    "%1 item in %2 holds another volume and cannot be cleaned",
                    "%1 items in %2 hold another volume and cannot be cleaned"};
        case Refusal::Reason::subvolume:
            return {"%1 elemento in %2 è o contiene un sottovolume btrfs e non si può pulire",
                    "%1 elementi in %2 sono o contengono sottovolumi btrfs e non si possono pulire",
                    "%1 item in %2 is or holds a btrfs subvolume and cannot be cleaned",
                    "%1 items in %2 are or hold btrfs subvolumes and cannot be cleaned"};
        case Refusal::Reason::otherFileSystem:
            return {"%1 elemento in %2 si trova su un altro file system e non si può pulire",
                    "%1 elementi in %2 si trovano su un altro file system e non si possono pulire",
                    "%1 item in %2 lies on another file system and cannot be cleaned",
                    "%1 items in %2 lie on another file system and cannot be cleaned"};
        case Refusal::Reason::unknown:
            break;
        }
        return {"%1 elemento in %2 non si può controllare (%3) e non viene proposto",
                "%1 elementi in %2 non si possono controllare (%3) e non vengono proposti",
                "%1 item in %2 cannot be checked (%3) and is not offered",
                "%1 items in %2 cannot be checked (%3) and are not offered"};
    };
    const Phrases chosen = phrases(reason);
    const QString text = count == 1 ? L10n::text(QString::fromUtf8(chosen.italianOne), QString::fromUtf8(chosen.englishOne))
                                    : L10n::text(QString::fromUtf8(chosen.italianMany), QString::fromUtf8(chosen.englishMany));
    // All at once: a folder's name holding "%3" stays as it is.
    if (reason == Refusal::Reason::unknown)
        return text.arg(QString::number(count), FS::displayPath(place), why);
    return text.arg(QString::number(count), FS::displayPath(place));
}

}

QList<Candidate> Scanner::offerable(const QList<Candidate>& candidates, const SafetyGuard& guard, QThreadPool& pool)
{
    const MountTable mounts = MountTable::read();
    struct Judged {
        std::optional<Refusal> refusal;
        QString path; // the path refused
    };
    // Each candidate apart, several at once: a judgement reads the disk.
    const auto judge = [&guard, &mounts](const Candidate& candidate) {
        Judged verdict;
        const std::optional<SafetyGuard::Reach> reach = reachOfOffer(candidate);
        for (qsizetype i = 0; reach && !verdict.refusal && i < candidate.urls.size(); ++i) {
            verdict.refusal = guard.removalRefusal(Location::of(candidate.urls.at(i)), *reach, mounts);
            verdict.path = candidate.urls.at(i);
        }
        return verdict;
    };
    QList<QFuture<Judged>> judging;
    judging.reserve(candidates.size());
    for (const Candidate& candidate : candidates)
        judging.append(QtConcurrent::run(&pool, [&judge, candidate] { return judge(candidate); }));
    QList<Judged> judged;
    judged.reserve(candidates.size());
    for (const QFuture<Judged>& verdict : std::as_const(judging))
        judged.append(verdict.result());

    struct LeftOut {
        Category category;
        Refusal::Reason reason;
        QStringList paths;
        QString why; // the first one's, for what cannot be checked
    };
    QList<LeftOut> leftOut;
    QList<Candidate> offered;
    offered.reserve(candidates.size());
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const Candidate& candidate = candidates.at(i);
        const std::optional<Refusal>& refusal = judged.at(i).refusal;
        if (!refusal) {
            offered.append(candidate);
            continue;
        }
        // A Trash folder among other findings is simply none: only the Trash item empties a Trash.
        if (refusal->reason == Refusal::Reason::trashFolder)
            continue;
        const auto group = std::find_if(leftOut.begin(), leftOut.end(), [&](const LeftOut& kind) {
            return kind.category == candidate.category && kind.reason == refusal->reason;
        });
        if (group == leftOut.end())
            leftOut.append({candidate.category, refusal->reason, {judged.at(i).path}, refusal->why});
        else
            group->paths.append(judged.at(i).path);
    }
    for (const LeftOut& kind : std::as_const(leftOut))
        warnings.append(leftOutText(kind.reason, kind.paths.size(), folderHoldingAll(kind.paths), kind.why));
    return offered;
}
