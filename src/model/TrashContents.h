#pragma once

#include <QByteArray>
#include <QList>

#include <sys/stat.h>

// What one look at the home Trash found: every entry of its "files" folder,
// and the records of its "info" folder that had no entry there. Emptying the
// Trash removes these and nothing else, each only while it is still the very
// file that was seen: a name may come to hold another file in the meantime
// (restored, then trashed again; or trashed after the look).
struct TrashContents {
    // One entry by its name's bytes and by which file it was: device, inode
    // and the time of its last status change (a rename into the Trash or any
    // change sets it, so a reused inode number does not pass for the same file).
    struct Entry {
        QByteArray name;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 changed = 0; // nanoseconds since the epoch

        static Entry of(const QByteArray& name, const struct stat& st)
        {
            return {name, quint64(st.st_dev), quint64(st.st_ino),
                    qint64(st.st_ctim.tv_sec) * 1000000000 + qint64(st.st_ctim.tv_nsec)};
        }
        // Whether `st` (taken without following a link) is still this entry.
        [[nodiscard]] bool isStill(const struct stat& st) const { return of(name, st) == *this; }

        bool operator==(const Entry&) const = default;
    };

    QList<Entry> entries;       // of "files", hidden names included
    QList<Entry> orphanRecords; // of "info", ".trashinfo" files whose entry was missing

    bool operator==(const TrashContents&) const = default;
};
