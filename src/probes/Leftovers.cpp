/*
 * Finds per-app data left in Library folders whose bundle identifier matches no installed or
 * running application. The scan walks each folder in the root table, skipping those that need Full
 * Disk Access when it is not granted. Each entry name is turned into an identifier by bundleID;
 * container folders named by UUID are first resolved through their metadata plist. isOrphan
 * filters the identifiers, and the matching entries are grouped by identifier in the order they
 * were first found. makeCandidate then builds one review row per identifier. An empty set of
 * installed identifiers stops the scan with no results.
 */
#include "Leftovers.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "platform/Applications.h"
#include "platform/Plist.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <algorithm>

namespace {

// relativePath always starts with "Library/", which scan strips (8 characters) before joining it
// to the given library folder. entriesAreFiles is true only for Preferences, where the entries are
// plist files; elsewhere only folders count.
struct Root {
    QString relativePath;
    bool entriesAreFiles;
    bool needsFullDiskAccess;
};

const QList<Root>& leftoverRoots()
{
    static const QList<Root> table = {
        {QStringLiteral("Library/Application Support"), false, false},
        {QStringLiteral("Library/Containers"), false, true},
        {QStringLiteral("Library/Group Containers"), false, true},
        {QStringLiteral("Library/Saved Application State"), false, false},
        {QStringLiteral("Library/HTTPStorages"), false, false},
        {QStringLiteral("Library/WebKit"), false, false},
        {QStringLiteral("Library/Preferences"), true, false},
    };
    return table;
}

// The first piece of an identifier, lowercased, must be one of these, so "Foo.bar.baz" is rejected
// while "COM.example.app" passes.
const QSet<QString>& topLevelDomains()
{
    static const QSet<QString> domains = {
        QStringLiteral("com"), QStringLiteral("org"), QStringLiteral("net"), QStringLiteral("io"),
        QStringLiteral("de"),  QStringLiteral("co"),  QStringLiteral("app"), QStringLiteral("dev"),
        QStringLiteral("me"),  QStringLiteral("it"),  QStringLiteral("fr"),  QStringLiteral("uk"),
        QStringLiteral("ch"),  QStringLiteral("nl"),  QStringLiteral("jp"),  QStringLiteral("us"),
        QStringLiteral("ru"),  QStringLiteral("cn"),  QStringLiteral("eu"),  QStringLiteral("info"),
        QStringLiteral("pro"), QStringLiteral("tv"),  QStringLiteral("ai"),
    };
    return domains;
}

bool isUUIDText(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return pattern.match(text).hasMatch();
}

// A team identifier: ten characters, each an uppercase letter or a number.
bool isTeamIdentifier(const QString& piece)
{
    // Counts code points, not UTF-16 units. isUpper and isNumber are Unicode-wide, so non-ASCII
    // capitals and digits pass too; "ABCDE12345" is accepted.
    const QList<uint> characters = piece.toUcs4();
    if (characters.size() != 10)
        return false;
    return std::all_of(characters.begin(), characters.end(),
                       [](uint c) { return QChar::isUpper(char32_t(c)) || QChar::isNumber(char32_t(c)); });
}

bool inTrash(const QString& path)
{
    return path.contains(QLatin1String("/.Trash/")) || path.contains(QLatin1String("/Trash/files/"));
}

}

namespace Leftovers {

QList<Candidate> scan(bool fullDiskAccess, const QString& library, const Applications::Index& applications,
                      const std::optional<QSet<QString>>& installed)
{
    // An explicit set replaces the lookup. Otherwise the index's identifiers are joined with those
    // of running applications.
    const QSet<QString> installedIDs = installed ? *installed : installedBundleIDs(applications);
    // Knowing of no installed application at all means the lookup failed, not
    // that every application was removed: everything would look orphaned.
    if (installedIDs.isEmpty())
        return {};
    const QStringList allPrefixes = installedVendorPrefixes(installedIDs);
    // Duplicates are dropped through a set; the resulting order is arbitrary, since only
    // membership is tested.
    const QStringList vendorPrefixes = QSet<QString>(allPrefixes.begin(), allPrefixes.end()).values();

    QHash<QString, QStringList> found;
    QStringList order; // identifiers in the order first found
    for (const Root& root : leftoverRoots()) {
        if (root.needsFullDiskAccess && !fullDiskAccess)
            continue;
        const QString folder = FS::appending(library, root.relativePath.mid(8));
        // Both folder names end in "Containers", so the second test leaves out Group Containers.
        const bool containersRow = root.relativePath.endsWith(QLatin1String("Containers"))
                                   && !root.relativePath.endsWith(QLatin1String("Group Containers"));
        for (const QString& entry : FS::ownContents(folder, false)) {
            // Skips entries of the wrong kind: a folder where files are expected, or a file where
            // folders are expected.
            if (FS::isDirectory(entry) == root.entriesAreFiles)
                continue;
            QString name = FS::lastComponent(entry);
            // If the metadata gives no identifier, the UUID name stays, and bundleID rejects it
            // because it has no dots (fewer than three pieces).
            if (containersRow && isUUIDText(name)) {
                if (auto identifier = containerIdentifier(entry))
                    name = *identifier;
            }
            const std::optional<QString> id = bundleID(name);
            if (!id)
                continue;
            if (!isOrphan(*id, installedIDs, vendorPrefixes, applications))
                continue;
            if (!found.contains(*id))
                order.append(*id);
            found[*id].append(entry);
        }
    }

    QList<Candidate> candidates;
    candidates.reserve(order.size());
    for (const QString& id : order)
        candidates.append(makeCandidate(id, found.value(id)));
    return candidates;
}

QSet<QString> installedBundleIDs(const Applications::Index& applications)
{
    QSet<QString> ids = applications.identifiers();
    ids.unite(Applications::runningIdentifiers());
    return ids;
}

// Suffixes are removed in order. "com.example.app.plist" becomes "com.example.app";
// ".binarycookies" names are rejected outright. For "group.ABCDE12345.com.example.app", the
// "group." prefix goes first, then the team piece is dropped because four pieces remain, leaving
// "com.example.app". That has three pieces and starts with "com", so it is returned.
std::optional<QString> bundleID(const QString& entryName)
{
    QString name = entryName;
    if (name.endsWith(QLatin1String(".plist")))
        name.chop(6);
    if (name.endsWith(QLatin1String(".savedState")))
        name.chop(11);
    if (name.endsWith(QLatin1String(".binarycookies")))
        return std::nullopt;
    if (name.startsWith(QLatin1String("group.")))
        name = name.mid(6);

    QStringList pieces = name.split('.', Qt::SkipEmptyParts);
    if (pieces.size() >= 3 && isTeamIdentifier(pieces.first()))
        name = pieces.mid(1).join('.');

    pieces = name.split('.', Qt::SkipEmptyParts);
    if (pieces.size() < 3)
        return std::nullopt;
    if (!topLevelDomains().contains(pieces.first().toLower()))
        return std::nullopt;
    return name;
}

// The first two pieces, lowercased: "com.Example.App" gives "com.example". A one-piece identifier
// gives just that piece.
QString vendorPrefix(const QString& bundleID)
{
    const QStringList pieces = bundleID.split('.', Qt::SkipEmptyParts);
    return pieces.mid(0, 2).join('.').toLower();
}

QStringList installedVendorPrefixes(const QSet<QString>& installed)
{
    QStringList prefixes;
    prefixes.reserve(installed.size());
    for (const QString& id : installed)
        prefixes.append(vendorPrefix(id));
    return prefixes;
}

std::optional<QString> containerIdentifier(const QString& containerFolder)
{
    const QVariantMap metadata =
        Plist::readDictionary(FS::appending(containerFolder, QStringLiteral(".com.apple.containermanagerd.metadata.plist")));
    // Only a string value counts as the container's identifier.
    const QVariant value = metadata.value(QStringLiteral("MCMMetadataIdentifier"));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// The checks run from cheapest to widest. Apple and system-group identifiers are never orphans,
// and neither is an exact installed match, which is case-sensitive. Any installed app sharing the
// two-piece vendor prefix also spares it, so "com.example.old" stays while "com.example.new" is
// installed.
bool isOrphan(const QString& bundleID, const QSet<QString>& installed, const QStringList& vendorPrefixes,
              const Applications::Index& applications)
{
    const QString lower = bundleID.toLower();
    if (lower.startsWith(QLatin1String("com.apple")) || lower.startsWith(QLatin1String("systemgroup.")))
        return false;
    if (installed.contains(bundleID))
        return false;
    if (vendorPrefixes.contains(vendorPrefix(bundleID)))
        return false;
    // The system still knows an application for it somewhere else; a copy
    // that only lies in a Trash does not count, but another copy does.
    for (const Applications::Found& app : applications.all(bundleID)) {
        if (FS::exists(app.path) && !inTrash(app.path))
            return false;
    }
    return true;
}

Candidate makeCandidate(const QString& bundleID, const QStringList& urls)
{
    // Paths are sorted so the row lists them in a stable order, whatever the scan order was.
    QStringList sorted = urls;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a < b; });

    QStringList folderNames;
    for (const QString& url : sorted) {
        // The row names the parent folder of each path. For ".../Preferences/com.x.plist" and
        // ".../Application Support/com.x", the detail reads "Application Support, Preferences".
        const QString folder = FS::lastComponent(FS::parent(url));
        if (!folderNames.contains(folder))
            folderNames.append(folder);
    }
    std::sort(folderNames.begin(), folderNames.end(), [](const QString& a, const QString& b) { return a < b; });
    const QString folders = folderNames.join(QStringLiteral(", "));

    const QString name = L10n::text(QStringLiteral("Resti di "), QStringLiteral("Leftovers of ")) + bundleID;
    const QString detail = L10n::text(
        QStringLiteral("Nessuna app installata usa questo identificativo. Dati in: ") + folders
            + QStringLiteral(". Se reinstalli l'app perdi impostazioni e dati."),
        QStringLiteral("No installed app uses this identifier. Data in: ") + folders
            + QStringLiteral(". If you reinstall the app, its settings and data are gone."));

    Candidate candidate(sorted, name, detail, Category::leftovers, Safety::review);
    candidate.minSize = 1'000'000;
    return candidate;
}

}
