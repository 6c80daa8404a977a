/*
 * Checks how AppModel reads, defaults, migrates and writes its settings file through SettingsStore
 * and StoredSettings. Each test points the store at a folder under home with setFolderForTesting,
 * writes raw JSON or stored values, builds a model with makeModel, then checks what the model
 * reads and what ends up on disk. Many cases cover recovery: unusable values fall back to
 * defaults, while a damaged file or an unreadable history is copied aside before it is
 * overwritten, and a blocked write is kept for the next one. Others open two models or two
 * processes on one file to show that each write keeps what the other added or removed.
 */
#include "AppTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>

namespace {

using namespace AppTest;

// Adds helpers that look at the settings file and its folder directly, beside the model's own
// view.
class Settings : public ModelTest {
protected:
    // Starts from a settings file with exactly this JSON text.
    void storeJson(const QByteArray& json) { TestSupport::writeText(SettingsStore::applicationPath(), json); }

    // The settings file's bytes as they are on disk.
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        // A failed open is reported as a test failure, and the read that follows gives an empty
        // result.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    // The entries of the settings folder other than the settings file itself.
    static QStringList otherEntries()
    {
        const QFileInfo settings(SettingsStore::applicationPath());
        QStringList names =
            settings.dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(settings.fileName());
        return names;
    }

    // The lines of standard error that tell of a settings file set aside.
    static int setAsideLines(const std::string& errors)
    {
        // Counts the lines that report a file set aside, so a test can require the report exactly
        // once.
        return int(QString::fromStdString(errors).split('\n').filter("could not be read as a whole").size());
    }
};

TEST_F(Settings, FirstStartGivesTheDefaultsAndWritesOnlyTheMigrationFlag)
{
    // Two candidate folders exist. git exists only as a file, so it is not taken as a project
    // root.
    TestSupport::makeDir(home("code"));
    TestSupport::makeDir(home("Projects"));
    TestSupport::writeText(home("git"), "a file, not a folder");
    // The login item state is read at startup; reading it must not call the login item.
    fakes.loginItemEnabled = true;

    const auto model = makeModel();
    EXPECT_EQ(model->tab(), AppModel::Tab::clean);
    EXPECT_EQ(model->phase(), AppModel::Phase::idle);
    EXPECT_EQ(model->progressMessage(), "");
    EXPECT_FALSE(model->progressFraction());
    EXPECT_TRUE(model->items().isEmpty());
    EXPECT_TRUE(model->selection().isEmpty());
    EXPECT_FALSE(model->hasScanned());
    EXPECT_EQ(model->sortOrder(), SortOrder::size);
    EXPECT_EQ(model->minAgeDays(), 0);
    // Disk space is read while the model is built, before any scan.
    EXPECT_EQ(model->disk().available, fakes.available.load());

    EXPECT_FALSE(model->moveToTrash());
    // The built-in candidates that exist, in candidate order.
    EXPECT_EQ(model->projectRoots(), (QStringList{home("Projects"), home("code")}));
    EXPECT_EQ(model->largeThresholdMB(), 1000);
    EXPECT_EQ(model->downloadsDays(), 90);
    EXPECT_EQ(model->tempDays(), 3);
    EXPECT_TRUE(model->wholeHome());
    EXPECT_TRUE(model->ignored().isEmpty());
    EXPECT_TRUE(model->ignoredNames().isEmpty());
    EXPECT_TRUE(model->history().isEmpty());
    EXPECT_TRUE(model->showMenuBar());
    EXPECT_FALSE(model->lowSpaceAlert());
    EXPECT_EQ(model->lowSpaceGB(), 20);
    EXPECT_EQ(model->language(), "system");
    EXPECT_TRUE(model->launchAtLogin());
    EXPECT_TRUE(fakes.loginItemCalls.isEmpty()); // reading the state changes nothing

    // The first start stores none of the defaults, only the migration flag.
    EXPECT_EQ(storedKeys(), QStringList{"migratedFromQuillabrenz"});
    EXPECT_EQ(stored()->value("migratedFromQuillabrenz"), QVariant(true));
}

TEST_F(Settings, ValuesOfTheWrongTypeGiveTheDefaultsAndLooseBooleansReadLoosely)
{
    struct Case {
        const char* json;
        std::function<QVariant(const AppModel&)> read;
        QVariant expected;
    };
    const auto trash = [](const AppModel& m) { return QVariant(m.moveToTrash()); };
    const auto whole = [](const AppModel& m) { return QVariant(m.wholeHome()); };
    const auto large = [](const AppModel& m) { return QVariant(m.largeThresholdMB()); };
    const auto alert = [](const AppModel& m) { return QVariant(m.lowSpaceAlert()); };
    const auto menu = [](const AppModel& m) { return QVariant(m.showMenuBar()); };
    const auto names = [](const AppModel& m) { return QVariant(qsizetype(m.ignoredNames().size())); };
    const auto ignored = [](const AppModel& m) { return QVariant(qsizetype(m.ignored().size())); };
    const auto language = [](const AppModel& m) { return QVariant(m.language()); };
    const auto gb = [](const AppModel& m) { return QVariant(m.lowSpaceGB()); };
    // Strict keys accept only their own JSON type, so a number is never a Boolean and a fraction
    // is never a whole number. moveToTrash and lowSpaceAlert read texts and numbers loosely. A map
    // or list with one member of the wrong type is rejected whole.
    const QList<Case> cases{
        {R"({"wholeHome": "no"})", whole, true},         // strict: a text is no Boolean
        {R"({"wholeHome": 0})", whole, true},            // nor is a number
        {R"({"wholeHome": false})", whole, false},
        {R"({"showMenuBar": 0})", menu, true},
        {R"({"largeThresholdMB": "500"})", large, qint64(1000)},
        {R"({"largeThresholdMB": 2.5})", large, qint64(1000)},
        {R"({"largeThresholdMB": true})", large, qint64(1000)},
        {R"({"largeThresholdMB": 250})", large, qint64(250)},
        {R"({"lowSpaceGB": [5]})", gb, qint64(20)},
        {R"({"moveToTrash": "YES"})", trash, true},     // loose: texts and numbers count
        {R"({"moveToTrash": 1})", trash, true},
        {R"({"moveToTrash": "0"})", trash, false},
        {R"({"moveToTrash": [true]})", trash, false},
        {R"({"lowSpaceAlert": "true"})", alert, true},
        {R"({"ignoredNames": {"a": "A", "b": 3}})", names, qsizetype(0)},
        {R"({"ignoredNames": {"a": "A"}})", names, qsizetype(1)},
        {R"({"ignored": ["a", 1]})", ignored, qsizetype(0)},
        {R"({"ignored": "a"})", ignored, qsizetype(0)},
        {R"({"language": ["it"]})", language, QString("system")},
        {R"({"language": "it"})", language, QString("it")},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case uses its own folder, so a file from an earlier case cannot be read.
        SettingsStore::setFolderForTesting(home("config-" + QString::number(n++)));
        storeJson(c.json);
        const auto model = makeModel();
        EXPECT_EQ(c.read(*model), c.expected) << c.json;
        // Nothing is written back: the key and the migration flag, no more.
        EXPECT_EQ(storedKeys().size(), 2) << c.json;
    }
}

TEST_F(Settings, StoredProjectRootsAreUsedAsTheyAreAndAnEmptyListStaysEmpty)
{
    TestSupport::makeDir(home("code"));
    // The code folder exists, yet an empty stored list stays empty rather than falling back to the
    // candidates.
    storeJson(R"({"projectRoots": []})");
    EXPECT_TRUE(makeModel()->projectRoots().isEmpty());

    SettingsStore::setFolderForTesting(home("config-2"));
    storeJson(R"({"projectRoots": ["/srv/work/", "/missing/folder"]})");
    // Stored roots are used without checking they exist; only the trailing slash is dropped.
    EXPECT_EQ(makeModel()->projectRoots(), (QStringList{"/srv/work", "/missing/folder"}));

    SettingsStore::setFolderForTesting(home("config-3"));
    storeJson(R"({"projectRoots": "/srv/work"})"); // not a list: the candidates
    EXPECT_EQ(makeModel()->projectRoots(), QStringList{home("code")});
}

TEST_F(Settings, MigrationCopiesOnlyAbsentKeysOnceAndTakesEffectAtTheNextStart)
{
    // The older suite holds five keys, and only some of them are migrated; tempDays already exists
    // in the new file.
    TestSupport::writeText(SettingsStore::legacySuitePath(),
                           R"({"moveToTrash": true, "tempDays": 7, "largeThresholdMB": 500, "language": "it",
                               "lowSpaceGB": 50})");
    // Set first so the migration must keep it rather than take the older suite's 7.
    storeJson(R"({"tempDays": 1})");

    const auto first = makeModel();
    EXPECT_FALSE(first->moveToTrash()); // the values read before the migration
    EXPECT_EQ(first->largeThresholdMB(), 1000);
    const auto settings = stored();
    EXPECT_EQ(settings->value("moveToTrash"), QVariant(true));
    EXPECT_EQ(settings->value("largeThresholdMB").toLongLong(), 500);
    EXPECT_EQ(settings->value("tempDays").toLongLong(), 1); // the current value stays
    EXPECT_FALSE(settings->contains("language"));           // not one of the migrated keys
    EXPECT_FALSE(settings->contains("lowSpaceGB"));
    EXPECT_EQ(settings->value("migratedFromQuillabrenz"), QVariant(true));

    // The values migrated by the first start are read by the second.
    const auto second = makeModel();
    EXPECT_TRUE(second->moveToTrash());
    EXPECT_EQ(second->largeThresholdMB(), 500);
    EXPECT_EQ(second->tempDays(), 1);

    // Once per user: a key removed afterwards is not copied again.
    settings->remove("moveToTrash");
    // The stored flag stops a second copy, so the removed key stays absent and reads as its
    // default.
    const auto third = makeModel();
    EXPECT_FALSE(stored()->contains("moveToTrash"));
    EXPECT_FALSE(third->moveToTrash());
}

TEST_F(Settings, UnreadableOlderSuiteCopiesNothingButStillSetsTheFlag)
{
    TestSupport::writeText(SettingsStore::legacySuitePath(), "{ not json");
    const auto model = makeModel();
    // Parsing fails, so nothing is copied, but the flag is stored all the same.
    EXPECT_EQ(storedKeys(), QStringList{"migratedFromQuillabrenz"});
}

TEST_F(Settings, HistoryRoundTripInItsStoredForm)
{
    HistoryEntry first;
    // Half a second past midnight on 2 January 2001, one day after the start of the stored clock:
    // 86400 + 0.5 = 86400.5 seconds.
    first.date = QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), Qt::UTC);
    first.bytes = 6'000'000'000;
    first.count = 3;
    first.disposal = Disposal::toTrash;
    first.emptiedTrashBytes = 1'000'000'000;
    HistoryEntry second;
    second.date = QDateTime(QDate(2024, 5, 10), QTime(12, 30, 15, 250), Qt::UTC);
    second.bytes = 123;
    // Keeps the default disposal and emptiedTrashBytes, which must also come back unchanged.
    second.count = 1;
    {
        const auto model = makeModel();
        QSignalSpy changed(model.get(), &AppModel::historyChanged);
        model->setHistory({first, second});
        // One signal for the single setHistory call; the model goes out of scope right after.
        EXPECT_EQ(changed.count(), 1);
    }

    const QJsonArray array = QJsonDocument::fromJson(stored()->value("history").toByteArray()).array();
    ASSERT_EQ(array.size(), 2);
    const QJsonObject object = array.first().toObject();
    // QJsonObject lists its keys sorted, and the disposal is stored as the Boolean movedToTrash.
    EXPECT_EQ(object.keys(), (QStringList{"bytes", "count", "date", "emptiedTrashBytes", "id", "movedToTrash"}));
    // Stored upper-case and without braces.
    EXPECT_EQ(object.value("id").toString(), first.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(object.value("date").toDouble(), 86400.5); // seconds since 1 January 2001
    EXPECT_EQ(object.value("bytes").toInteger(), 6'000'000'000);
    EXPECT_EQ(object.value("movedToTrash"), QJsonValue(true));
    EXPECT_EQ(object.value("emptiedTrashBytes").toInteger(), 1'000'000'000);

    const auto model = makeModel();
    ASSERT_EQ(model->history().size(), 2);
    // A new model reads the file again. Every field survives, dates to the millisecond included.
    for (int i = 0; i < 2; ++i) {
        const HistoryEntry& read = model->history()[i];
        const HistoryEntry& written = i == 0 ? first : second;
        EXPECT_EQ(read.id, written.id);
        EXPECT_EQ(read.date, written.date);
        EXPECT_EQ(read.bytes, written.bytes);
        EXPECT_EQ(read.count, written.count);
        EXPECT_EQ(read.disposal, written.disposal);
        EXPECT_EQ(read.emptiedTrashBytes, written.emptiedTrashBytes);
    }
}

// What emptying the Trash freed is a figure of its own beside the moved
// bytes: a history of an earlier version, written without it, reads as
// nothing emptied; one that cannot be true leaves its entry out.
TEST_F(Settings, WhatEmptyingTheTrashFreedIsReadBesideTheMovedBytes)
{
    const struct {
        const char* emptied; // the key's value, or nothing for none
        bool kept;
        qint64 freedSoFar;
    } cases[] = {
        {nullptr, true, 0},
        {"400", true, 400},
        {"1000", true, 1000},
        {"1001", false, 0},
        {"-1", false, 0},
        {"\"400\"", false, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SettingsStore::setFolderForTesting(home("config-" + QString::number(n++)));
        QByteArray entry = R"({"id":"0F0E9D1C-2B3A-4C5D-8E7F-60718293A4B5","date":737000000,"bytes":1000,"count":2,"movedToTrash":true)";
        if (c.emptied)
            entry += ",\"emptiedTrashBytes\":" + QByteArray(c.emptied);
        // Stored raw, so the model reads exactly these bytes.
        stored()->setValue("history", QByteArray("[" + entry + "}]"));
        const auto model = makeModel();
        SCOPED_TRACE(c.emptied ? c.emptied : "absent");
        EXPECT_EQ(model->history().size(), c.kept ? 1 : 0);
        EXPECT_EQ(model->freedSoFar(), c.freedSoFar);
    }
}

// One entry of a wrong type (a text for bytes, a fraction, Infinity, null, an
// id of a megabyte) made the whole history unreadable: the sheet showed
// nothing, "freed so far" read zero, and the next cleanup wrote a history of
// its own entry alone, the others lost. Now such an entry is skipped and the
// rest is read; what cannot be read is kept in a file of its own before the
// next write replaces it, and stays stored until then.
TEST_F(Settings, AHistoryEntryThatCannotBeReadIsSkippedAndKeptAsideBeforeTheNextWrite)
{
    const QByteArray good = R"({"id":"0F0E9D1C-2B3A-4C5D-8E7F-60718293A4B5","date":1.5,"bytes":1000,"count":1,"movedToTrash":false})";
    // fields and otherId build a second entry, and each case splices one bad field into it.
    const QByteArray fields = R"("date":1.5,"count":1,"movedToTrash":false)";
    const QByteArray otherId = R"("id":"1A2B3C4D-2B3A-4C5D-8E7F-60718293A4B5")";
    struct Case {
        const char* what;
        QByteArray data;
        int read;       // entries read
        qint64 freed;   // "freed so far"
        bool keptAside; // before the next write
    };
    // Each case gives what is read, the freed total and whether the stored value is copied aside.
    // Only a history read whole, duplicates included, is not set aside.
    const QList<Case> cases{
        {"bytes as a text", "[" + good + R"(,{)" + otherId + R"(,"bytes":"123",)" + fields + "}]", 1, 1000, true},
        {"bytes as a fraction", "[" + good + R"(,{)" + otherId + R"(,"bytes":1.5,)" + fields + "}]", 1, 1000, true},
        {"bytes as Infinity", "[" + good + R"(,{)" + otherId + R"(,"bytes":Infinity,)" + fields + "}]", 1, 1000, true},
        {"bytes as null", "[" + good + R"(,{)" + otherId + R"(,"bytes":null,)" + fields + "}]", 1, 1000, true},
        {"no count", "[" + good + R"(,{)" + otherId + R"(,"bytes":5,"date":1.5,"movedToTrash":false}])", 1, 1000, true},
        {"a date as a text", "[" + good + R"(,{)" + otherId + R"(,"bytes":5,"date":"today","count":1,"movedToTrash":false}])", 1, 1000, true},
        {"a Boolean as a number", "[" + good + R"(,{)" + otherId + R"(,"bytes":5,"date":1.5,"count":1,"movedToTrash":1}])", 1, 1000, true},
        {"an id of a megabyte", "[" + good + R"(,{"id":")" + QByteArray(1'000'000, 'A') + R"(","bytes":5,)" + fields + "}]", 1, 1000, true},
        {"an id that is no UUID", "[" + good + R"(,{"id":"not-a-uuid","bytes":5,)" + fields + "}]", 1, 1000, true},
        {"a number, not an object", "[" + good + ", 5]", 1, 1000, true},
        {"null, not an object", "[null, " + good + "]", 1, 1000, true},
        {"the same entry twice", "[" + good + ", " + good + "]", 2, 1000, false},
        {"an object, not an array", good, 0, 0, true},
        {"not JSON", "not json", 0, 0, true},
        {"cut short", "[" + good, 0, 0, true},
        {"every entry read", "[" + good + "]", 1, 1000, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SettingsStore::setFolderForTesting(home("config-" + QString::number(n++)));
        // Stored raw, so the model reads exactly these bytes.
        stored()->setValue("history", c.data);
        const auto model = makeModel();
        EXPECT_EQ(model->history().size(), c.read) << c.what;
        EXPECT_EQ(model->freedSoFar(), c.freed) << c.what;
        // Reading alone leaves the stored value as it was, unread parts included.
        EXPECT_EQ(stored()->value("history").toByteArray(), c.data) << c.what;

        HistoryEntry entry;
        entry.date = fakes.now;
        // Standard error is captured so the test can find the name of the set-aside file in the
        // report.
        testing::internal::CaptureStderr();
        // The write stores what was read plus one entry. Unread entries are dropped from the
        // stored history, which is why they are copied aside first.
        model->setHistory(model->history() + QList<HistoryEntry>{entry});
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(QJsonDocument::fromJson(stored()->value("history").toByteArray()).array().size(), c.read + 1)
            << c.what;
        const QStringList aside = otherEntries();
        // With every entry read, nothing goes aside, so the folder holds the settings file alone.
        if (!c.keptAside) {
            EXPECT_TRUE(aside.isEmpty()) << c.what << ": " << aside.join(", ").toStdString();
            continue;
        }
        // The stored value as the file held it: the data, which read back whole.
        ASSERT_EQ(aside.size(), 1) << c.what << ": " << aside.join(", ").toStdString();
        // The copy sits beside the settings file, under a name starting with this prefix.
        EXPECT_TRUE(aside.first().startsWith("settings-history-unreadable-")) << aside.first().toStdString();
        const QByteArray kept = fileBytes(QFileInfo(SettingsStore::applicationPath()).dir().filePath(aside.first()));
        // The copy is a JSON object whose $data field holds the stored value in base64; decoding
        // it gives back the case's bytes exactly.
        EXPECT_EQ(QByteArray::fromBase64(QJsonDocument::fromJson(kept).object().value("$data").toString().toLatin1()),
                  c.data)
            << c.what;
        // The report on standard error names the copy.
        EXPECT_NE(errors.find(aside.first().toStdString()), std::string::npos) << errors;
        // Once kept, it is not kept again.
        model->setHistory({});
        EXPECT_EQ(otherEntries(), aside) << c.what;
    }

    // Extra keys and a lower-case id are read.
    SettingsStore::setFolderForTesting(home("config-readable"));
    {
        const auto settings = stored();
        settings->setValue("history", QByteArray(R"([{"id":"0f0e9d1c-2b3a-4c5d-8e7f-60718293a4b5","date":-3,"bytes":2,"count":1,"movedToTrash":true,"note":"x"}])"));
    }
    const auto model = makeModel();
    ASSERT_EQ(model->history().size(), 1);
    // A date of -3 is three seconds before 1 January 2001 UTC. The extra key note is ignored and
    // the lower-case id parses.
    EXPECT_EQ(model->history().first().date, QDateTime(QDate(2000, 12, 31), QTime(23, 59, 57), Qt::UTC));
}

TEST_F(Settings, HistoryEntriesWhoseFiguresCannotBeTrueAreLeftOutAndTheRestIsRead)
{
    // Beside each, an entry that is true: it stays, and the total is its own.
    const QByteArray good =
        R"({"id":"0F0E9D1C-2B3A-4C5D-8E7F-60718293A4B5","date":737000000,"bytes":2000000000,"count":3,"movedToTrash":false})";
    struct Case {
        const char* what;
        const char* date;
        const char* bytes;
        const char* count;
        bool kept;
    };
    // Entries are left out for negative bytes or counts, sizes above one petabyte, and dates
    // before 1970 or from 2200 on. No bytes with no items is allowed, and so are the exact
    // petabyte and both ends of the date range.
    const QList<Case> cases{
        {"negative bytes", "737000000", "-5000000000", "1", false},
        {"a negative count", "737000000", "1000", "-7", false},
        {"the largest 64-bit size", "737000000", "9223372036854775807", "1", false},
        {"a size near the largest", "737000000", "9223372036854000000", "1", false},
        {"a size beyond 64 bits", "737000000", "1e19", "1", false},
        {"a size beyond any volume", "737000000", "1000000000000001", "1", false},
        {"the largest 64-bit count", "737000000", "1000", "9223372036854775807", false},
        {"a date in the year 3170874", "1e14", "1000", "1", false},
        {"a date beyond every clock", "1e300", "1000", "1", false},
        {"a date before 1970", "-978307201", "1000", "1", false},
        {"1 January 2200", "6279811200", "1000", "1", false},
        {"a petabyte", "737000000", "1000000000000000", "1", true},
        {"no bytes and no items", "737000000", "0", "0", true},
        {"the clock's first second", "-978307200", "1000", "1", true},
        {"the last second of 2199", "6279811199.5", "1000", "1", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SettingsStore::setFolderForTesting(home("config-" + QString::number(n++)));
        // A new random id each time, so the second entry never equals good.
        const QByteArray other = QStringLiteral(R"({"id":"%1","date":%2,"bytes":%3,"count":%4,"movedToTrash":false})")
                                     .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                                          QString::fromLatin1(c.date), QString::fromLatin1(c.bytes),
                                          QString::fromLatin1(c.count))
                                     .toUtf8();
        stored()->setValue("history", QByteArray("[" + good + "," + other + "]"));
        const auto model = makeModel();
        ASSERT_EQ(model->history().size(), c.kept ? 2 : 1) << c.what;
        EXPECT_EQ(model->history().first().bytes, 2'000'000'000) << c.what;
        // The second entry's bytes count only when kept; for the petabyte case that is
        // 2'000'000'000 + 1'000'000'000'000'000.
        EXPECT_EQ(model->freedSoFar(), 2'000'000'000 + (c.kept ? QByteArray(c.bytes).toLongLong() : 0)) << c.what;
        // Whatever the case, no entry read breaks these bounds.
        for (const HistoryEntry& entry : model->history()) {
            EXPECT_GE(entry.bytes, 0) << c.what;
            EXPECT_GE(entry.count, 0) << c.what;
            EXPECT_GE(entry.date.date().year(), 1970) << c.what;
            EXPECT_LT(entry.date.date().year(), 2200) << c.what;
        }
    }
}

TEST_F(Settings, TheSpaceFreedSoFarHoldsAtTheLargestFigureInsteadOfWrapping)
{
    // Each a petabyte, believable alone: ten thousand of them pass the 64-bit range.
    QList<HistoryEntry> entries;
    for (int i = 0; i < 10'000; ++i)
        entries.append(HistoryEntry{QUuid::createUuid(), fakes.now, 1'000'000'000'000'000, 1, Disposal::permanently});
    const auto model = makeModel();
    model->setHistory(entries);
    EXPECT_EQ(model->freedSoFar(), std::numeric_limits<qint64>::max());
}

TEST_F(Settings, TwoModelsOnOneFileKeepWhatEachAddedAndWhatTheUserRemovedStaysRemoved)
{
    // Each starts from a file with one cleanup (of 100 bytes) and one ignored item.
    const auto cleanup = [](AppModel& model, qint64 bytes) {
        QList<HistoryEntry> history = model.history();
        history.append(HistoryEntry{QUuid::createUuid(), QDateTime::currentDateTimeUtc(), bytes, 1, Disposal::permanently});
        model.setHistory(history);
    };
    struct Case {
        const char* what;
        std::function<void(AppModel& a, AppModel& b)> run;
        QList<qint64> history; // the bytes of the entries stored, in order
        QStringList ignored;
    };
    // a and b each start from the state read when they were built, and the reread model shows what
    // the file holds after both have written.
    const QList<Case> cases{
        {"both clean up, in turns",
         [&](AppModel& a, AppModel& b) {
             cleanup(a, 1);
             cleanup(b, 2);
             cleanup(a, 3);
             cleanup(b, 4);
         },
         {100, 1, 2, 3, 4},
         {"shared"}},
        {"one resets while the other cleans up",
         [&](AppModel& a, AppModel& b) {
             cleanup(b, 2);
             // a had read only the 100-byte entry, so its reset removes that one alone. b's 2,
             // written after a read the file, survives b's next write as well.
             a.setHistory({});
             cleanup(b, 4);
         },
         {2, 4},
         {"shared"}},
        {"both ignore an item",
         [](AppModel& a, AppModel& b) {
             a.ignore(item("from-a", GB));
             b.ignore(item("from-b", GB));
         },
         {100},
         {"from-a", "from-b", "shared"}},
        {"one stops ignoring while the other ignores",
         [](AppModel& a, AppModel& b) {
             // a's removal of shared survives b's later write, which adds from-b.
             a.unignore("shared");
             b.ignore(item("from-b", GB));
         },
         {100},
         {"from-b"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SettingsStore::setFolderForTesting(home("config-" + QString::number(n++)));
        {
            // Seeds the file and is destroyed before a and b open it.
            const auto model = makeModel();
            model->setHistory({HistoryEntry{QUuid::createUuid(), fakes.now, 100, 1, Disposal::permanently}});
            model->ignore(item("shared", GB));
        }
        const auto a = makeModel();
        const auto b = makeModel();
        c.run(*a, *b);

        const auto reread = makeModel();
        QList<qint64> bytes;
        for (const HistoryEntry& entry : reread->history())
            bytes.append(entry.bytes);
        EXPECT_EQ(bytes, c.history) << c.what;
        EXPECT_EQ(stored()->value("ignored").toStringList(), c.ignored) << c.what;
        // The keys of ignoredNames match the ignored list, so the names follow both additions and
        // removals.
        EXPECT_EQ(reread->ignoredNames().keys(), c.ignored) << c.what;
    }
}

TEST_F(Settings, TwoProcessesSharingTheFileKeepBothHistoriesAndIgnoredItems)
{
    // Written by a model that is destroyed before the writer processes start.
    const HistoryEntry first{QUuid::createUuid(), fakes.now, 100, 1, Disposal::permanently};
    {
        const auto model = makeModel();
        model->setHistory({first});
        model->ignore(item("shared", GB));
    }
    const QString folder = QFileInfo(SettingsStore::applicationPath()).absolutePath();
    constexpr int count = 25;
    QProcess a;
    QProcess b;
    // Each writer adds count cleanups and count ignored items named after itself; a also unignores
    // shared.
    a.start(QStringLiteral(PULVO_SETTINGS_WRITER), {folder, "a", QString::number(count), "--unignore", "shared"});
    b.start(QStringLiteral(PULVO_SETTINGS_WRITER), {folder, "b", QString::number(count)});
    for (QProcess* writer : {&a, &b}) {
        // Both have read the file before either writes.
        while (!writer->canReadLine() && writer->waitForReadyRead(60000)) {
        }
        ASSERT_EQ(writer->readLine(), "ready\n") << writer->readAllStandardError().toStdString();
    }
    // Creating go in the folder lets both writers start writing.
    TestSupport::writeText(folder + "/go", "");
    for (QProcess* writer : {&a, &b}) {
        ASSERT_TRUE(writer->waitForFinished(120000));
        EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
    }

    const auto model = makeModel();
    QSet<QUuid> ids;
    for (const HistoryEntry& entry : model->history())
        ids.insert(entry.id);
    // 1 + 2 × 25 = 51 entries with distinct ids, so no writer's entries were lost.
    EXPECT_EQ(model->history().size(), 1 + 2 * count);
    EXPECT_EQ(ids.size(), 1 + 2 * count);
    EXPECT_TRUE(ids.contains(first.id));
    QStringList expected;
    for (const char* name : {"a", "b"})
        for (int i = 0; i < count; ++i)
            expected.append(QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(i));
    expected.sort();
    // shared is gone and all 50 names from both writers are present.
    EXPECT_EQ(sorted(model->ignored()), expected);
    EXPECT_EQ(model->ignoredNames().keys(), expected);
}

TEST_F(Settings, IgnoredIsStoredSortedByCodePoint)
{
    const auto model = makeModel();
    model->setIgnored({"b", "a", "C", QString::fromUtf8("\U0001F600"), QString::fromUtf8("\uFF21")});
    // Sorted by code point, so C comes before a and U+FF21 before U+1F600. Sorting by UTF-16 units
    // would put the emoji's surrogate pair before U+FF21.
    EXPECT_EQ(stored()->value("ignored").toStringList(),
              (QStringList{"C", "a", "b", QString::fromUtf8("\uFF21"), QString::fromUtf8("\U0001F600")}));
}

TEST_F(Settings, EveryAssignmentWritesItsKeyButOnlyChangesAreSignalled)
{
    const auto model = makeModel();
    QSignalSpy trash(model.get(), &AppModel::moveToTrashChanged);
    QSignalSpy gb(model.get(), &AppModel::lowSpaceGBChanged);
    QSignalSpy roots(model.get(), &AppModel::projectRootsChanged);
    QSignalSpy history(model.get(), &AppModel::historyChanged);

    // Each call sets the value already held, yet each still writes its key.
    model->setMoveToTrash(false);
    model->setLowSpaceGB(20);
    model->setProjectRoots(model->projectRoots());
    model->setHistory({});
    model->setHistory({});
    EXPECT_EQ(trash.count(), 0);
    EXPECT_EQ(gb.count(), 0);
    EXPECT_EQ(roots.count(), 0);
    EXPECT_EQ(history.count(), 2); // entries have no equality
    const auto settings = stored();
    EXPECT_EQ(settings->value("moveToTrash"), QVariant(false));
    EXPECT_EQ(settings->value("lowSpaceGB").toLongLong(), 20);
    EXPECT_TRUE(settings->contains("projectRoots"));
    EXPECT_TRUE(settings->contains("history"));

    model->setMoveToTrash(true);
    model->setProjectRoots({"/srv/a", "/srv/b"});
    EXPECT_EQ(trash.count(), 1);
    EXPECT_EQ(roots.count(), 1);
    EXPECT_EQ(stored()->value("moveToTrash"), QVariant(true));
    EXPECT_EQ(stored()->value("projectRoots").toStringList(), (QStringList{"/srv/a", "/srv/b"}));
}

TEST_F(Settings, LaunchAtLoginFailureBecomesAWarningAndTheFieldKeepsTheValue)
{
    fakes.loginItemError = QStringLiteral("Permission denied");
    const auto model = makeModel();
    // The field keeps true although the call failed, and the error becomes a warning.
    model->setLaunchAtLogin(true);
    EXPECT_TRUE(model->launchAtLogin());
    EXPECT_EQ(model->warnings(), QStringList{"Can't change launch at login: Permission denied"});

    fakes.loginItemError.reset();
    model->setLaunchAtLogin(true); // told again, changed or not
    EXPECT_EQ(fakes.loginItemCalls, (QList<bool>{true, true}));
    EXPECT_EQ(model->warnings().size(), 1);
    EXPECT_FALSE(stored()->contains("launchAtLogin")); // the login item is the only record
}

TEST_F(Settings, TurningTheLowSpaceAlertOnAsksForPermissionEveryTime)
{
    const auto model = makeModel();
    model->setLowSpaceAlert(true);
    model->setLowSpaceAlert(true);
    model->setLowSpaceAlert(false);
    // The two calls that turn it on each ask; turning it off does not.
    EXPECT_EQ(fakes.notifier->authorizationRequests, 2);
}

TEST_F(Settings, OnboardingIsShownOnlyWithoutAccessAndBeforeItWasCompleted)
{
    struct Case {
        bool access;
        const char* json;
        bool shown;
    };
    // Onboarding shows only when access is missing and no onboardingDone flag reads as true, loose
    // Booleans included.
    const QList<Case> cases{
        {true, "{}", false},
        {false, "{}", true},
        {false, R"({"onboardingDone": true})", false},
        {false, R"({"onboardingDone": "YES"})", false}, // a loose Boolean
        {false, R"({"onboardingDone": false})", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SettingsStore::setFolderForTesting(home("config-" + QString::number(n++)));
        storeJson(c.json);
        fakes.fullDiskAccess = c.access;
        EXPECT_EQ(makeModel()->showOnboarding(), c.shown) << c.access << " " << c.json;
    }

    const auto model = makeModel();
    ASSERT_TRUE(model->showOnboarding());
    // Stores onboardingDone as true, which the next model reads as done.
    model->completeOnboarding();
    EXPECT_FALSE(model->showOnboarding());
    EXPECT_EQ(stored()->value("onboardingDone"), QVariant(true));
    EXPECT_FALSE(makeModel()->showOnboarding());
}

TEST_F(Settings, AFileThatCannotBeReadAsAWholeIsSetAsideByteForByteAndAFreshOneStarted)
{
    // 2000 nested arrays, deeper than the JSON parser accepts.
    const QByteArray deep = QByteArray(2000, '[') + QByteArray(2000, ']');
    // Each text is broken as a whole file: invalid JSON, a number out of range, invalid UTF-8, too
    // deep, or an array at the top.
    const QList<QPair<const char*, QByteArray>> damaged{
        {"missing its last brace", R"({"moveToTrash": true, "tempDays": 7, "history": {"$data": "W10="})"},
        {"a trailing comma", "{\n    \"moveToTrash\": true,\n    \"tempDays\": 7,\n}\n"},
        {"an out-of-range number", R"({"moveToTrash": true, "largeThresholdMB": 1e400})"},
        {"a Latin-1 byte", "{\"moveToTrash\": true, \"ignoredNames\": {\"a\": \"caf\xe9\"}}"},
        {"nesting deeper than the parser allows", R"({"moveToTrash": true, "deep": )" + deep + "}"},
        {"an array, not an object", R"([{"moveToTrash": true}])"},
    };
    int n = 0;
    for (const auto& [what, bytes] : damaged) {
        SettingsStore::setFolderForTesting(home("damaged-" + QString::number(n++)));
        storeJson(bytes);
        testing::internal::CaptureStderr();
        {
            const auto model = makeModel();
            EXPECT_FALSE(model->moveToTrash()) << what; // read as empty
            EXPECT_EQ(model->tempDays(), 3) << what;
            // A write after the failed read creates a fresh file.
            model->setLowSpaceGB(15);
        }
        const std::string errors = testing::internal::GetCapturedStderr();

        // Kept whole beside the fresh file, under a name of its own; said once.
        const QStringList aside = otherEntries();
        ASSERT_EQ(aside.size(), 1) << what << ": " << aside.join(", ").toStdString();
        // The damaged file is kept byte for byte.
        EXPECT_EQ(fileBytes(QFileInfo(SettingsStore::applicationPath()).dir().filePath(aside.first())), bytes) << what;
        EXPECT_EQ(setAsideLines(errors), 1) << what << ": " << errors;
        EXPECT_NE(errors.find(aside.first().toStdString()), std::string::npos) << errors;
        // The fresh file holds only the written key and the migration flag, nothing from the
        // damaged text.
        EXPECT_EQ(storedKeys(), (QStringList{"lowSpaceGB", "migratedFromQuillabrenz"})) << what;

        // The next start reads the fresh file and sets nothing more aside.
        EXPECT_EQ(makeModel()->lowSpaceGB(), 15) << what;
        EXPECT_EQ(otherEntries(), aside) << what;
    }
}

TEST_F(Settings, AFileLeftHalfWrittenWhileRunningIsSetAsideAndTheRunKeepsWhatItRead)
{
    HistoryEntry entry;
    entry.date = fakes.now;
    {
        const auto first = makeModel();
        first->setTempDays(7);
        first->setHistory({entry});
    }
    const auto model = makeModel();
    // The first 40 bytes of a valid file: the object is cut off and no longer parses.
    const QByteArray half = fileBytes(SettingsStore::applicationPath()).left(40);
    storeJson(half); // another writer stopped midway
    // This write finds the damaged file, sets it aside, and writes everything the model holds.
    model->setDownloadsDays(30);

    const QStringList aside = otherEntries();
    ASSERT_EQ(aside.size(), 1) << aside.join(", ").toStdString();
    EXPECT_EQ(fileBytes(QFileInfo(SettingsStore::applicationPath()).dir().filePath(aside.first())), half);
    const auto reread = makeModel();
    // Both the new value and tempDays, read before the damage, survive.
    EXPECT_EQ(reread->downloadsDays(), 30);
    EXPECT_EQ(reread->tempDays(), 7);
    ASSERT_EQ(reread->history().size(), 1);
    EXPECT_EQ(reread->history().first().id, entry.id);
}

TEST_F(Settings, KeysThisVersionDoesNotOwnSurviveEveryWriteAsWritten)
{
    // Keys outside the model's settings, and an unusable wholeHome, must keep their exact text,
    // such as 2.50 and -0, through several writes.
    const QList<QByteArray> foreign{
        R"("fromANewerVersion": null)",
        R"("big": 12345678901234567)",
        R"("exact": 2.50)",
        R"("nested": {"list": [1, 1e2, -0, "x\u00e9"], "none": null, "empty": {}})",
        R"("wholeHome": "no")", // ours, but unusable: the default applies and the text stays
    };
    storeJson("{\n    " + foreign.join(",\n    ") + ",\n    \"tempDays\": 7\n}\n");
    const auto model = makeModel();
    EXPECT_TRUE(model->wholeHome());
    model->setTempDays(8);
    model->setIgnored({"b", "a"});
    HistoryEntry entry;
    entry.date = fakes.now;
    model->setHistory({entry});
    // The history is written twice, so the file is rewritten more than once.
    model->setHistory({});

    const QByteArray bytes = fileBytes(SettingsStore::applicationPath());
    for (const QByteArray& member : foreign)
        EXPECT_TRUE(bytes.contains(member)) << member.constData() << " in " << bytes.constData();
    EXPECT_EQ(stored()->value("tempDays").toLongLong(), 8);
    EXPECT_EQ(makeModel()->tempDays(), 8);
}

TEST_F(Settings, AWriteThatCannotTakeTheFileGivesUpAndKeepsTheChangeForTheNextWrite)
{
    struct Case {
        const char* what;
        std::function<void(const QString& settingsPath)> block;
    };
    const QList<Case> cases{
        {"a lock left by another host",
         [](const QString& path) { TestSupport::writeText(path + ".lock", "4242\npulvo\nelsewhere.example\n"); }},
        {"a dangling lock link",
         [this](const QString& path) { TestSupport::makeSymlink(path + ".lock", home("gone/lock")); }},
        {"a FIFO in the file's place",
         [](const QString& path) {
             QFile::remove(path);
             TestSupport::makeHostileFile(path, TestSupport::HostileFile::fifo);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SettingsStore::setFolderForTesting(home("blocked-" + QString::number(n++)));
        const QString path = SettingsStore::applicationPath();
        storeJson(R"({"migratedFromQuillabrenz": true, "tempDays": 7})");
        c.block(path);
        // Taken before the writes so the file's type and time can be compared afterwards.
        const QFileInfo before(path);

        testing::internal::CaptureStderr();
        const auto model = makeModel(); // neither the start nor a write waits for good
        model->setMoveToTrash(true);
        model->setLowSpaceGB(15);
        const std::string errors = testing::internal::GetCapturedStderr();
        // The value is set in memory although nothing was stored.
        EXPECT_TRUE(model->moveToTrash()) << c.what;
        const QFileInfo after(path);
        EXPECT_EQ(after.isFile(), before.isFile()) << c.what;
        // Unchanged type and time show the blocked writes left the file alone.
        EXPECT_EQ(after.lastModified(), before.lastModified()) << c.what;
        EXPECT_NE(errors.find("kept for the next write"), std::string::npos) << c.what << ": " << errors;

        // Once the way is clear, the next write stores the kept changes with its own.
        QFile::remove(path + ".lock");
        // With a regular file in place, nothing kept has been written yet. The FIFO is removed so
        // the next write can create the file.
        if (QFileInfo(path).isFile())
            EXPECT_FALSE(stored()->contains("moveToTrash")) << c.what;
        else
            QFile::remove(path);
        model->setDownloadsDays(30);
        const auto settings = stored();
        EXPECT_EQ(settings->value("moveToTrash"), QVariant(true)) << c.what;
        EXPECT_EQ(settings->value("lowSpaceGB").toLongLong(), 15) << c.what;
        EXPECT_EQ(settings->value("downloadsDays").toLongLong(), 30) << c.what;
        // The migration flag from the original file survives the retry.
        EXPECT_TRUE(settings->contains("migratedFromQuillabrenz")) << c.what;
    }
}

TEST(StoredLanguage, TheStoredChoiceDecidesOncePerProcess)
{
    // Clears any language forced by an earlier test, so the stored choice decides.
    L10n::setItalianForTesting(std::nullopt);
    TestSupport::ScratchDir dir;
    SettingsStore::setFolderForTesting(dir.path());
    StoredSettings().write(StoredSettings::Key::language, QStringLiteral("it"));
    // Reads the stored choice and fixes the language for the rest of the process.
    StoredSettings().installLanguageReader();
    EXPECT_TRUE(L10n::isItalian());
    EXPECT_EQ(L10n::locale().name(), "it_IT");
    StoredSettings().write(StoredSettings::Key::language, QStringLiteral("en"));
    EXPECT_TRUE(L10n::isItalian()); // the decision holds until the next start
}

}
