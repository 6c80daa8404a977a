#include "Deleter.h"

#include "Location.h"
#include "Refusal.h"
#include "RemovalFailure.h"
#include "SafetyGuard.h"
#include "TreeRemoval.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "model/MountDeadline.h"
#include "model/OtherFileSystemText.h"
#include "platform/Installers.h"
#include "model/MountTable.h"
#include "model/NativePath.h"
#include "platform/Trash.h"
#include "platform/UserFolders.h"
#include "tools/Docker.h"
#include "tools/Ollama.h"
#include "tools/Shell.h"
#include "walk/MountSafe.h"
#include "walk/SysError.h"
#include "walk/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::chrono::seconds commandTimeLimit{900};

QString errorText(int code)
{
    return QString::fromStdString(systemErrorText(code));
}

// The "~" form of a path for error texts; bytes that are not UTF-8 stay visible.
QString shown(const QByteArray& nativePath)
{
    return FS::displayPath(NativePath::decode(nativePath).value_or(QString()));
}

// The same for a text that no bytes stand for.
QString shownRefused(const QString& text)
{
    return FS::displayPath(text);
}

QString shown(const Location& where)
{
    return where.faithful ? shown(where.nativePath) : shownRefused(where.path);
}

// Why an entry, or one below it, did not go.
struct EntryError {
    QByteArray below; // relative to the entry; empty for the entry itself
    QString reason;
};

// "<path>: <reason>" for an error met at or below the entry at `nativePath`.
QString errorLine(const QByteArray& nativePath, const EntryError& error)
{
    return shown(error.below.isEmpty() ? nativePath : nativePath + '/' + error.below) + QStringLiteral(": ")
           + error.reason;
}

EntryError fromFailure(const RemovalFailure& failure)
{
    return {failure.where, failure.reasonText()};
}

// Removes the entry `name` of the open folder: to the Trash, or for good with
// a second attempt after widening its folders. `originalPath` is where it lies.
std::optional<EntryError> removeAt(int folderFd, const QByteArray& name, const QByteArray& originalPath,
                                   Disposal disposal, bool installer)
{
    // This platform has one way to the Trash: a second way would be the same move.
    if (disposal == Disposal::toTrash) {
        if (std::optional<QString> error = Trash::moveEntry(folderFd, name, originalPath))
            return EntryError{{}, *error};
        return std::nullopt;
    }
    if (!TreeRemoval::remove(folderFd, name))
        return std::nullopt;
    TreeRemoval::widen(folderFd, name);
    const std::optional<RemovalFailure> second = TreeRemoval::remove(folderFd, name);
    if (!second)
        return std::nullopt;
    if (installer && Trash::moveEntry(folderFd, name, originalPath) == std::nullopt)
        return std::nullopt;
    return fromFailure(*second);
}

// Removes a located entry that the caller may remove.
std::optional<EntryError> removeLocated(const Location& where, Disposal disposal)
{
    if (!where.faithful)
        return EntryError{{}, NativePath::refusalText()};
    if (where.gone())
        return std::nullopt;
    if (!where.present())
        return EntryError{{}, errorText(where.error())};
    // Known before anything is removed: a failed attempt may already have
    // taken the bundle's Info.plist with it.
    const bool installer = disposal == Disposal::permanently && Installers::isMacOSInstaller(where.canonicalPath);
    return removeAt(where.folder.get(), where.name, where.canonicalNativePath, disposal, installer);
}

// Opens a located folder entry to list it: still the folder that was judged,
// and not a mount point put there since. Invalid, with `error`, otherwise.
UniqueFd openLocatedFolder(const Location& where, int& error)
{
    UniqueFd folder(MountSafe::open(where.folder.get(), where.name.constData(), O_RDONLY | O_DIRECTORY));
    error = folder ? 0 : errno;
    FileStatus own;
    if (!error && !FileStatus::read(folder.get(), "", false, own))
        error = errno;
    if (!error && (own.st.st_dev != where.entry.st.st_dev || own.st.st_ino != where.entry.st.st_ino))
        error = EAGAIN;
    if (!error && own.mountedIn(where.folderStatus))
        error = EBUSY;
    if (error)
        folder.reset();
    return folder;
}

// Empties a located folder entry by entry, the listing's bytes kept as they
// are; failures are appended to `errors` as "path: reason".
bool emptyFolder(const Location& where, Disposal disposal, QStringList& errors)
{
    int error = 0;
    const UniqueFd folder = openLocatedFolder(where, error);
    std::optional<std::vector<QByteArray>> names;
    if (folder)
        names = TreeRemoval::entryNames(folder.get(), error);
    if (!names) {
        errors.append(shown(where.nativePath) + QStringLiteral(": ") + errorText(error));
        return false;
    }
    bool failed = false;
    for (const QByteArray& name : *names) {
        const QByteArray originalPath = where.canonicalNativePath + '/' + name;
        if (const std::optional<EntryError> failure = removeAt(folder.get(), name, originalPath, disposal, false)) {
            errors.append(errorLine(where.nativePath + '/' + name, *failure));
            failed = true;
        }
    }
    return !failed;
}

// Empties the located Trash folder of what the scan found there and nothing
// else, for good: each entry only while it is still the one seen, then the
// records of those that went, and the records the scan found without an
// entry.
bool emptyTrash(const Location& where, const TrashContents& seen, QStringList& errors)
{
    int error = 0;
    const UniqueFd folder = openLocatedFolder(where, error);
    if (!folder) {
        errors.append(shown(where.nativePath) + QStringLiteral(": ") + errorText(error));
        return false;
    }
    QList<QByteArray> removed;
    bool failed = false;
    for (const TrashContents::Entry& entry : seen.entries) {
        const QByteArray originalPath = where.canonicalNativePath + '/' + entry.name;
        // Where below the entry its removal failed, told apart from the reason.
        QByteArray failedBelow;
        const auto remove = [&](int folderFd, const QByteArray& name) -> std::optional<QString> {
            failedBelow.clear();
            const std::optional<EntryError> failure = removeAt(folderFd, name, originalPath, Disposal::permanently, false);
            if (!failure)
                return std::nullopt;
            failedBelow = failure->below;
            return failure->reason;
        };
        bool went = false;
        if (const std::optional<QString> failure = Trash::removeSeen(folder.get(), entry, remove, went)) {
            errors.append(errorLine(where.nativePath + '/' + entry.name, {failedBelow, *failure}));
            failed = true;
        } else if (went) {
            removed.append(entry.name);
        }
    }
    Trash::forget(where.folder.get(), removed, seen.orphanRecords);
    return !failed;
}

// Docker's items first, in the order of their targets; every other item
// keeps its place.
int sortKey(const CleanItem& item)
{
    // One overload per kind: a kind without its place does not compile.
    struct Key {
        int operator()(const RemovalKind::Docker& docker) const { return static_cast<int>(docker.target); }
        int operator()(const RemovalKind::Files&) const { return 100; }
        int operator()(const RemovalKind::Ollama&) const { return 100; }
        int operator()(const RemovalKind::Command&) const { return 100; }
        int operator()(const RemovalKind::EmptyTrash&) const { return 100; }
    };
    return std::visit(Key(), item.removal);
}

// What every kind's removal works with, and where it reports.
struct DeleteRun {
    Disposal disposal;
    const SafetyGuard& guard;
    const Deleter::Progress& report;
    Deleter::Outcome& outcome;
};

const QString& progressEllipsis()
{
    static const QString text = QString::fromUtf8("…");
    return text;
}

void removeDocker(const CleanItem& item, const RemovalKind::Docker& docker, const DeleteRun& run)
{
    run.report(QStringLiteral("Docker: ") + item.name + progressEllipsis());
    const std::optional<QString> tool = Docker::executable();
    if (const std::optional<QString> error = Docker::remove(docker.target, tool))
        run.outcome.errors.append(item.name + QStringLiteral(": ") + *error);
    else
        run.outcome.deletedIDs.append(item.id);
}

void removeOllama(const CleanItem& item, const RemovalKind::Ollama& ollama, const DeleteRun& run)
{
    run.report(L10n::text(QStringLiteral("Ollama: elimino ") + ollama.model + progressEllipsis(),
                          QStringLiteral("Ollama: removing ") + ollama.model + progressEllipsis()));
    // A store path that no bytes stand for names no store: whatever it became once cleaned is not it.
    if (!NativePath::encode(ollama.root)) {
        run.outcome.errors.append(shownRefused(ollama.root) + QStringLiteral(": ") + NativePath::refusalText());
        return;
    }
    const QStringList errors = Ollama::remove(ollama, run.disposal, [&run](const QString& path) {
        return Deleter::removeGuarded(path, run.guard, run.disposal);
    });
    if (errors.isEmpty())
        run.outcome.deletedIDs.append(item.id);
    else
        run.outcome.errors.append(errors);
}

void runCommand(const CleanItem& item, const RemovalKind::Command& command, const DeleteRun& run)
{
    run.report(item.name + progressEllipsis());
    Shell::Result result = Shell::run(command.exe, command.args, commandTimeLimit);
    if (!result.ok() && result.needsAdmin()) {
        run.report(L10n::text(QStringLiteral("Serve la password di amministratore…"),
                              QStringLiteral("Administrator password needed…")));
        result = Shell::runAsAdmin(command.exe, command.args, commandTimeLimit);
    }
    if (result.ok())
        run.outcome.deletedIDs.append(item.id);
    else
        run.outcome.errors.append(item.name + QStringLiteral(": ") + result.message());
}

// The progress text of an item of paths follows the user's choice, also for
// the Trash item, which is emptied for good.
void reportPaths(const CleanItem& item, const DeleteRun& run)
{
    run.report(run.disposal == Disposal::toTrash
                   ? L10n::text(QStringLiteral("Sposto nel Cestino: "), QStringLiteral("Moving to Trash: ")) + item.name
                   : L10n::text(QStringLiteral("Elimino: "), QStringLiteral("Deleting: ")) + item.name);
}

// Judged and acted on: the same bytes, the same opened folder. `reach` is
// how far the kind of item reaches into each path; `act` removes what the
// item holds at a located path that is there, and says whether it all went.
// An item that holds another file system anywhere (a mount point of any kind,
// a bind mount of its own file system too, a btrfs subvolume) is refused
// whole, before anything is moved or removed: what is mounted there belongs
// elsewhere.
// Whether the place a path names answers. On a file system that a network
// or FUSE server serves, its status is read within the run's deadline first:
// a server that stopped answering since the scan holds no cleanup.
bool answers(const QString& path)
{
    const std::optional<QByteArray> native = NativePath::encode(path);
    if (!native)
        return true; // refused as it is, without a look
    return MountDeadline::run(path, MountDeadline::Read::lookUp, [native = *native] {
               FileStatus status;
               return FileStatus::read(AT_FDCWD, native.constData(), false, status);
           })
        .has_value();
}

template <typename Act>
void removePaths(const CleanItem& item, const DeleteRun& run, SafetyGuard::Reach reach, const Act& act)
{
    struct Judged {
        Location where;
        std::optional<QString> refusal; // else acted on, when there
    };
    std::vector<Judged> judged;
    judged.reserve(size_t(item.urls.size()));
    // Read for each item: a mount made since the last one is known here.
    const MountTable mounts = MountTable::read();
    bool holdsOtherFileSystem = false;
    for (const QString& url : item.urls) {
        if (!answers(url)) {
            // Nothing of it is looked at further: every look would wait as long.
            Judged silent{Location{}, FS::displayPath(FS::standardized(url)) + QStringLiteral(": ")
                                          + OtherFileSystemText::notAnswering()};
            judged.push_back(std::move(silent));
            continue;
        }
        Judged path{Location::of(url), std::nullopt};
        const Location& where = path.where;
        if (!where.faithful) {
            path.refusal = shown(where) + QStringLiteral(": ") + NativePath::refusalText();
        } else if (const std::optional<Refusal> refusal = run.guard.removalRefusal(where, reach, mounts)) {
            path.refusal = refusal->text(where.nativePath);
            holdsOtherFileSystem = holdsOtherFileSystem || refusal->reason == Refusal::Reason::mounted
                                   || refusal->reason == Refusal::Reason::subvolume
                                   || refusal->reason == Refusal::Reason::otherFileSystem;
        }
        judged.push_back(std::move(path));
    }

    Deleter::Outcome& outcome = run.outcome;
    bool failed = holdsOtherFileSystem;
    for (const Judged& path : judged) {
        if (path.refusal) {
            outcome.errors.append(*path.refusal);
            failed = true;
        } else if (!holdsOtherFileSystem && path.where.present() && !act(path.where)) {
            failed = true;
        }
        // An entry already gone is no failure; a dangling link is still there and goes.
    }
    if (!failed)
        outcome.deletedIDs.append(item.id);
}

void removeFiles(const CleanItem& item, const DeleteRun& run)
{
    reportPaths(item, run);
    removePaths(item, run, item.contentsOnly ? SafetyGuard::Reach::contents : SafetyGuard::Reach::whole,
                [&](const Location& where) {
                    if (item.contentsOnly)
                        return emptyFolder(where, run.disposal, run.outcome.errors);
                    if (const std::optional<EntryError> error = removeLocated(where, run.disposal)) {
                        run.outcome.errors.append(error->below.isEmpty() ? shown(where) + QStringLiteral(": ") + error->reason
                                                                         : errorLine(where.nativePath, *error));
                        return false;
                    }
                    return true;
                });
}

// What is already in the Trash is deleted for good.
void removeTrashItem(const CleanItem& item, const RemovalKind::EmptyTrash& trash, const DeleteRun& run)
{
    reportPaths(item, run);
    removePaths(item, run, SafetyGuard::Reach::trashItems,
                [&](const Location& where) { return emptyTrash(where, trash.seen, run.outcome.errors); });
}

// One function per kind of removal: a kind without its function does not compile.
struct RemovalOfKind {
    const CleanItem& item;
    const DeleteRun& run;

    void operator()(const RemovalKind::Files&) const { removeFiles(item, run); }
    void operator()(const RemovalKind::Docker& docker) const { removeDocker(item, docker, run); }
    void operator()(const RemovalKind::Ollama& ollama) const { removeOllama(item, ollama, run); }
    void operator()(const RemovalKind::Command& command) const { runCommand(item, command, run); }
    void operator()(const RemovalKind::EmptyTrash& trash) const { removeTrashItem(item, trash, run); }
};

}

namespace Deleter {

Outcome deleteItems(const QList<CleanItem>& items, Disposal disposal, const QStringList& projectRoots,
                    const Progress& progress)
{
    const Progress report = [&progress](const QString& text) {
        if (progress)
            progress(text);
    };
    QList<CleanItem> ordered = items;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const CleanItem& a, const CleanItem& b) { return sortKey(a) < sortKey(b); });

    Outcome outcome;
    // Reads of a place that a network or FUSE server serves wait at most the
    // deadline, on this run's thread.
    const MountTable mounts = MountTable::read();
    MountDeadline::Place served;
    if (mounts.anyServedFromElsewhere())
        served = [&mounts](const QByteArray& path) { return mounts.servedFromElsewhereAt(path); };
    const MountDeadline deadline(std::move(served));
    // The places the guard keeps, read once for the whole run.
    const SafetyGuard guard(projectRoots, UserFolders::read());
    const DeleteRun run{disposal, guard, report, outcome};
    for (const CleanItem& item : std::as_const(ordered))
        std::visit(RemovalOfKind{item, run}, item.removal);
    return outcome;
}

std::optional<QString> removeGuarded(const QString& path, const SafetyGuard& guard, Disposal disposal)
{
    if (!answers(path))
        return OtherFileSystemText::notAnswering();
    const Location where = Location::of(path);
    if (!where.faithful)
        return NativePath::refusalText();
    if (const std::optional<Refusal> refusal =
            guard.removalRefusal(where, SafetyGuard::Reach::whole, MountTable::read())) {
        switch (refusal->reason) {
        case Refusal::Reason::kept:
        case Refusal::Reason::outsideHome:
        case Refusal::Reason::trashFolder:
            return refusal->reasonText();
        case Refusal::Reason::mounted:
        case Refusal::Reason::subvolume:
        case Refusal::Reason::otherFileSystem:
        case Refusal::Reason::unknown:
            return refusal->text(where.nativePath);
        }
    }
    if (const std::optional<EntryError> error = removeLocated(where, disposal))
        return error->below.isEmpty() ? error->reason : errorLine(where.nativePath, *error);
    return std::nullopt;
}

}
