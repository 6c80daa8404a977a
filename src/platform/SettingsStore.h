#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The user defaults: one JSON object per file (the application's own, and the
// older product's suite that the migration reads). Values keep their types
// (Bool, integer, text, list, map, data as {"$data": base64}); an empty list
// stays an empty list.
//
// Nothing the file holds is lost by a write. Each write takes the lock, reads
// the file again and changes only the keys it was asked to; every other value
// stays as it was written, byte for byte (`null`, a number too large for a
// double). A file that cannot be read as a whole is never overwritten: the
// write that would replace it first sets it aside under a name of its own in
// the same folder, says so on standard error, and starts a fresh file. A write
// that cannot be made now (the lock held past `lockWait`, something other than
// a file in the file's place, a folder or file system that takes no writes, a
// failed save) keeps its change in memory for the next write, and the reads of
// this object see it; standard error says why, in the system's words where the
// folder refuses (permission denied, no space left, a read-only file system).
class SettingsStore {
public:
    // What was found at the file's place at the last read.
    enum class State {
        absent,   // nothing yet: reads as empty
        read,     // a JSON object, read as a whole
        damaged,  // a file that cannot be read as a whole: reads as empty, set aside by the next write
        unusable, // something else (a FIFO, a device, a folder, a dangling link) or a file that cannot be
                  // opened: reads as empty and is never replaced
    };

    // A settings file is small; anything longer than this is not one.
    static constexpr qint64 sizeBound = 64 * 1024 * 1024;
    // How long a write waits for another writer's lock before it keeps its change for later.
    static constexpr std::chrono::milliseconds lockWait{1000};

    // What a merging write makes of the value the file holds at the moment of
    // writing (an invalid variant when it holds none): the value to store, or
    // none to remove the key.
    using Merge = std::function<std::optional<QVariant>(const QVariant& stored)>;
    // Whether the value the file holds must be kept before a merge replaces
    // it, because the merge cannot carry all of it over (a list it can read
    // only in part, or not at all).
    using KeepAside = std::function<bool(const QVariant& stored)>;

    // Reads the file at `path` now, without blocking on whatever is there.
    explicit SettingsStore(QString path);
    // Makes one last attempt at changes kept in memory.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The application's own settings file, and the older product's suite.
    static QString applicationPath();
    static QString legacySuitePath();
    static std::unique_ptr<SettingsStore> application();
    static std::unique_ptr<SettingsStore> legacySuite();
    // Tests point both files into a fixture folder.
    static void setFolderForTesting(const QString& folder);

    const QString& path() const { return path_; }
    State state() const { return state_; }

    // The stored object (an invalid variant when absent or `null`).
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;

    // Each changes the key and writes the file at once; false when the change
    // is kept in memory for the next write.
    bool setValue(const QString& key, const QVariant& value);
    bool remove(const QString& key);
    // Changes the key from what the file holds under the lock, so that what
    // another process stored since this one read it is merged, not replaced.
    // `merge` runs at each attempt and for each read of a change kept for
    // later: it must depend on nothing but its argument. When `keepAside`
    // answers true for the value the file holds, that value's text is first
    // written, as the file holds it, to a file of its own beside it (named
    // like a set-aside file, with the key), and standard error says so; when
    // it cannot be, the change is kept for later.
    bool merge(const QString& key, Merge merge, KeepAside keepAside = {});
    // Stores each of `keys` that the file lacks at the moment of writing and
    // `other` holds, exactly as `other` holds it; one write.
    bool copyAbsent(const SettingsStore& other, const QStringList& keys);
    // Reads the file again (what other writers stored since); changes kept in
    // memory still apply on top.
    void reload();
    // Another attempt at the changes kept in memory (the destructor makes the
    // last one); true when none is left.
    bool writePending();

private:
    // One change: the key's new JSON text, or none to remove it; or what a
    // merge makes of the value found.
    struct Change {
        QString key;
        std::optional<QByteArray> json;
        bool onlyIfAbsent = false;
        Merge merge = {};
        KeepAside keepAside = {};
    };
    using Members = QMap<QString, QByteArray>; // key -> the value's JSON text as written

    bool change(QList<Change> changes);
    bool keepForLater(const QString& reason);
    Members current() const;
    static void apply(const QList<Change>& changes, Members& members);

    QString path_;
    State state_ = State::absent;
    Members known_; // the file as last read or written as a whole
    QList<Change> pending_;
    bool toldKept_ = false;
};
