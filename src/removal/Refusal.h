#pragma once

#include <QByteArray>
#include <QString>

// Why an entry is not removed: the safety guard's answer, and what the
// removal finds the entry holds of other file systems before anything is
// moved or removed. The deleter tells it for the entry it concerns; the scan
// leaves out what would be refused and tells why.
struct Refusal {
    enum class Reason {
        kept,        // a place the guard keeps, or a folder holding one ("Blocked for safety")
        outsideHome, // neither inside the home folder nor a whole entry of a temporary root
        trashFolder, // one of the Trash's own folders, which only the Trash item empties
        mounted,     // another volume, or another place bound there, is mounted at or below it
        subvolume,   // a btrfs subvolume is at or below it
        otherFileSystem, // another file system that is neither a mount nor a btrfs subvolume is at it
        unknown,     // the guard cannot tell: `why` says what could not be read
    };

    Reason reason = Reason::kept;
    // Where the mount or subvolume lies, relative to the entry; empty for the entry itself.
    QByteArray inside;
    // For `unknown`: what could not be read, in words.
    QString why;

    // The text that names the refusal for the entry at `nativePath`:
    // "Blocked for safety: ~/Documents", "~/x/mnt: another volume is mounted
    // here", "~/x/sub: a btrfs subvolume is inside"…, in the session's language.
    [[nodiscard]] QString text(const QByteArray& nativePath) const;
    // Only the reason, without the entry's path: "Blocked for safety"…
    [[nodiscard]] QString reasonText() const;
};
