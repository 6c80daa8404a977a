/*
 * Builds removal candidates for developer-tool products: per-workspace Xcode DerivedData folders
 * plus one pooled entry for folders with no workspace, Xcode archives, Homebrew's cleanup preview,
 * and the Node.js (nvm, fnm) and Rust (rustup) versions that are not the default. Plist values are
 * taken only when they have the expected type, and small text files and link targets read as empty
 * on any failure, so an odd file yields fewer details or candidates rather than an error. Homebrew
 * runs in preview mode and its summary is parsed; the resulting candidate has no paths and removes
 * through a cleanup command.
 */
#include "probes/DevTools.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "model/NativePath.h"
#include "model/ProbeFolder.h"
#include "model/SmallFile.h"
#include "model/TextCompare.h"
#include "platform/Plist.h"
#include "probes/ToolWarnings.h"
#include "tools/Docker.h"

#include <algorithm>

#include <unistd.h>

namespace DevTools {

namespace {

// Time limit handed to Shell::run for the cleanup preview.
constexpr std::chrono::seconds brewTimeLimit{60};

// The file name without its last extension: "App.xcworkspace" gives "App", and a name without an
// extension is returned whole.
QString withoutExtension(const QString& path)
{
    QString name = FS::lastComponent(path);
    const QString extension = FS::pathExtension(path);
    if (!extension.isEmpty())
        name.chop(extension.size() + 1);
    return name;
}

// A value of another type counts as missing, the same as an absent key.
std::optional<QString> textValue(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

// The same rule for dates: only a QDateTime value is returned.
std::optional<QDateTime> dateValue(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || it->typeId() != QMetaType::QDateTime)
        return std::nullopt;
    return it->toDateTime();
}

// A small text file (an alias, a settings file); empty when it cannot be read.
QString readText(const QString& path)
{
    // Bounded by SmallFile::configBound; any failure gives an empty string.
    return QString::fromUtf8(SmallFile::read(path, SmallFile::configBound).value_or(QByteArray()));
}

// The text a symbolic link holds, as written; empty when it is no link.
QString linkDestination(const QString& path)
{
    const std::optional<QByteArray> native = NativePath::encode(path);
    if (!native)
        return {};
    // readlink writes no terminating zero and reports at most the buffer's size, so a result that
    // fills all 4096 bytes may be cut short and is rejected; -1 (not a link, missing) and 0 also
    // give empty text.
    QByteArray buffer(4096, '\0');
    const ssize_t n = ::readlink(native->constData(), buffer.data(), size_t(buffer.size()));
    if (n <= 0 || n >= buffer.size())
        return {};
    buffer.truncate(n);
    // Bytes that do not decode as a path also give empty text.
    return NativePath::decode(buffer).value_or(QString());
}

// Strips every leading and trailing character for which drop is true: with drop matching 'v',
// "vv18v" gives "18".
QString trimmedOf(const QString& text, auto&& drop)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && drop(text[start]))
        ++start;
    while (end > start && drop(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QList<Candidate> nvmItems()
{
    const QString alias = readText(FS::homeURL(QStringLiteral(".nvm/alias/default"))).trimmed();
    std::optional<QString> defaultVersion;
    // Only an alias starting with a digit or 'v' names a version: "18" and "v18.17.0" give "v18"
    // and "v18.17.0"; any other alias text leaves no default, and the newest version is kept
    // instead.
    if (!alias.isEmpty() && (alias[0].isNumber() || alias[0] == QLatin1Char('v')))
        defaultVersion = QLatin1Char('v') + trimmedOf(alias, [](QChar c) { return c == QLatin1Char('v'); });

    QStringList versions;
    // Only folders named with a leading 'v' count as versions.
    for (const QString& folder : ProbeFolder(FS::homeURL(QStringLiteral(".nvm/versions/node"))).subfolders()) {
        if (FS::lastComponent(folder).startsWith(QLatin1Char('v')))
            versions << folder;
    }
    QString newest;
    for (const QString& folder : versions) {
        const QString name = FS::lastComponent(folder);
        if (newest.isNull() || TextCompare::compareNumeric(name, newest) > 0)
            newest = name;
    }

    QList<Candidate> items;
    for (const QString& folder : versions) {
        const QString name = FS::lastComponent(folder);
        // With the default "v18", both "v18.17.0" and "v18.20.1" are kept, while "v180.0.0" is not
        // because the dot is required; without a default only the newest is kept.
        const bool kept = defaultVersion
                              ? (name == *defaultVersion || name.startsWith(*defaultVersion + QLatin1Char('.')))
                              : name == newest;
        if (kept)
            continue;
        // The reinstall hint drops the leading 'v': "v16.20.2" gives "16.20.2".
        const QString version = name.mid(1);
        items << Candidate({folder}, QStringLiteral("Node.js ") + name + QStringLiteral(" (nvm)"),
                           L10n::text(QStringLiteral("Versione di Node che non è la predefinita. Si reinstalla con nvm install ")
                                          + version
                                          + QStringLiteral("; i pacchetti installati con npm -g in questa versione vanno persi."),
                                      QStringLiteral("Node version that is not the default. Reinstall it with nvm install ")
                                          + version + QStringLiteral("; packages installed with npm -g in this version are lost.")),
                           Category::devCaches, Safety::review);
    }
    return items;
}

QList<Candidate> fnmItems()
{
    QList<Candidate> items;
    // Both places where fnm may keep versions are scanned, each on its own.
    for (const QString& relative : {QStringLiteral("Library/Application Support/fnm/node-versions"),
                                    QStringLiteral(".local/share/fnm/node-versions")}) {
        const QString root = FS::homeURL(relative);
        // The default is the link aliases/default beside node-versions, for example
        // .local/share/fnm/aliases/default for the second place.
        const QString target = linkDestination(FS::appending(FS::parent(root), QStringLiteral("aliases/default")));
        for (const QString& folder : ProbeFolder(root).subfolders()) {
            const QString name = FS::lastComponent(folder);
            // A version whose folder name appears anywhere in the link's text is spared; with no
            // readable link, every version is offered.
            if (!target.isEmpty() && target.contains(name))
                continue;
            items << Candidate({folder}, QStringLiteral("Node.js ") + name + QStringLiteral(" (fnm)"),
                               L10n::text(QStringLiteral("Versione di Node che non è la predefinita. Si reinstalla con fnm install."),
                                          QStringLiteral("Node version that is not the default. Reinstall it with fnm install.")),
                               Category::devCaches, Safety::review);
        }
    }
    return items;
}

QList<Candidate> rustupItems()
{
    QString defaultToolchain;
    const QStringList lines =
        readText(FS::homeURL(QStringLiteral(".rustup/settings.toml"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Only the first default_toolchain line is used, because of the break below.
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1String("default_toolchain")))
            continue;
        // The last '='-separated piece, stripped of spaces and quotes: default_toolchain =
        // "stable-aarch64-apple-darwin" gives stable-aarch64-apple-darwin.
        const QStringList pieces = line.split(QLatin1Char('='), Qt::SkipEmptyParts);
        if (!pieces.isEmpty())
            defaultToolchain = trimmedOf(pieces.last(), [](QChar c) { return c.isSpace() || c == QLatin1Char('"'); });
        break;
    }
    // Without a known default, no toolchain is offered at all.
    if (defaultToolchain.isEmpty())
        return {};

    QList<Candidate> items;
    for (const QString& folder : ProbeFolder(FS::homeURL(QStringLiteral(".rustup/toolchains"))).subfolders()) {
        const QString name = FS::lastComponent(folder);
        // A prefix test: the default stable spares every folder whose name begins with stable.
        if (name.startsWith(defaultToolchain))
            continue;
        items << Candidate({folder}, QStringLiteral("Rust – toolchain ") + name,
                           L10n::text(QStringLiteral("Toolchain Rust che non è la predefinita (") + defaultToolchain
                                          + QStringLiteral("). Si reinstalla con rustup toolchain install."),
                                      QStringLiteral("Rust toolchain that is not the default (") + defaultToolchain
                                          + QStringLiteral("). Reinstall it with rustup toolchain install.")),
                           Category::devCaches, Safety::review);
    }
    return items;
}

}

QList<Candidate> derivedDataItems()
{
    QList<Candidate> items;
    QStringList pooled;
    for (const QString& entry : ProbeFolder(FS::homeURL(QStringLiteral("Library/Developer/Xcode/DerivedData"))).subfolders()) {
        const QVariantMap info = Plist::readDictionary(FS::appending(entry, QStringLiteral("info.plist")));
        const std::optional<QString> workspace = textValue(info, QStringLiteral("WorkspacePath"));
        // An entry whose info.plist has no text WorkspacePath joins the single pooled candidate
        // built below instead of getting its own.
        if (!workspace) {
            pooled << entry;
            continue;
        }
        const QString& ws = *workspace;
        const QString shown = FS::tildePath(ws);
        QString detail = L10n::text(QStringLiteral("Build intermedie e indice di ") + shown
                                        + QStringLiteral(". Si rigenerano alla prossima build."),
                                    QStringLiteral("Intermediate builds and index of ") + shown
                                        + QStringLiteral(". Regenerated on the next build."));
        const std::optional<QDateTime> lastAccessed = dateValue(info, QStringLiteral("LastAccessedDate"));
        // The last-use date goes into the detail as a relative date and also into the candidate's
        // date.
        if (lastAccessed) {
            const QString when = Names::relativeDate(*lastAccessed);
            detail += L10n::text(QStringLiteral(" Ultimo uso ") + when + QLatin1Char('.'),
                                 QStringLiteral(" Last used ") + when + QLatin1Char('.'));
        }
        // Checked on the workspace path itself, so a moved or deleted project is noted in the
        // detail.
        if (!FS::exists(ws))
            detail += L10n::text(QStringLiteral(" Il progetto non esiste più."), QStringLiteral(" The project no longer exists."));
        Candidate c({entry}, QStringLiteral("DerivedData › ") + withoutExtension(ws), detail, Category::developerTools,
                    Safety::regenerable);
        c.date = lastAccessed;
        items << c;
    }
    // One candidate carries all pooled folders as its paths and has no date.
    if (!pooled.isEmpty()) {
        items << Candidate(pooled,
                           L10n::text(QStringLiteral("DerivedData › cache dei moduli"), QStringLiteral("DerivedData › module caches")),
                           L10n::text(QStringLiteral("Moduli precompilati condivisi tra i progetti. Si ricreano (chiudi Xcode prima)."),
                                      QStringLiteral("Precompiled modules shared by projects. Rebuilt automatically (quit Xcode first).")),
                           Category::developerTools, Safety::regenerable);
    }
    return items;
}

QList<Candidate> archiveItems()
{
    QList<Candidate> items;
    const ProbeFolder archives(FS::homeURL(QStringLiteral("Library/Developer/Xcode/Archives")));
    // Archives sit one level down, in dated folders; only entries with the xcarchive extension are
    // taken.
    for (const QString& dated : archives.subfolders()) {
        for (const QString& archive : archives.contents(dated, false)) {
            if (FS::pathExtension(archive) != QLatin1String("xcarchive"))
                continue;
            const QVariantMap info = Plist::readDictionary(FS::appending(archive, QStringLiteral("Info.plist")));
            // The archive's file name is used when Info.plist gives no text Name.
            const QString name = textValue(info, QStringLiteral("Name")).value_or(withoutExtension(archive));
            QString version;
            const QVariant properties = info.value(QStringLiteral("ApplicationProperties"));
            // The version reads like " 1.2 (45)"; the build number is added only after a short
            // version, and neither appears when ApplicationProperties is not a dictionary.
            if (properties.typeId() == QMetaType::QVariantMap) {
                const QVariantMap app = properties.toMap();
                if (const auto shortVersion = textValue(app, QStringLiteral("CFBundleShortVersionString"))) {
                    version = QLatin1Char(' ') + *shortVersion;
                    if (const auto build = textValue(app, QStringLiteral("CFBundleVersion")))
                        version += QStringLiteral(" (") + *build + QLatin1Char(')');
                }
            }
            const std::optional<QDateTime> created = dateValue(info, QStringLiteral("CreationDate"));
            QString createdText;
            if (created) {
                const QString day = Names::mediumDate(*created);
                createdText = L10n::text(QStringLiteral("Creato il ") + day + QStringLiteral(". "),
                                         QStringLiteral("Created on ") + day + QStringLiteral(". "));
            }
            Candidate c({archive}, L10n::text(QStringLiteral("Archivio › "), QStringLiteral("Archive › ")) + name + version,
                        createdText
                            + L10n::text(QStringLiteral("Serve per leggere i crash di questa versione, se è pubblicata, e per ricaricarla sullo store."),
                                         QStringLiteral("Needed to symbolicate crashes of this version, if published, and to upload it again.")),
                        Category::developerTools, Safety::review);
            c.date = created;
            items << c;
        }
    }
    return items;
}

std::optional<QString> brewURL()
{
    return Shell::find(QStringLiteral("brew"));
}

ProbeFindings homebrewItems(const std::optional<QString>& brew)
{
    // Without brew there is nothing to run and nothing is found.
    if (!brew)
        return {};
    // -n asks for the preview only; the real cleanup is the removal command set further down.
    const Shell::Result result =
        Shell::run(*brew, {QStringLiteral("cleanup"), QStringLiteral("-n"), QStringLiteral("--prune=all")}, brewTimeLimit);
    // A run that did not finish yields no candidate, only a warning that the results may lack
    // these items.
    if (!result.complete()) {
        return {{},
                {ToolWarnings::incompleteAnswer(result, QStringLiteral("Homebrew"), QStringLiteral("Homebrew"),
                                                QStringLiteral(": le versioni vecchie e i download che può eliminare "
                                                               "possono mancare dai risultati. Analizza di nuovo per "
                                                               "vederli."),
                                                QStringLiteral(": the old versions and downloads it can remove may be "
                                                               "missing from the results. Scan again to see them."))}};
    }
    // A finished run that failed yields neither a candidate nor a warning.
    if (!result.ok())
        return {};
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The estimate is searched from the last line back; with no such line, nothing is offered.
    const auto estimate = std::find_if(lines.crbegin(), lines.crend(), [](const QString& line) {
        return line.contains(QLatin1String("would free approximately"));
    });
    if (estimate == lines.crend())
        return {};
    const QString marker = QStringLiteral("approximately ");
    const qsizetype at = estimate->indexOf(marker);
    if (at < 0)
        return {};
    // The size is parsed from the text after "approximately "; text that does not parse gives 0.
    const qint64 size = Docker::parseReportedSize(estimate->mid(at + marker.size())).value_or(0);
    // Each "Would remove" line counts as one item in the detail.
    const qint64 n = std::count_if(lines.cbegin(), lines.cend(),
                                   [](const QString& line) { return line.startsWith(QLatin1String("Would remove")); });

    // No paths: the size comes from knownSize, and removal is the command set below.
    Candidate c({}, L10n::text(QStringLiteral("Homebrew – versioni vecchie e download"), QStringLiteral("Homebrew – old versions and downloads")),
                L10n::count(n, QStringLiteral("elemento"), QStringLiteral("elementi"), QStringLiteral("item"), QStringLiteral("items"))
                    + L10n::text(QStringLiteral(": versioni superate dei pacchetti e file d'installazione scaricati. Li elimino con brew cleanup."),
                                 QStringLiteral(": outdated package versions and downloaded installers. Removed with brew cleanup.")),
                Category::devCaches, Safety::regenerable);
    c.knownSize = size;
    // A fixed id; the candidate has no paths of its own.
    c.id = QStringLiteral("brew:cleanup");
    // The same cleanup as the preview without -n, so it removes what the preview listed.
    c.removal = RemovalKind::Command{*brew, {QStringLiteral("cleanup"), QStringLiteral("--prune=all")}};
    return {{c}, {}};
}

QList<Candidate> toolchainVersionItems()
{
    // nvm, then fnm, then rustup candidates, in that order.
    return nvmItems() + fnmItems() + rustupItems();
}

}
