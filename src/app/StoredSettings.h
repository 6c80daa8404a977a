#pragma once

#include "app/HistoryEntry.h"
#include "platform/SettingsStore.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <memory>
#include <optional>

// The settings the user keeps, in the application's settings file: the one
// table of keys with their defaults and read rules, the readers, the one-time
// migration from the older product's suite, and the writes. No other code
// spells a key. A value of the wrong type counts as absent and gives the
// default; reading writes nothing. Every write goes to the file at once
// (a write that cannot be made now is kept for the next, see SettingsStore).
//
// Two processes may share the file (two starts that do not see each other's
// single-instance lock). The history and the ignored items are lists both add
// to, so their writes merge with what the file holds at that moment, entry by
// entry (history entries by id, ignored items by id): what the other process
// added stays, and what was removed here since it was read (Reset, an item no
// longer ignored) is removed, also when the other process still holds it.
class StoredSettings {
public:
    enum class Key {
        moveToTrash,
        projectRoots,
        largeThresholdMB,
        downloadsDays,
        tempDays,
        wholeHome,
        ignored,
        ignoredNames,
        history,
        showMenuBar,
        lowSpaceAlert,
        lowSpaceGB,
        language,
        onboardingDone,
        skippedUpdateVersion,
        migratedFromQuillabrenz,
    };

    // The application's settings file, read now.
    StoredSettings();
    explicit StoredSettings(std::unique_ptr<SettingsStore> file);
    StoredSettings(StoredSettings&& other) noexcept;
    ~StoredSettings();

    // Each setting by its key's rule: an absent or unusable value gives the
    // key's default. Reading the history or the ignored items also notes what
    // the later writes of that key start from.
    bool flag(Key key) const;
    qint64 integer(Key key) const;
    QString text(Key key) const;
    QStringList projectRoots() const;
    QSet<QString> ignored() const;
    QMap<QString, QString> ignoredNames() const;
    QList<HistoryEntry> history() const;
    // Read afresh from the file at each call: the version the user chose to skip.
    std::optional<QString> skippedUpdateVersion();
    // Read afresh from the file: the Boolean stored under "showMenuBar"; none
    // when it is absent or of another kind.
    std::optional<bool> showMenuBarAsStored();

    // Copies the older suite's settings that this file lacks, once per user:
    // the flag is stored before anything is copied, so an interrupted start
    // never copies again. The copies take effect at the next start.
    void migrateFromLegacySuite();

    // Stores a Boolean, integer, text or list setting as it is given.
    void write(Key key, const QVariant& value);
    // These three merge with what the file holds (see above); what was read
    // or written last is what they start from. The ignored items are stored
    // sorted by code point (capitals before small letters).
    void writeIgnored(const QSet<QString>& ids);
    void writeIgnoredNames(const QMap<QString, QString>& names);
    // The list in its stored form; one that cannot be encoded removes the key.
    void writeHistory(const QList<HistoryEntry>& entries);
    // Another attempt at the writes the file could not take when they were
    // made (its lock held by another writer, say); true when none is left.
    bool writePending();

    // "projectRoots": the stored list (an empty one stays empty), else the
    // built-in project folders under the home folder that exist.
    static QStringList loadProjectRoots(const SettingsStore& file);
    // "history": empty when absent or unreadable.
    static QList<HistoryEntry> loadHistory(const SettingsStore& file);

    // Lets the texts' language decision take the "language" value as this
    // object read it, so that the start reads the file once; called at
    // start, before any text is built.
    void installLanguageReader() const;

private:
    QVariant valueOf(Key key) const;

    std::unique_ptr<SettingsStore> file_;
    // What this object last read or wrote of the merged keys: the changes a
    // write makes are those between this and what it is given.
    mutable std::optional<QSet<QUuid>> historyBase_;
    mutable std::optional<QSet<QString>> ignoredBase_;
    mutable std::optional<QMap<QString, QString>> ignoredNamesBase_;
};
