/*
 * Reads an Ollama model store, where files under "manifests" name model layers by digest and the
 * layer files live in "blobs". models walks the manifest tree without following links, decodes
 * each manifest's digests and derives the model name from its path. scan sizes each distinct blob
 * and counts how many models name it. It offers each large model with only its unshared blobs,
 * plus stale partial downloads. remove uses the ollama tool when that is unambiguous, otherwise
 * deletes the manifest, then prunes emptied folders and deletes blobs that no remaining model
 * names.
 */
#include "Ollama.h"

#include "Shell.h"
#include "model/FS.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "model/NativePath.h"
#include "model/ProbeFolder.h"
#include "model/SmallFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The entry's own kind (a link is not followed); 0 when it cannot be read.
mode_t entryKind(const QString& path)
{
    // The path is encoded to native bytes first. A path that cannot be encoded reads as kind 0 and
    // is skipped.
    const std::optional<QByteArray> native = NativePath::encode(path);
    struct stat st;
    // lstat describes a link itself, so a link is neither a file nor a folder here and is left
    // out.
    return native && ::lstat(native->constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// Depth-first, each folder's entries in listing order; links are never
// entered, and nothing that leads out of the store or onto another device.
void enumerate(const ProbeFolder& store, const QString& folder, QStringList& files)
{
    // Kinds other than regular files and folders, such as sockets and links, are ignored.
    for (const QString& entry : store.contents(folder, true)) {
        const mode_t kind = entryKind(entry);
        if (kind == S_IFREG)
            files.append(entry);
        else if (kind == S_IFDIR)
            enumerate(store, entry, files);
    }
}

// A layer must be an object with a string digest. Anything else clears ok, so the whole manifest
// is rejected, not just the layer.
std::optional<Ollama::Manifest::Layer> decodeLayer(const QJsonValue& value, bool& ok)
{
    if (!value.isObject()) {
        ok = false;
        return std::nullopt;
    }
    const QJsonValue digest = value.toObject().value(QLatin1String("digest"));
    if (!digest.isString()) {
        ok = false;
        return std::nullopt;
    }
    return Ollama::Manifest::Layer{digest.toString()};
}

QString repositoryName(const QStringList& parts)
{
    // The last path part is the tag and the parts before it form the repository. The default
    // registry's "library/" prefix, or else the bare registry prefix, is dropped. For example,
    // <registry>/library/llama3 gives llama3, and a repository under another registry keeps its
    // full path.
    const QString repository = parts.mid(0, parts.size() - 1).join('/');
    const QString registry = QString::fromLatin1(Ollama::defaultRegistry);
    const QString libraryPrefix = registry + QStringLiteral("/library/");
    const QString registryPrefix = registry + '/';
    if (repository.startsWith(libraryPrefix))
        return repository.mid(libraryPrefix.size());
    if (repository.startsWith(registryPrefix))
        return repository.mid(registryPrefix.size());
    return repository;
}

// The blobs a model names, each once whatever its spelling ("sha256:" or "sha256-").
QSet<QString> distinctBlobs(const Ollama::Model& model)
{
    QSet<QString> blobs;
    for (const QString& digest : model.digests)
        blobs.insert(Ollama::blobName(digest));
    return blobs;
}

// Only a digest of the hash form becomes a path: "/" or ".." in a manifest must not lead out of "blobs".
std::optional<QString> blobPath(const QString& root, const QString& blob)
{
    if (!Ollama::isValidDigest(blob))
        return std::nullopt;
    return Ollama::blobURL(root, blob);
}

// The model of that name whose manifest lies at that path.
const Ollama::Model* findModel(const QList<Ollama::Model>& models, const QString& name, const QString& manifest)
{
    // Both sides are standardized, so differently spelled paths to the same manifest still match.
    const QString path = FS::standardized(manifest);
    for (const Ollama::Model& model : models) {
        if (model.name == name && FS::standardized(model.manifest) == path)
            return &model;
    }
    return nullptr;
}

// Counts the models that share a name. The tool is used only when the count is one.
qsizetype modelsNamed(const QList<Ollama::Model>& models, const QString& name)
{
    return std::count_if(models.cbegin(), models.cend(),
                         [&name](const Ollama::Model& model) { return model.name == name; });
}

QString manifestsFolder(const QString& root)
{
    return FS::standardized(FS::appending(root, QStringLiteral("manifests")));
}

// Climbs from the manifest's folder, removing each folder left empty; "manifests" itself stays.
void removeEmptiedFolders(const QString& manifest, const QString& root)
{
    // The trailing slash means the loop stops once it reaches "manifests" itself or anything above
    // it.
    const QString top = manifestsFolder(root) + '/';
    QString folder = FS::parent(manifest);
    while (FS::standardized(folder).startsWith(top) && FS::contents(folder, true).isEmpty()) {
        // Non-recursive on purpose: a folder that gained an entry since the listing stays.
        if (const auto native = NativePath::encode(folder))
            ::rmdir(native->constData());
        folder = FS::parent(folder);
    }
}

}

namespace Ollama {

std::optional<Manifest> Manifest::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Malformed JSON or a document that is not an object gives no manifest.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Manifest manifest;
    bool ok = true;
    // A null value reads as an absent key, as with any optional field of a JSON decoder.
    if (const QJsonValue config = object.value(QLatin1String("config")); !config.isUndefined() && !config.isNull())
        manifest.config = decodeLayer(config, ok);
    // A layers value that is present but not an array rejects the manifest.
    if (const QJsonValue layers = object.value(QLatin1String("layers")); !layers.isUndefined() && !layers.isNull()) {
        if (!layers.isArray())
            return std::nullopt;
        QList<Layer> list;
        for (const QJsonValue& value : layers.toArray()) {
            if (auto layer = decodeLayer(value, ok))
                list.append(*layer);
        }
        // config and layers each stay absent when their key is missing or null.
        manifest.layers = list;
    }
    if (!ok)
        return std::nullopt;
    return manifest;
}

QString modelsDirectory()
{
    // A non-empty OLLAMA_MODELS wins when expandedFolder turns it into a folder. Otherwise
    // ~/.ollama/models is used.
    const QString value = qEnvironmentVariable("OLLAMA_MODELS");
    if (!value.isEmpty()) {
        if (auto folder = FS::expandedFolder(value))
            return *folder;
    }
    return FS::homeURL(QStringLiteral(".ollama/models"));
}

QString defaultRoot()
{
    return modelsDirectory();
}

std::optional<QString> executable()
{
    return Shell::find(QString::fromLatin1(toolName), {QString::fromLatin1(extraToolPath)});
}

bool isValidDigest(const QString& digest)
{
    // The pattern is anchored at both ends: sha256, then ':' or '-', then 64 hex digits, with
    // nothing such as '/' around them.
    static const QRegularExpression pattern(QStringLiteral("\\Asha256[:-][0-9a-fA-F]{64}\\z"));
    return pattern.match(digest).hasMatch();
}

QString blobName(const QString& digest)
{
    QString name = digest;
    // Both spellings map to the dash form used for blob file names, so "sha256:ab…" and
    // "sha256-ab…" name the same blob.
    name.replace(':', '-');
    return name;
}

QString blobURL(const QString& root, const QString& digest)
{
    return FS::appending(FS::appending(root, QStringLiteral("blobs")), blobName(digest));
}

std::optional<QStringList> digests(const QString& manifest)
{
    // The manifest itself, never a link's target: the store is listed without following links.
    const std::optional<QByteArray> bytes = SmallFile::read(manifest, SmallFile::jsonBound, SmallFile::Links::refuse);
    if (!bytes)
        return std::nullopt;
    const auto decoded = Manifest::decode(*bytes);
    if (!decoded)
        return std::nullopt;
    QStringList list;
    // The config digest comes first, then the layers in manifest order. Duplicates are kept here
    // and collapsed later by distinctBlobs.
    if (decoded->config)
        list.append(decoded->config->digest);
    if (decoded->layers) {
        for (const Manifest::Layer& layer : *decoded->layers)
            list.append(layer.digest);
    }
    return list;
}

QList<Model> models(const QString& root)
{
    const QString top = manifestsFolder(root);
    QStringList files;
    enumerate(ProbeFolder(root), top, files);
    // The number of path parts in the manifests folder. These are stripped from each file's path
    // to leave the parts below it.
    const qsizetype dropped = top.split('/', Qt::SkipEmptyParts).size();
    QList<Model> list;
    for (const QString& file : files) {
        // Dot files are skipped, and so are files whose manifest cannot be read or decoded.
        if (FS::lastComponent(file).startsWith('.'))
            continue;
        const auto found = digests(file);
        if (!found)
            continue;
        const QStringList parts = FS::standardized(file).split('/', Qt::SkipEmptyParts).mid(dropped);
        // At least one repository part and a tag are needed to form "name:tag".
        if (parts.size() < 2)
            continue;
        list.append(Model{repositoryName(parts) + ':' + parts.last(), file, *found});
    }
    return list;
}

QList<Candidate> scan(const QString& root)
{
    const QList<Model> found = models(root);
    // Layers are sized, and unfinished downloads listed, only in a "blobs" folder of the store itself.
    const ProbeFolder store(root);
    const QString blobs = FS::appending(root, QStringLiteral("blobs"));
    // When blobs is not inside the store, every blob size reads as zero.
    const bool blobsInside = store.holds(blobs);

    // Every digest of a readable manifest takes part in the sharing count, whatever its form.
    QHash<QString, int> counts;
    QHash<QString, qint64> sizes;
    for (const Model& model : found) {
        for (const QString& blob : distinctBlobs(model)) {
            // Each model adds one per distinct blob, so counts[blob] is the number of models
            // naming it.
            ++counts[blob];
            if (!sizes.contains(blob)) {
                const auto path = blobPath(root, blob);
                // Each blob is measured once, however many models share it. Invalid digests size
                // as zero.
                sizes.insert(blob, path && blobsInside ? FS::size(*path) : 0);
            }
        }
    }

    QList<Candidate> items;
    for (const Model& model : found) {
        qint64 total = 0;
        qint64 own = 0;
        QStringList ownBlobs;
        for (const QString& blob : distinctBlobs(model)) {
            total += sizes.value(blob);
            // Only blobs that this model alone names go with it. For example, a 4 GB model whose 3
            // GB base is shared with another model has own 1 GB and total 4 GB.
            if (counts.value(blob) == 1) {
                own += sizes.value(blob);
                ownBlobs.append(blob);
            }
        }
        // A model whose total is at or below sizeThreshold is not offered.
        if (total <= sizeThreshold)
            continue;

        QString detail = L10n::text(
            QStringLiteral("Modello di Ollama: si riscarica con ollama pull ") + model.name + '.',
            QStringLiteral("Ollama model: download it again with ollama pull ") + model.name + '.');
        if (own < total) {
            detail += L10n::text(QStringLiteral(" Occupa ") + formatBytes(total) + QStringLiteral(", di cui ")
                                     + formatBytes(total - own)
                                     + QStringLiteral(" in comune con altri modelli: quella parte resta."),
                                 QStringLiteral(" Uses ") + formatBytes(total) + QStringLiteral(", of which ")
                                     + formatBytes(total - own)
                                     + QStringLiteral(" is shared with other models and stays."));
        }
        const std::optional<QDateTime> date = FS::modificationDate(model.manifest);
        if (date) {
            detail += L10n::text(QStringLiteral(" Scaricato il ") + Names::mediumDate(*date) + '.',
                                 QStringLiteral(" Downloaded on ") + Names::mediumDate(*date) + '.');
        }

        QStringList urls{model.manifest};
        // Sorting gives a stable path order, since QSet iteration order is not defined.
        std::sort(ownBlobs.begin(), ownBlobs.end());
        for (const QString& blob : ownBlobs) {
            const auto path = blobPath(root, blob);
            if (path && FS::exists(*path))
                urls.append(*path);
        }

        Candidate item(urls, QStringLiteral("Ollama \u203A ") + model.name, detail, Category::aiModels,
                       Safety::review);
        // knownSize is only the unshared part, the bytes that removing this model frees.
        item.knownSize = own;
        item.minSize = 1;
        // The removal records the name, store and manifest, so remove can find this exact model
        // again.
        item.removal = RemovalKind::Ollama{model.name, root, model.manifest};
        item.date = date;
        items.append(item);
    }

    QStringList partial;
    // Entries in blobs whose names contain -partial are unfinished downloads. They are offered as
    // one candidate, and only when even the newest is older than staleDownloadSeconds.
    for (const QString& entry : store.contents(blobs, false)) {
        if (FS::lastComponent(entry).contains(QLatin1String("-partial")))
            partial.append(entry);
    }
    if (!partial.isEmpty()) {
        const FS::Measurement measured = FS::measure(partial);
        if (measured.newest < QDateTime::currentDateTimeUtc().addSecs(-staleDownloadSeconds)) {
            Candidate item(partial, L10n::text(QStringLiteral("Ollama \u2013 download interrotti"),
                                               QStringLiteral("Ollama \u2013 interrupted downloads")),
                           L10n::text(QStringLiteral("Pezzi di modelli il cui download non è finito. Se riprendi il "
                                                     "download ripartirà da zero."),
                                      QStringLiteral("Parts of models whose download did not finish. A resumed "
                                                     "download will start over.")),
                           Category::aiModels, Safety::temporary);
            item.knownSize = measured.bytes;
            items.append(item);
        }
    }
    return items;
}

QStringList remove(const RemovalKind::Ollama& model, Disposal disposal, const DeleteFunction& remove)
{
    const QString& root = model.root;
    // The store is listed again. If no model with the same name and manifest remains, nothing is
    // done and no error is reported.
    const QList<Model> before = models(root);
    const Model* found = findModel(before, model.model, model.manifest);
    if (!found)
        return {};
    const Model target = *found;

    // A name with a leading "-" would read as an option of the tool: such a model goes by the files.
    if (disposal == Disposal::permanently && !target.name.startsWith('-') && modelsNamed(before, target.name) == 1) {
        // With no tool, or when the tool fails or this store still holds the manifest, removal
        // falls through to deleting files.
        if (const auto tool = executable()) {
            const Shell::Result result = Shell::run(*tool, {QStringLiteral("rm"), target.name}, removeTimeLimit);
            // The tool may serve another store than this one: its success counts only when the
            // manifest is gone from here too.
            if (result.ok() && !findModel(models(root), target.name, target.manifest))
                return {};
        }
    }

    // The given delete function removes the manifest. If it fails, its error is returned and every
    // blob is left in place.
    if (const auto error = remove(target.manifest))
        return {NativePath::displayText(target.name) + QStringLiteral(": ") + *error};
    removeEmptiedFolders(target.manifest, root);

    // Blobs are chosen after the manifest is gone, by subtracting everything the remaining models
    // name, so shared layers survive.
    QSet<QString> unused = distinctBlobs(target);
    for (const Model& remaining : models(root))
        unused.subtract(distinctBlobs(remaining));

    QStringList errors;
    for (const QString& blob : unused) {
        const auto path = blobPath(root, blob);
        // Invalid digests and missing files are skipped. Each failed deletion adds a line, and an
        // empty list means success.
        if (!path || !FS::exists(*path))
            continue;
        if (const auto error = remove(*path))
            errors.append(FS::displayPath(*path) + QStringLiteral(": ") + *error);
    }
    return errors;
}

}
