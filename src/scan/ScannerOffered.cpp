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

std::optional<Scanner::LeftOut> Scanner::refusalOf(const Candidate& candidate, const SafetyGuard& guard,
                                                  const MountTable& mounts, bool lookThrough)
{
    const std::optional<SafetyGuard::Reach> reach = reachOfOffer(candidate);
    if (!reach)
        return std::nullopt;
    for (const QString& path : candidate.urls) {
        if (const std::optional<Refusal> refusal = guard.removalRefusal(Location::of(path), *reach, mounts, lookThrough))
            return LeftOut{candidate.category, refusal->reason, path, refusal->why};
    }
    return std::nullopt;
}

QList<Candidate> Scanner::offerable(const QList<Candidate>& candidates, const SafetyGuard& guard,
                                    const MountTable& mounts, QThreadPool& pool, QList<LeftOut>& leftOut)
{
    // Each candidate apart, several at once: a judgement reads the disk. The
    // look through a folder on btrfs for subvolumes is a walk of the whole
    // candidate: it is left to the measuring walk to call for where the
    // candidate is measured so (see measuredItem), and made here for the others.
    QList<QFuture<std::optional<LeftOut>>> judging;
    judging.reserve(candidates.size());
    for (const Candidate& candidate : candidates) {
        const bool measuredByWalk = !candidate.knownSize && !candidate.unknownSize;
        judging.append(QtConcurrent::run(&pool, [&guard, &mounts, candidate, measuredByWalk] {
            return refusalOf(candidate, guard, mounts, !measuredByWalk);
        }));
    }
    QList<Candidate> offered;
    offered.reserve(candidates.size());
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (std::optional<LeftOut> refused = judging.at(i).result())
            leftOut.append(std::move(*refused));
        else
            offered.append(candidates.at(i));
    }
    return offered;
}

std::optional<CleanItem> Scanner::measuredItem(const Candidate& candidate, const SafetyGuard& guard,
                                               const MountTable& mounts, std::optional<LeftOut>& leftOut)
{
    bool lookThrough = false;
    std::optional<CleanItem> item = makeItem(candidate, &lookThrough);
    // The walk met a folder of another device below, or one it could not
    // read: only the guard's own look through it can tell whether it may go.
    if (item && lookThrough) {
        leftOut = refusalOf(candidate, guard, mounts, true);
        if (leftOut)
            item.reset();
    }
    return item;
}

void Scanner::warnLeftOut(const QList<LeftOut>& leftOut)
{
    struct Kind {
        Category category;
        Refusal::Reason reason;
        QStringList paths;
        QString why; // the first one's, for what cannot be checked
    };
    QList<Kind> kinds;
    for (const LeftOut& refused : leftOut) {
        // A Trash folder among other findings is simply none: only the Trash item empties a Trash.
        if (refused.reason == Refusal::Reason::trashFolder)
            continue;
        const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const Kind& seen) {
            return seen.category == refused.category && seen.reason == refused.reason;
        });
        if (kind == kinds.end())
            kinds.append({refused.category, refused.reason, {refused.path}, refused.why});
        else
            kind->paths.append(refused.path);
    }
    for (const Kind& kind : std::as_const(kinds))
        warnings.append(leftOutText(kind.reason, kind.paths.size(), folderHoldingAll(kind.paths), kind.why));
}
