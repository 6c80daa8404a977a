#pragma once

#include "Refusal.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

struct Location;
class MountTable;
class UserFolders;

// The last test before anything is removed. Whatever a probe offers, removal
// happens only inside the temporary roots, as an installer directly in the
// system application folder, or inside the home folder away from the user's
// documents, settings, data, keys and project folders; never to the Trash's
// own folders, whole or emptied, but by the Trash item.
//
// It knows the places it keeps by what they are, device and inode, never by
// how a path spells them: the home folder and every folder above it, the
// protected folders, the base folders of the desktop ($XDG_DATA_HOME,
// $XDG_CONFIG_HOME, $XDG_STATE_HOME wherever they point, and ~/.local,
// ~/.local/share, ~/.config, ~/.local/state), the user folders that
// user-dirs.dirs names, the Trash's folders and the project folders. An
// entry that is one of them, or holds one of them, is refused first, before
// any other rule: the home bound again under /tmp is still the home. Whether
// an entry lies inside the home folder is found by climbing from the folder
// that holds it to the home folder's own identity, so a home reached through
// a link, or through a bind mount, is the same place. Where it cannot tell,
// it refuses and says why.
class SafetyGuard {
public:
    // How far a removal reaches into the located entry.
    enum class Reach {
        whole,      // the entry itself
        contents,   // what the folder holds, the folder kept
        trashItems, // the home Trash's entries, by the Trash item
    };

    // Gathers the places it keeps as they are now: once per deletion run or
    // per scan, never once per path.
    SafetyGuard(const QStringList& projectRoots, const UserFolders& userFolders);

    // Why the located entry may not be removed as `reach` says; nothing when
    // it may. No side effects.
    [[nodiscard]] std::optional<Refusal> refusal(const Location& location, Reach reach) const;
    // The whole judgement before anything is moved or removed: the guard's,
    // then what the entry holds of other file systems, which a removal never
    // crosses nor carries away: a mount of any kind (from `mounts`; refused
    // where the table cannot tell) and, on btrfs, a subvolume. The deleter
    // makes it for every path, and the scan for every offered one. Without
    // `lookThrough`, a folder on btrfs is not walked through for subvolumes:
    // for a caller whose own walk of it tells when that look is needed.
    [[nodiscard]] std::optional<Refusal> removalRefusal(const Location& location, Reach reach, const MountTable& mounts,
                                                        bool lookThrough = true) const;

    // Paths relative to the home folder that are never removed as a whole.
    [[nodiscard]] static QStringList protectedPaths();
    // Direct children of the home folder that may be removed as a whole.
    [[nodiscard]] static QStringList removableHomeFolders();

private:
    using Identity = std::pair<quint64, quint64>; // device, inode
    enum class Kept {
        always,    // never removed or emptied: the home folder, a project folder
        wholeOnly, // never removed whole; its entries may be emptied where the rules allow
    };
    struct TempRoot {
        QString path;     // links resolved
        quint64 mount = 0; // the mount it lies on; its whole entries lie on it too
    };

    std::optional<Identity> home_;
    QString homeUnreadable_; // why the home folder's identity is unknown
    QHash<Identity, Kept> kept_;
    QSet<Identity> holders_; // every folder above a kept place
    QSet<QString> keptPaths_; // how the kept places are named, for entries that are not there
    QList<TempRoot> tempRoots_;
    QString applications_; // the system application folder, links resolved

    // How many folders up from the open folder the home folder lies: 0 when
    // it is the home folder, nothing when the way up ends at the root
    // without meeting it. False with `error` when a step cannot be read.
    bool stepsToHome(int folderFd, std::optional<int>& steps, int& error) const;
    std::optional<Refusal> outsideHomeRefusal(const Location& location, bool contentsOnly) const;
};
