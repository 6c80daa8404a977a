/*
 * Finds where Hugging Face and LM Studio keep downloaded models and turns each repository or model
 * folder into a review item of the AI models category. hfHome and hubCache pick folders from
 * environment variables, falling back to fixed folders in the home. lmStudioRoots gathers two
 * fixed folders plus the downloadsFolder named in each settings file, keeping each existing
 * directory once by its canonical path. scan then lists the hub cache's prefixed folders and each
 * LM Studio root's publisher/model folders, measures each one, notes models found in both stores,
 * and appends hfHome's Xet and processed-dataset folders when they exist.
 */
#include "ModelCaches.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "model/ProbeFolder.h"
#include "model/SmallFile.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// A variable that is unset or set to an empty string gives nullopt, so the caller falls back to
// its default; any other value goes through FS::expandedFolder.
std::optional<QString> environmentFolder(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        return std::nullopt;
    return FS::expandedFolder(value);
}

// The "downloadsFolder" of one LM Studio settings file.
std::optional<QString> downloadsFolder(const QString& settingsFile)
{
    // A file that SmallFile::read does not return (missing, unreadable or beyond jsonBound) names
    // no folder, and only the fixed candidates remain.
    const std::optional<QByteArray> bytes = SmallFile::read(settingsFile, SmallFile::jsonBound);
    if (!bytes)
        return std::nullopt;
    // The parser refuses documents nested deeper than 1024 levels.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    // A parse error, or a valid document whose top level is an array, gives no folder.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(QLatin1String("downloadsFolder"));
    // A missing key, a value that is not a string, or an empty string gives no folder.
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return FS::expandedFolder(value.toString());
}

// Every folder of the home folder would read as a publisher with models.
bool holdsHome(const QString& resolved)
{
    const QString home = FS::canonicalHome();
    // True for "/", the home itself, or any folder above the home. For a home of "/Users/a":
    // "/Users" is refused because "/Users/a" starts with "/Users/", while "/Users/a/models"
    // passes.
    return resolved == QLatin1String("/") || resolved == home || home.startsWith(resolved + '/');
}

// A hub cache folder prefix with the word for its kind in Italian and English, used in the item's
// detail.
struct HubPrefix {
    QString prefix;
    QString italian;
    QString english;
};

const QList<HubPrefix>& hubPrefixes()
{
    // scan takes the first prefix a folder name starts with; a folder matching none of them is
    // skipped.
    static const QList<HubPrefix> list{
        {QStringLiteral("models--"), QStringLiteral("Modello"), QStringLiteral("Model")},
        {QStringLiteral("datasets--"), QStringLiteral("Dataset"), QStringLiteral("Dataset")},
        {QStringLiteral("spaces--"), QStringLiteral("Space"), QStringLiteral("Space")},
    };
    return list;
}

}

namespace ModelCaches {

// HF_HOME when set and not empty, else .cache/huggingface in the home.
QString hfHome()
{
    if (auto folder = environmentFolder("HF_HOME"))
        return *folder;
    return FS::homeURL(QStringLiteral(".cache/huggingface"));
}

// HF_HUB_CACHE wins over HUGGINGFACE_HUB_CACHE; with neither set, the cache is "hub" inside
// hfHome(), so HF_HOME moves it too.
QString hubCache()
{
    if (auto folder = environmentFolder("HF_HUB_CACHE"))
        return *folder;
    if (auto folder = environmentFolder("HUGGINGFACE_HUB_CACHE"))
        return *folder;
    return FS::appending(hfHome(), QStringLiteral("hub"));
}

QStringList lmStudioRoots()
{
    QStringList candidates{FS::homeURL(QStringLiteral(".lmstudio/models")),
                           FS::homeURL(QStringLiteral(".cache/lm-studio/models"))};
    // Each settings file may add its downloadsFolder after the two fixed folders, so the same
    // folder can appear twice; the loop below drops repeats.
    for (const QString& settings :
         {FS::homeURL(QStringLiteral(".lmstudio/settings.json")), FS::homeURL(QStringLiteral(".cache/lm-studio/settings.json"))}) {
        if (auto folder = downloadsFolder(settings))
            candidates.append(*folder);
    }
    QStringList roots;
    QSet<QString> seen;
    for (const QString& candidate : candidates) {
        if (!FS::isDirectory(candidate))
            continue;
        // canonicalFilePath resolves links, so two candidates reaching one folder count once. The
        // first in candidate order is kept, with its own unresolved path.
        const QString resolved = QFileInfo(candidate).canonicalFilePath();
        if (resolved.isEmpty() || seen.contains(resolved) || holdsHome(resolved))
            continue;
        seen.insert(resolved);
        roots.append(candidate);
    }
    return roots;
}

QString defaultHFHome()
{
    return hfHome();
}

QString defaultHubCache()
{
    return hubCache();
}

QStringList defaultLMStudioRoots()
{
    return lmStudioRoots();
}

QList<Candidate> scan(const QString& hubCache, const QString& hfHome, const QStringList& lmRoots)
{
    QList<Candidate> hfItems;
    QStringList hfNames;
    const ProbeFolder hub(hubCache);
    for (const QString& entry : hub.contents(hubCache, false)) {
        if (!FS::isDirectory(entry))
            continue;
        const QString folderName = FS::lastComponent(entry);
        const HubPrefix* kind = nullptr;
        for (const HubPrefix& prefix : hubPrefixes()) {
            if (folderName.startsWith(prefix.prefix)) {
                kind = &prefix;
                break;
            }
        }
        if (!kind)
            continue;
        // The prefix is stripped and each "--" becomes "/": "models--org--name" becomes
        // "org/name".
        const QString repository = folderName.mid(kind->prefix.size()).split(QStringLiteral("--")).join('/');

        QStringList urls{entry};
        // The repository's lock folder under .locks, when present, is added to the item's paths so
        // it goes with it, but only the entry itself is measured.
        const QString lock = FS::appending(FS::appending(hubCache, QStringLiteral(".locks")), folderName);
        if (FS::exists(lock))
            urls.append(lock);
        const FS::Measurement measured = FS::measure({entry});
        const QString date = Names::mediumDate(measured.newest);
        const QString detail = L10n::text(
            kind->italian + QStringLiteral(" di Hugging Face (transformers, diffusers, hf download). Si riscarica al "
                                           "prossimo uso. Aggiornato il ")
                + date + '.',
            QStringLiteral("Hugging Face ") + kind->english.toLower()
                + QStringLiteral(" (transformers, diffusers, hf download). Downloaded again on next use. Updated on ")
                + date + '.');
        Candidate item(urls, QStringLiteral("Hugging Face \u203A ") + repository, detail, Category::aiModels,
                       Safety::review);
        item.knownSize = measured.bytes;
        item.date = measured.newest;
        hfItems.append(item);
        // hfNames stays index-aligned with hfItems so the cross-check below can mark the matching
        // item.
        hfNames.append(repository);
    }

    QList<Candidate> lmItems;
    QStringList lmKeys;
    for (const QString& root : lmRoots) {
        // A root may be reached through a link (the settings name it so);
        // publishers and models are taken only from inside it.
        const ProbeFolder lmRoot(root);
        for (const QString& publisher : lmRoot.subfolders()) {
            for (const QString& modelFolder : lmRoot.subfolders(publisher)) {
                // The key has the same "publisher/model" shape as a hub repository name, so the
                // same model in both stores gives equal strings.
                const QString key = FS::lastComponent(publisher) + '/' + FS::lastComponent(modelFolder);
                const FS::Measurement measured = FS::measure({modelFolder});
                const QString date = Names::mediumDate(measured.newest);
                const QString detail = L10n::text(
                    QStringLiteral("Modello di LM Studio: si riscarica dalla sezione Discover. Espellilo in LM Studio "
                                   "prima di eliminarlo. Scaricato il ")
                        + date + '.',
                    QStringLiteral("LM Studio model: download it again from Discover. Eject it in LM Studio before "
                                   "deleting it. Downloaded on ")
                        + date + '.');
                Candidate item({modelFolder}, QStringLiteral("LM Studio \u203A ") + key, detail, Category::aiModels,
                               Safety::review);
                item.knownSize = measured.bytes;
                item.date = measured.newest;
                lmItems.append(item);
                lmKeys.append(key);
            }
        }
    }

    // Lowercased sets make the match case-insensitive: "Org/Name" in the hub matches "org/name" in
    // LM Studio, and both items get a note.
    QSet<QString> hfLower;
    for (const QString& name : hfNames)
        hfLower.insert(name.toLower());
    QSet<QString> lmLower;
    for (const QString& key : lmKeys)
        lmLower.insert(key.toLower());
    for (qsizetype i = 0; i < hfItems.size(); ++i) {
        if (lmLower.contains(hfNames[i].toLower()))
            hfItems[i].detail += L10n::text(QStringLiteral(" Lo stesso modello è anche in LM Studio."),
                                            QStringLiteral(" The same model is also in LM Studio."));
    }
    for (qsizetype i = 0; i < lmItems.size(); ++i) {
        if (hfLower.contains(lmKeys[i].toLower()))
            lmItems[i].detail += L10n::text(QStringLiteral(" Lo stesso modello è anche nella cache di Hugging Face."),
                                            QStringLiteral(" The same model is also in the Hugging Face cache."));
    }

    // Hugging Face items come first, then LM Studio items, then the two hfHome folders below.
    QList<Candidate> items = hfItems + lmItems;

    // The Xet cache is marked regenerable, while processed datasets stay under review because
    // rebuilding them can take time.
    const QString xet = FS::appending(hfHome, QStringLiteral("xet"));
    if (FS::isDirectory(xet)) {
        items.append(Candidate({xet}, L10n::text(QStringLiteral("Hugging Face \u2013 cache Xet"),
                                                 QStringLiteral("Hugging Face \u2013 Xet cache")),
                               L10n::text(QStringLiteral("Pezzi di file usati per velocizzare i download. Si ricrea."),
                                          QStringLiteral("File chunks used to speed up downloads. Rebuilt automatically.")),
                               Category::aiModels, Safety::regenerable));
    }
    const QString datasets = FS::appending(hfHome, QStringLiteral("datasets"));
    if (FS::isDirectory(datasets)) {
        items.append(Candidate(
            {datasets},
            L10n::text(QStringLiteral("Hugging Face \u2013 dataset elaborati"),
                       QStringLiteral("Hugging Face \u2013 processed datasets")),
            L10n::text(QStringLiteral("Dataset convertiti dalla libreria datasets. Si rigenerano dai file scaricati, ma "
                                      "può volerci tempo."),
                       QStringLiteral("Datasets converted by the datasets library. Regenerated from the downloaded "
                                      "files, which can take time.")),
            Category::aiModels, Safety::review));
    }
    return items;
}

}
