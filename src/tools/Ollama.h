#pragma once

#include "model/Candidate.h"
#include "model/Disposal.h"
#include "model/Removal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Reads Ollama's model store straight from disk (no server is asked) and
// removes model tags without touching layers that other tags still use.
namespace Ollama {

// Removes one path; returns an error text on failure (the deleter's guarded removal).
using DeleteFunction = std::function<std::optional<QString>(const QString& path)>;

// The folder below "manifests" that holds models pulled from the public default registry.
inline constexpr const char* defaultRegistry = "registry.ollama.ai";
inline constexpr const char* toolName = "ollama";
inline constexpr const char* extraToolPath = "/Applications/Ollama.app/Contents/Resources/ollama";
inline constexpr std::chrono::seconds removeTimeLimit{120};
// A model is offered only when its layers total more than this.
inline constexpr qint64 sizeThreshold = 49999999;
// Unfinished downloads are stale once their newest change is older than this.
inline constexpr qint64 staleDownloadSeconds = 86400;

// One installed model tag.
struct Model {
    QString name;        // repository, ":", tag
    QString manifest;    // its manifest file
    QStringList digests; // config digest first, then layers; may repeat

    bool operator==(const Model&) const = default;
};

// A decoded manifest; each part is present only when its key is.
struct Manifest {
    struct Layer {
        QString digest;
    };
    std::optional<Layer> config;
    std::optional<QList<Layer>> layers;

    // Absent when the bytes are not a manifest.
    static std::optional<Manifest> decode(const QByteArray& json);
};

QString modelsDirectory();
QString defaultRoot();
std::optional<QString> executable();

// Whether a digest may name a blob file: "sha256", ":" or "-", 64 hexadecimal digits.
bool isValidDigest(const QString& digest);
// The digest as its blob file is named (":" becomes "-"); two spellings of one layer give one name.
QString blobName(const QString& digest);
QString blobURL(const QString& root, const QString& digest);
// Every digest text of the manifest, as written; absent when the file cannot be read or decoded.
std::optional<QStringList> digests(const QString& manifest);
QList<Model> models(const QString& root);

QList<Candidate> scan(const QString& root);
// Removes the model tag whose manifest `model` names, with the layers that no
// other model uses; error texts, empty on success. The tool is asked only when
// the files are not to go to the Trash and its name for the model is the name
// of no other model in the store (it would pick one of them by that name);
// otherwise the files go one by one through `remove`.
QStringList remove(const RemovalKind::Ollama& model, Disposal disposal, const DeleteFunction& remove);

}
