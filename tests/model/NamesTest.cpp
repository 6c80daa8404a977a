/*
 * Checks `Names`' display names for app identifiers, the kinds shown for paths, and relative dates
 * in English and Italian. App names come from a built-in table first, then from the installed-app
 * lookup passed in, then fall back to the identifier itself. Language is switched per case through
 * `L10n`'s process-wide setting.
 */
#include "model/L10n.h"
#include "model/Names.h"
#include "fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(Names, AppNameTableWinsThenInstalledApps)
{
    QStringList asked;
    // The fake lookup records every identifier it is asked about, so the test can check both the
    // order of sources and which calls skip the lookup.
    const Names::InstalledAppName installed = [&asked](const QString& identifier) -> std::optional<QString> {
        asked.append(identifier);
        if (identifier == "com.example.toolbox" || identifier == "com.spotify.client")
            return QStringLiteral("Tool Box.app");
        if (identifier == "org.example.Editor")
            return QStringLiteral("Editor");
        return std::nullopt;
    };
    L10n::setItalianForTesting(false);

    // Answered by the table, so the lookup's "Tool Box.app" for this identifier is never used.
    EXPECT_EQ(Names::appName("com.spotify.client", installed), "Spotify");
    // The ".app" ending of an installed name is dropped.
    EXPECT_EQ(Names::appName("com.example.toolbox", installed), "Tool Box");
    // A trailing ShipIt component is taken off, the rest is looked up, and the result gets a
    // downloaded-updates suffix.
    EXPECT_EQ(Names::appName("com.example.toolbox.ShipIt", installed), QString::fromUtf8("Tool Box – downloaded updates"));
    EXPECT_EQ(Names::appName("org.example.Editor", installed), "Editor");
    // When nothing answers, the full identifier is shown, though the shortened one was asked.
    EXPECT_EQ(Names::appName("com.example.missing.ShipIt", installed), "com.example.missing.ShipIt");
    EXPECT_EQ(Names::appName("NoDotName", installed), "NoDotName");
    // The table answers first, and a name without a dot is no identifier to ask about.
    EXPECT_EQ(asked, (QStringList{"com.example.toolbox", "com.example.toolbox", "org.example.Editor", "com.example.missing"}));
    L10n::setItalianForTesting(true);
    EXPECT_EQ(Names::appName("com.example.toolbox.ShipIt", installed), QString::fromUtf8("Tool Box – aggiornamenti scaricati"));
}

TEST(Names, Kinds)
{
    struct Case {
        QString path;
        bool folder;
        QString english;
        QString italian;
    };
    // The extension decides the kind even for folders, as with "backup.tar" and "Win.utm", and is
    // matched without regard to case, as with "MP4". Only an unrecognised folder is "Folder" and
    // an unrecognised file is "File".
    const QList<Case> cases{
        {"/x/Movie.MP4", false, "Video", "Video"},
        {"/x/backup.tar", true, "Archive", "Archivio compresso"},
        {"/x/Stuff", true, "Folder", "Cartella"},
        {"/x/notes.txt", false, "File", "File"},
        {"/x/disk.qcow2", false, "Disk image", "Immagine disco"},
        {"/x/App.ipa", false, "App build", "Build di un'app"},
        {"/x/setup.pkg", false, "Installer package", "Pacchetto di installazione"},
        {"/x/Win.utm", true, "Virtual machine", "Macchina virtuale"},
        {"/x/system.log", false, "Log", "Log"},
    };
    for (const Case& c : cases) {
        L10n::setItalianForTesting(false);
        EXPECT_EQ(Names::kind(c.path, c.folder), c.english) << c.path.toStdString();
        L10n::setItalianForTesting(true);
        EXPECT_EQ(Names::kind(c.path, c.folder), c.italian) << c.path.toStdString();
    }
}

TEST(Names, RelativeDates)
{
    L10n::setItalianForTesting(false);
    const QDateTime now = QDateTime::currentDateTime();
    // If one minute back crosses midnight, `now` itself is used so the date stays today.
    const QDateTime earlier = now.addSecs(-60).time() < now.time() ? now.addSecs(-60) : now;
    EXPECT_TRUE(Names::relativeDate(earlier, now).startsWith("today at "));
    const QDateTime yesterday(now.date().addDays(-1), QTime(10, 30));
    // English uses a 12-hour clock for yesterday. Older dates drop the time.
    EXPECT_EQ(Names::relativeDate(yesterday, now), "yesterday at 10:30 AM");
    const QDateTime older(QDate(2024, 3, 5), QTime(9, 0));
    EXPECT_EQ(Names::relativeDate(older, now), "on Mar 5, 2024");
}

TEST(Names, ItalianDates)
{
    L10n::setItalianForTesting(true);
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime yesterday(now.date().addDays(-1), QTime(18, 5));
    // Italian uses a 24-hour clock and a lowercase abbreviated month.
    EXPECT_EQ(Names::relativeDate(yesterday, now), "ieri alle 18:05");
    EXPECT_EQ(Names::relativeDate(QDateTime(QDate(2024, 3, 5), QTime(9, 0)), now), "il 5 mar 2024");
}

}
