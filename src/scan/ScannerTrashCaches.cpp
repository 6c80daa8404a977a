/*
 * Builds cleanup candidates for the Trash and for per-app folders under Library/Caches. App names
 * come from an index of installed applications that is built once, on first use. scanTrash reads
 * the Trash and sets a flag when it cannot. Otherwise it offers one contents-only candidate whose
 * removal is fixed to the entries seen now. scanAppCaches offers each remaining cache folder as
 * regenerable, leaving out system folders and the named skips.
 */
#include "Scanner.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "platform/Trash.h"

#include <QSet>

const Applications::Index& Scanner::applications() const
{
    // call_once builds the index exactly once, even if several threads ask at the same time. Later
    // calls reuse it, so it reflects the applications present at the first call.
    std::call_once(installed_->read, [this] { installed_->index.emplace(); });
    return *installed_->index;
}

QString Scanner::appName(const QString& folderName) const
{
    // Names::appName gets a lookup that maps an identifier to the display name of the first
    // matching installed app, or to nothing when no app matches.
    return Names::appName(folderName, [this](const QString& identifier) -> std::optional<QString> {
        if (auto app = applications().first(identifier))
            return app->displayName;
        return std::nullopt;
    });
}

QList<Candidate> Scanner::scanTrash()
{
    // Every entry of the Trash's items folder is one the user trashed: hidden
    // names are no system files there.
    const std::optional<TrashContents> contents = Trash::look();
    // A Trash that cannot be read is treated as missing disk access: the flag is set and nothing
    // is offered.
    if (!contents) {
        needsFullDiskAccess = true;
        return {};
    }
    const qint64 count = contents->entries.size();
    if (count == 0)
        return {};
    // Offered only where it can be emptied: the Trash, wherever its links
    // lead, lies in the home folder, and its items folder is no link.
    const std::optional<QString> items = Trash::realItemsFolder();
    // The home prefix is compared with a trailing slash, so a resolved folder such as
    // /Users/me2/.Trash does not count as inside /Users/me.
    if (!items || !items->startsWith(FS::canonicalHome() + '/'))
        return {};

    const QString phrase = L10n::count(count, QStringLiteral("elemento"), QStringLiteral("elementi"),
                                       QStringLiteral("item"), QStringLiteral("items"));
    Candidate candidate({*items},
                        L10n::text(QStringLiteral("Svuota il Cestino"), QStringLiteral("Empty the Trash")),
                        L10n::text(phrase + QString::fromUtf8(" che hai già cestinato."),
                                   phrase + QStringLiteral(" you already trashed.")),
                        Category::trash, Safety::discarded);
    candidate.contentsOnly = true;
    candidate.minSize = 1;
    // Emptying takes what was counted here, never what is trashed later.
    candidate.removal = RemovalKind::EmptyTrash{*contents};
    return {candidate};
}

QList<Candidate> Scanner::scanAppCaches(bool brewInstalled)
{
    // These cache folders are left out by name. When Homebrew is installed, its cache folder is
    // left out too.
    QSet<QString> skipped{QStringLiteral("CloudKit"),     QStringLiteral("GeoServices"), QStringLiteral("SiriTTS"),
                          QStringLiteral("FamilyCircle"), QStringLiteral("Metadata"),    QStringLiteral("PassKit"),
                          QStringLiteral("storeassetd"),  QStringLiteral("com.crashlytics")};
    if (brewInstalled)
        skipped.insert(QStringLiteral("Homebrew"));

    QList<Candidate> result;
    for (const QString& entry : FS::ownContents(FS::homeURL(QStringLiteral("Library/Caches")), false)) {
        if (!FS::isDirectory(entry))
            continue;
        const QString name = FS::lastComponent(entry);
        // Any com.apple. folder is left out, along with the named ones.
        if (name.startsWith(QLatin1String("com.apple.")) || skipped.contains(name))
            continue;
        const QString display = appName(name);
        // A folder ending in .ShipIt gets the update text. Every other folder gets a cache text
        // that names the app.
        const QString detail =
            name.endsWith(QLatin1String(".ShipIt"))
                ? L10n::text(QString::fromUtf8("Aggiornamenti già installati o in attesa. L'app li riscarica se servono."),
                             QStringLiteral("Updates already installed or pending. The app downloads them again if needed."))
                : L10n::text(QStringLiteral("Cache di ") + display
                                 + QString::fromUtf8(". Si ricrea da sola: chiudi l'app prima di pulirla."),
                             display + QStringLiteral(" cache. Rebuilt automatically: quit the app before cleaning it."));
        result.append(Candidate({entry}, display, detail, Category::appCaches, Safety::regenerable));
    }
    return result;
}
