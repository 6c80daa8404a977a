// The texts of the delete confirmation and of the cleanup summary.
#include "app/AppTestSupport.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "ui/sheets/Alerts.h"

#include <gtest/gtest.h>

namespace {

using AppTest::GB;
using AppTest::MB;

// An app-caches item of the given safety, way of removal and sizing.
CleanItem appCacheItem(const QString& name, qint64 size, Safety safety = Safety::regenerable,
                       Removal removal = RemovalKind::Files{}, bool sizeKnown = true)
{
    // Starts from the shared test item and then overwrites its removal and sizing; passing
    // sizeKnown false gives an item whose size the confirmation prints as a dash instead of
    // formatBytes of its size field.
    CleanItem made = AppTest::item(name, size, Category::appCaches, safety);
    made.removal = std::move(removal);
    made.sizeKnown = sizeKnown;
    return made;
}

// The total handed to deleteConfirmationMessage, which prints it as the first paragraph; for items
// of 1 to 6 MB this is 21 MB.
qint64 sum(const QList<CleanItem>& items)
{
    qint64 total = 0;
    for (const CleanItem& each : items)
        total += each.size;
    return total;
}

// A name or an error's part in a direction run of its own (U+2068 … U+2069).
QString isolated(const QString& text)
{
    // U+2068 is FIRST STRONG ISOLATE and U+2069 is POP DIRECTIONAL ISOLATE, so a right-to-left
    // name cannot pull the bullet, parentheses or colon around it out of place.
    return QChar(0x2068) + text + QChar(0x2069);
}

// A line that shows names runs left to right whatever the names: it starts with a left-to-right mark.
const QChar leftToRight(0x200E);

// The exact form of one list line, built with formatBytes so the expectation follows the app's own
// size formatting instead of fixed byte strings.
QString bullet(const QString& name, qint64 size)
{
    return leftToRight + QStringLiteral("• ") + isolated(name) + QStringLiteral(" (") + formatBytes(size)
           + QStringLiteral(")");
}

// An error line of the summary: what failed, then why.
QString errorLine(const QString& what, const QString& why)
{
    // The two halves are isolated separately, with ": " outside both runs; an error that has no ":
    // " is isolated whole, as the nine-errors test checks.
    return leftToRight + isolated(what) + QStringLiteral(": ") + isolated(why);
}

// Messages separate paragraphs with a blank line: index 0 is the total, index 1 the item list, and
// any later ones are the notes.
QStringList paragraphs(const QString& message)
{
    return message.split(QStringLiteral("\n\n"));
}

// Closing note when items are deleted for good; in the cases below it stands last.
const QString undone = QStringLiteral("This can't be undone.");
// Closing note when the Trash is emptied while the other items go to the Trash.
const QString trashUndone = QStringLiteral("Emptying the Trash can't be undone.");
// Printed only when an Ollama model is deleted permanently, and once however many models are
// selected.
const QString ollamaLine = QStringLiteral("Ollama models are removed with ollama rm.");

class AlertsTest : public ::testing::Test {
protected:
    // Each test starts in English whatever language an earlier test set, since several tests
    // switch to Italian partway through.
    AlertsTest() { L10n::setItalianForTesting(false); }
};

// Six items fit in full: they are listed largest first, and moving plain files to the Trash adds
// no note, so there are exactly two paragraphs.
TEST_F(AlertsTest, SixItemsAreAllListedWithoutAFurtherLine)
{
    QList<CleanItem> items;
    for (int i = 1; i <= 6; ++i)
        items << appCacheItem(QStringLiteral("item %1").arg(i), i * MB);
    const QString message = Alerts::deleteConfirmationMessage(items, sum(items), Disposal::toTrash);
    const QStringList parts = paragraphs(message);
    ASSERT_EQ(parts.size(), 2) << message.toStdString();
    EXPECT_EQ(parts[0], QStringLiteral("Total: ") + formatBytes(21 * MB));
    EXPECT_EQ(parts[1].split('\n'),
              QStringList({bullet("item 6", 6 * MB), bullet("item 5", 5 * MB), bullet("item 4", 4 * MB),
                           bullet("item 3", 3 * MB), bullet("item 2", 2 * MB), bullet("item 1", 1 * MB)}));
}

// With seven items only the six largest are listed, so item 1 is dropped, lines[5] is item 2, and
// a seventh line counts the rest.
TEST_F(AlertsTest, SevenItemsListTheSixLargestThenHowManyMore)
{
    QList<CleanItem> items;
    for (int i = 1; i <= 7; ++i)
        items << appCacheItem(QStringLiteral("item %1").arg(i), i * MB);
    const QStringList lines = paragraphs(Alerts::deleteConfirmationMessage(items, sum(items), Disposal::toTrash))[1].split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines.first(), bullet("item 7", 7 * MB));
    EXPECT_EQ(lines[5], bullet("item 2", 2 * MB));
    EXPECT_EQ(lines.last(), QStringLiteral("…and 1 more"));

    // The Italian count line keeps the number after the words.
    L10n::setItalianForTesting(true);
    const QStringList italian = paragraphs(Alerts::deleteConfirmationMessage(items, sum(items), Disposal::toTrash))[1].split('\n');
    EXPECT_EQ(italian.last(), QStringLiteral("…e altri 1"));
}

// Equal sizes keep their input order; the item of unknown size comes last even though it is first
// in the input, and the 15 MB total leaves it out.
TEST_F(AlertsTest, EqualSizesKeepTheirOrderAndUnknownSizesComeLastAsADash)
{
    const QList<CleanItem> items{appCacheItem("unknown", 0, Safety::regenerable, RemovalKind::Files{}, false),
                                 appCacheItem("first", 5 * MB), appCacheItem("second", 5 * MB),
                                 appCacheItem("third", 5 * MB)};
    const QStringList lines = paragraphs(Alerts::deleteConfirmationMessage(items, 15 * MB, Disposal::toTrash))[1].split('\n');
    EXPECT_EQ(lines, QStringList({bullet("first", 5 * MB), bullet("second", 5 * MB), bullet("third", 5 * MB),
                                  leftToRight + QStringLiteral("• ") + isolated("unknown") + QStringLiteral(" (—)")}));
}

TEST_F(AlertsTest, NotesFollowTheListInTheirOrder)
{
    const CleanItem review = appCacheItem("photos", 3 * GB, Safety::review);
    const CleanItem docker = appCacheItem("Docker – images", 2 * GB, Safety::regenerable,
                                          RemovalKind::Docker{DockerTarget::images});
    const CleanItem command = appCacheItem("Homebrew – cleanup", GB, Safety::regenerable,
                                           RemovalKind::Command{QStringLiteral("/opt/homebrew/bin/brew"), {"cleanup"}});
    const CleanItem ollama = appCacheItem("llama3:8b", 4 * GB, Safety::regenerable,
                                          RemovalKind::Ollama{QStringLiteral("llama3:8b"), QStringLiteral("/m")});
    CleanItem trash = AppTest::item("Empty the Trash", 5 * GB, Category::trash, Safety::discarded);
    trash.contentsOnly = true;
    trash.removal = RemovalKind::EmptyTrash{};
    // The note keeps its plural wording even for a count of one.
    const QString review1 = QStringLiteral("Warning: 1 items are marked “review” (personal or non-regenerable data).");
    const QString tools2 = QStringLiteral("2 items (Docker, simulators, Homebrew, Time Machine) are removed with their "
                                          "own tools' commands: they don't go through the Trash and can't be "
                                          "recovered. macOS may ask for your password for some of them.");
    struct Case {
        const char* what;
        QList<CleanItem> items;
        bool toTrash;
        QStringList notes; // the paragraphs after the list
    };
    // Each case gives the items, the disposal and the notes expected after the list; an empty
    // notes list means the message ends with the list.
    const QList<Case> cases{
        {"plain files to the Trash", {appCacheItem("cache", MB)}, true, {}},
        {"plain files deleted", {appCacheItem("cache", MB)}, false, {undone}},
        {"one item to review: plural words", {review, appCacheItem("cache", MB)}, true, {review1}},
        {"tool items", {docker, command, appCacheItem("cache", MB)}, true, {tools2}},
        {"an Ollama model to the Trash", {ollama}, true, {}},
        {"an Ollama model deleted", {ollama}, false, {ollamaLine, undone}},
        {"two Ollama models: one line", {ollama, appCacheItem("b", MB, Safety::regenerable, ollama.removal)}, false,
         {ollamaLine, undone}},
        {"everything", {review, docker, command, ollama}, false, {review1, tools2, ollamaLine, undone}},
        // Emptying the Trash is for good also where the rest goes to the Trash
        // (nothing once said so); deleting, the one line says it for all.
        {"the Trash with the Trash on", {trash, appCacheItem("cache", MB)}, true, {trashUndone}},
        {"the Trash and tools with the Trash on", {trash, docker, command}, true, {tools2, trashUndone}},
        {"the Trash deleted", {trash}, false, {undone}},
    };
    for (const Case& c : cases) {
        // mid(2) skips the total and the list, so each case compares only the notes and their
        // order.
        const QStringList parts = paragraphs(Alerts::deleteConfirmationMessage(c.items, sum(c.items), c.toTrash ? Disposal::toTrash : Disposal::permanently));
        EXPECT_EQ(parts.mid(2), c.notes) << c.what;
    }
}

TEST_F(AlertsTest, ItalianNotes)
{
    // Italian covers the total label, the review note, the tools note and the closing line; only
    // the Docker volume counts as a tool item, hence the 1.
    L10n::setItalianForTesting(true);
    const QList<CleanItem> items{appCacheItem("photos", GB, Safety::review),
                                 appCacheItem("vol", GB, Safety::regenerable,
                                              RemovalKind::Docker{DockerTarget::volumes})};
    const QStringList parts = paragraphs(Alerts::deleteConfirmationMessage(items, 2 * GB, Disposal::permanently));
    EXPECT_EQ(parts[0], QStringLiteral("Totale: ") + formatBytes(2 * GB));
    EXPECT_EQ(parts[2], QStringLiteral("Attenzione: 1 elementi sono “da verificare” (dati personali o non rigenerabili)."));
    // Only the opening of the tools note is checked, enough to show the count and the translation.
    EXPECT_TRUE(parts[3].startsWith(QStringLiteral("1 elementi (Docker, simulatori, Homebrew, Time Machine) vengono")));
    EXPECT_EQ(parts.last(), QStringLiteral("L'operazione non si può annullare."));

    // The Trash line is also translated when the rest of the selection goes to the Trash.
    CleanItem trash = AppTest::item("Svuota il Cestino", GB, Category::trash, Safety::discarded);
    trash.removal = RemovalKind::EmptyTrash{};
    EXPECT_EQ(paragraphs(Alerts::deleteConfirmationMessage({trash}, GB, Disposal::toTrash)).last(),
              QStringLiteral("Svuotare il Cestino non si può annullare."));
}

TEST_F(AlertsTest, TitleAndButtonFollowTheTrashSetting)
{
    // The count picks the singular for 1 and the plural otherwise, in both languages.
    EXPECT_EQ(Alerts::deleteConfirmationTitle(1, Disposal::toTrash), QStringLiteral("Move 1 item to the Trash?"));
    EXPECT_EQ(Alerts::deleteConfirmationTitle(3, Disposal::permanently), QStringLiteral("Permanently delete 3 items?"));
    EXPECT_EQ(Alerts::deleteConfirmationButton(Disposal::toTrash), QStringLiteral("Move to Trash"));
    EXPECT_EQ(Alerts::deleteConfirmationButton(Disposal::permanently), QStringLiteral("Delete"));
    EXPECT_EQ(Alerts::cancelButton(), QStringLiteral("Cancel"));
    L10n::setItalianForTesting(true);
    EXPECT_EQ(Alerts::deleteConfirmationTitle(2, Disposal::toTrash), QStringLiteral("Spostare 2 elementi nel Cestino?"));
    EXPECT_EQ(Alerts::deleteConfirmationTitle(1, Disposal::permanently), QStringLiteral("Eliminare definitivamente 1 elemento?"));
    EXPECT_EQ(Alerts::deleteConfirmationButton(Disposal::toTrash), QStringLiteral("Sposta nel Cestino"));
    EXPECT_EQ(Alerts::cancelButton(), QStringLiteral("Annulla"));
}

TEST_F(AlertsTest, SummaryTitles)
{
    struct Case {
        const char* what;
        std::optional<DeleteSummary> summary;
        bool italian;
        QString title;
    };
    // No summary gives an empty title; nothing removed with errors says nothing could be deleted,
    // but nothing removed without errors still says "Freed" with zero bytes. With the Trash on,
    // the bytes freed by emptying it are subtracted from what was moved: 3 GB minus 1 GB gives
    // "Moved to the Trash: 2 GB"; when that leaves nothing moved, the title says "Freed" instead.
    const QList<Case> cases{
        {"no summary", std::nullopt, false, QString()},
        {"nothing removed, errors", DeleteSummary(0, 0, Disposal::permanently, {"a: b"}, 0, false), false, "Nothing could be deleted"},
        {"nothing removed, errors (it)", DeleteSummary(0, 0, Disposal::toTrash, {"a: b"}, 0, false), true,
         "Non è stato possibile eliminare"},
        {"nothing removed, no errors", DeleteSummary(0, 0, Disposal::permanently, {}, 0, false), false, "Freed " + formatBytes(0)},
        {"deleted", DeleteSummary(2, 3 * GB, Disposal::permanently, {}, 0, false), false, "Freed " + formatBytes(3 * GB)},
        {"to the Trash", DeleteSummary(2, 3 * GB, Disposal::toTrash, {"x"}, 0, false), false,
         "Moved to the Trash: " + formatBytes(3 * GB)},
        {"deleted (it)", DeleteSummary(2, 3 * GB, Disposal::permanently, {}, 0, false), true, "Liberati " + formatBytes(3 * GB)},
        {"to the Trash (it)", DeleteSummary(2, 3 * GB, Disposal::toTrash, {}, 0, false), true,
         "Spostati nel Cestino " + formatBytes(3 * GB)},
        // What emptying the Trash freed is freed, not moved.
        {"the Trash emptied, the rest to the Trash", DeleteSummary(3, 3 * GB, Disposal::toTrash, {}, 0, false, GB), false,
         "Moved to the Trash: " + formatBytes(2 * GB)},
        {"only the Trash emptied, with the Trash on", DeleteSummary(1, GB, Disposal::toTrash, {}, GB, false, GB), false,
         "Freed " + formatBytes(GB)},
        {"only the Trash emptied (it)", DeleteSummary(1, GB, Disposal::toTrash, {}, GB, false, GB), true,
         "Liberati " + formatBytes(GB)},
        {"the Trash emptied, deleting", DeleteSummary(3, 3 * GB, Disposal::permanently, {}, 0, false, GB), false,
         "Freed " + formatBytes(3 * GB)},
    };
    for (const Case& c : cases) {
        // The language is set per case because Italian and English cases are mixed in one list.
        L10n::setItalianForTesting(c.italian);
        EXPECT_EQ(Alerts::summaryTitle(c.summary), c.title) << c.what;
    }
}

TEST_F(AlertsTest, SummaryMessages)
{
    // The available space is passed in and printed in every message, whatever was removed.
    const qint64 available = 120 * GB;
    const QString now = ". You now have " + formatBytes(available) + " available";
    const QString trash = QStringLiteral("The space is freed when you empty the Trash.");
    const QString docker = QStringLiteral("Docker keeps its data in a virtual disk: the space freed inside it may "
                                          "return to the Mac after a few minutes, or only after restarting Docker.");
    struct Case {
        const char* what;
        DeleteSummary summary;
        QString message;
    };
    // A positive gain adds "(… more than before)"; zero or a loss adds nothing. The Docker note
    // appears only when Docker was involved and the gain is below half of what was removed: 5 GB -
    // 1 out of 10 GB adds it, exactly 5 GB does not, and 11 bytes halve to 5, which 5 does not
    // fall below. Paragraphs follow in this order: the emptied-Trash line, the Trash note, then
    // the errors.
    const QList<Case> cases{
        {"measured gain", DeleteSummary(1, 2 * GB, Disposal::permanently, {}, GB, false),
         "1 item done" + now + " (" + formatBytes(GB) + " more than before)."},
        {"no gain measured", DeleteSummary(3, 2 * GB, Disposal::permanently, {}, 0, false), "3 items done" + now + "."},
        {"less free space than before", DeleteSummary(3, 2 * GB, Disposal::permanently, {}, -5 * MB, false), "3 items done" + now + "."},
        {"to the Trash", DeleteSummary(2, 2 * GB, Disposal::toTrash, {}, 0, false), "2 items done" + now + ".\n\n" + trash},
        {"Docker, gain below half", DeleteSummary(1, 10 * GB, Disposal::permanently, {}, 5 * GB - 1, true),
         "1 item done" + now + " (" + formatBytes(5 * GB - 1) + " more than before).\n\n" + docker},
        {"Docker, gain exactly half", DeleteSummary(1, 10 * GB, Disposal::permanently, {}, 5 * GB, true),
         "1 item done" + now + " (" + formatBytes(5 * GB) + " more than before)."},
        {"Docker, odd bytes: half rounds down", DeleteSummary(1, 11, Disposal::permanently, {}, 5, true),
         "1 item done" + now + " (" + formatBytes(5) + " more than before)."},
        {"no Docker item, small gain", DeleteSummary(1, 10 * GB, Disposal::permanently, {}, 0, false), "1 item done" + now + "."},
        {"nothing removed, two errors", DeleteSummary(0, 0, Disposal::permanently, {"first: denied", "second: busy"}, 0, false),
         "0 items done" + now + ".\n\n2 errors:\n" + errorLine("first", "denied") + "\n" + errorLine("second", "busy")},
        {"one error", DeleteSummary(1, GB, Disposal::toTrash, {"only: failed"}, 0, false),
         "1 item done" + now + ".\n\n" + trash + "\n\n1 error:\n" + errorLine("only", "failed")},
        {"the Trash emptied, the rest to the Trash", DeleteSummary(3, 3 * GB, Disposal::toTrash, {}, GB, false, GB),
         "3 items done" + now + " (" + formatBytes(GB) + " more than before).\n\nEmptying the Trash freed "
             + formatBytes(GB) + ".\n\n" + trash},
        {"only the Trash emptied, with the Trash on", DeleteSummary(1, GB, Disposal::toTrash, {}, GB, false, GB),
         "1 item done" + now + " (" + formatBytes(GB) + " more than before)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Alerts::summaryMessage(c.summary, available), c.message) << c.what;
    // Without a summary the message is empty, as the title is.
    EXPECT_EQ(Alerts::summaryMessage(std::nullopt, available), QString());
}

// Only eight errors are listed: nine give a header, eight lines and "…", ten lines in all, while
// exactly eight give no ellipsis.
TEST_F(AlertsTest, NineErrorsListEightAndAnEllipsisLine)
{
    QStringList errors;
    for (int i = 1; i <= 9; ++i)
        errors << QStringLiteral("error %1").arg(i);
    const QString message = Alerts::summaryMessage(DeleteSummary(0, 0, Disposal::permanently, errors, 0, false), GB);
    const QStringList lines = paragraphs(message).last().split('\n');
    EXPECT_EQ(lines.first(), QStringLiteral("9 errors:"));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(lines[1 + i], leftToRight + isolated(errors[i])); // no "what: why" to part
    EXPECT_EQ(lines.last(), QStringLiteral("…"));
    EXPECT_EQ(lines.size(), 10);

    const QString eight = Alerts::summaryMessage(DeleteSummary(0, 0, Disposal::permanently, errors.mid(0, 8), 0, false), GB);
    EXPECT_FALSE(eight.endsWith(QStringLiteral("…")));
}

TEST_F(AlertsTest, ItalianSummaryMessage)
{
    L10n::setItalianForTesting(true);
    // Every paragraph at once, in Italian: a gain of 1 GB, below half of the 4 GB removed with
    // Docker involved, so the Docker note follows the Trash note and comes before the single
    // error.
    const QString message = Alerts::summaryMessage(DeleteSummary(1, 4 * GB, Disposal::toTrash, {"x: y"}, GB, true), 50 * GB);
    EXPECT_EQ(message, "1 elemento completato. Ora hai " + formatBytes(50 * GB) + " disponibili (" + formatBytes(GB)
                           + " in più di prima).\n\nLo spazio si libera quando svuoti il Cestino.\n\nDocker tiene i "
                             "dati in un disco virtuale: lo spazio liberato al suo interno può tornare al Mac dopo "
                             "qualche minuto, o solo riavviando Docker.\n\n1 errore:\n"
                           + errorLine("x", "y"));
    // With no gain and the Trash emptied, the emptied-Trash line is the second paragraph.
    EXPECT_EQ(paragraphs(Alerts::summaryMessage(DeleteSummary(2, 4 * GB, Disposal::toTrash, {}, 0, false, GB), 50 * GB))[1],
              "Svuotando il Cestino hai liberato " + formatBytes(GB) + ".");
}

}
