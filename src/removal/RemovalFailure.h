#pragma once

#include <QByteArray>
#include <QString>

// What first stopped the removal of an entry: which entry below it, and why,
// as the removal knows it. The words say more than the system's message
// where the removal knows the cause.
struct RemovalFailure {
    enum class Cause {
        system,          // the system's error, `error` says which
        mounted,         // another volume, or another place bound there, is mounted at it
        subvolume,       // a btrfs subvolume
        otherFileSystem, // another file system, neither a mount nor a btrfs subvolume
        locked,          // the immutable or append-only attribute keeps it
        changed,         // it was moved or replaced while it was being removed
    };

    int error = 0; // the errno of the failed call
    Cause cause = Cause::system;
    QByteArray where; // relative to the removed entry; empty for the entry itself

    // The reason in words, in the session's language.
    [[nodiscard]] QString reasonText() const;
};
