/*
 * Implements equality, hashing and the kind-dependent queries of CleanItem. Each kind-dependent
 * answer visits the item's Removal variant with a local struct that has one overload per kind. A
 * newly added removal kind therefore fails to compile until every query handles it.
 * qHash(CleanItem) folds in the same fields that operator== compares, so equal items always hash
 * equal. It also folds in qHash(Removal), which itself seeds with the variant's index.
 */
#include "CleanItem.h"

#include "FS.h"
#include "FormatBytes.h"
#include "L10n.h"
#include "NativePath.h"

#include <QHashFunctions>

size_t qHash(const Removal& removal, size_t seed)
{
    // One overload per kind: a kind without its hash does not compile.
    struct Hash {
        size_t seed;
        QtPrivate::QHashCombine combine{};

        size_t operator()(const RemovalKind::Files&) const { return seed; }
        size_t operator()(const RemovalKind::Docker& docker) const
        {
            return combine(seed, static_cast<int>(docker.target));
        }
        size_t operator()(const RemovalKind::Ollama& ollama) const
        {
            return combine(combine(combine(seed, ollama.model), ollama.root), ollama.manifest);
        }
        size_t operator()(const RemovalKind::Command& command) const
        {
            return combine(combine(seed, command.exe), command.args);
        }
        // Equal contents have equal counts; telling them apart is left to equality.
        size_t operator()(const RemovalKind::EmptyTrash& trash) const
        {
            return combine(combine(seed, trash.seen.entries.size()), trash.seen.orphanRecords.size());
        }
    };
    QtPrivate::QHashCombine combine;
    // Mixing in the variant index first makes kinds whose own fields hash alike still hash apart.
    return std::visit(Hash{combine(seed, removal.index())}, removal);
}

bool CleanItem::operator==(const CleanItem& o) const
{
    // Every field takes part; qHash below must keep hashing the same set, or equal items could
    // land in different buckets.
    return id == o.id && urls == o.urls && name == o.name && detail == o.detail && category == o.category
        && safety == o.safety && contentsOnly == o.contentsOnly && removal == o.removal && size == o.size
        && date == o.date && sizeKnown == o.sizeKnown;
}

size_t qHash(const CleanItem& item, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.id);
    seed = combine(seed, item.urls);
    seed = combine(seed, item.name);
    seed = combine(seed, item.detail);
    seed = combine(seed, static_cast<int>(item.category));
    seed = combine(seed, static_cast<int>(item.safety));
    seed = combine(seed, item.contentsOnly);
    // The removal goes in as its own hash, so the kind index and its fields are folded in
    // together.
    seed = combine(seed, qHash(item.removal));
    seed = combine(seed, item.size);
    // Absent and present dates must hash apart.
    seed = combine(seed, item.date.has_value());
    if (item.date)
        seed = combine(seed, item.date->toMSecsSinceEpoch());
    seed = combine(seed, item.sizeKnown);
    return seed;
}

bool CleanItem::usesTool() const
{
    // One overload per kind: a kind without its answer does not compile.
    struct UsesTool {
        bool operator()(const RemovalKind::Files&) const { return false; }
        bool operator()(const RemovalKind::Docker&) const { return true; }
        bool operator()(const RemovalKind::Ollama&) const { return true; }
        bool operator()(const RemovalKind::Command&) const { return true; }
        bool operator()(const RemovalKind::EmptyTrash&) const { return false; }
    };
    // Only Files and EmptyTrash work on paths directly; the other three kinds go through an
    // outside tool.
    return std::visit(UsesTool(), removal);
}

QString CleanItem::removalPreview() const
{
    // One overload per kind: a kind without its preview does not compile.
    struct Preview {
        const CleanItem& item;

        QString paths() const
        {
            // No paths means an empty preview instead of reading a first element that is not
            // there.
            if (item.urls.isEmpty())
                return {};
            QString text = FS::displayPath(item.urls.first());
            // Three paths show the first one followed by "and 2 more".
            if (item.urls.size() >= 2) {
                const QString more = QString::number(item.urls.size() - 1);
                text += L10n::text(" e altre " + more, " and " + more + " more");
            }
            return text;
        }
        QString operator()(const RemovalKind::Files&) const { return paths(); }
        QString operator()(const RemovalKind::EmptyTrash&) const { return paths(); }
        QString operator()(const RemovalKind::Docker& docker) const
        {
            // Only the first command of the target is shown; for volumes that is "volume prune
            // -af", not its fallback.
            return "docker " + DockerTargetInfo::commands(docker.target).first().join(' ');
        }
        // A model's name and a command's words come from tools and files: shown as a path is.
        QString operator()(const RemovalKind::Ollama& ollama) const
        {
            return FS::displayPath(ollama.root) + QString::fromUtf8(" · ollama rm ")
                   + NativePath::displayText(ollama.model);
        }
        QString operator()(const RemovalKind::Command& command) const
        {
            // Only the executable's last component is shown, so "/usr/bin/tool" with args "a b"
            // reads "tool a b".
            QStringList words{FS::lastComponent(command.exe)};
            words += command.args;
            return NativePath::displayText(words.join(' '));
        }
    };
    return std::visit(Preview{*this}, removal);
}

QString CleanItem::sizeText() const
{
    // An unknown size shows a dash instead of a formatted zero that would look measured.
    return sizeKnown ? formatBytes(size) : QString::fromUtf8("—");
}

QStringList CleanItem::sizedPaths() const
{
    // One overload per kind: a kind without its paths does not compile.
    struct Sized {
        const CleanItem& item;

        QStringList operator()(const RemovalKind::Files&) const { return item.urls; }
        QStringList operator()(const RemovalKind::Docker&) const { return item.urls; }
        QStringList operator()(const RemovalKind::Ollama&) const { return item.urls; }
        QStringList operator()(const RemovalKind::Command&) const { return item.urls; }
        QStringList operator()(const RemovalKind::EmptyTrash& trash) const
        {
            // Empty urls or a path that cannot be encoded gives no paths at all, not even the
            // items folder.
            const std::optional<QByteArray> items =
                item.urls.isEmpty() ? std::nullopt : NativePath::encode(item.urls.first());
            if (!items)
                return {};
            // The entries in one walk of their folder, as ever; the records
            // lie in "info", beside it.
            const QByteArray info = items->left(items->lastIndexOf('/')) + "/info/";
            QStringList paths{item.urls.first()};
            // Reserves the upper bound: the folder plus one path per entry and per orphan record.
            paths.reserve(1 + trash.seen.entries.size() + trash.seen.orphanRecords.size());
            for (const TrashContents::Entry& entry : trash.seen.entries) {
                // Each entry's record is its name plus ".trashinfo"; a name that does not decode
                // is left out.
                if (const std::optional<QString> text = NativePath::decode(info + entry.name + ".trashinfo"))
                    paths.append(*text);
            }
            for (const TrashContents::Entry& record : trash.seen.orphanRecords) {
                // An orphan record's name is already the record file's name, so nothing is
                // appended.
                if (const std::optional<QString> text = NativePath::decode(info + record.name))
                    paths.append(*text);
            }
            return paths;
        }
    };
    return std::visit(Sized{*this}, removal);
}
