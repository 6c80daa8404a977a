#pragma once

#include "DockerTarget.h"
#include "TrashContents.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace RemovalKind {
struct Files {
    // The item that empties the Trash carries what the scan found there:
    // only that goes, never what was trashed after the scan.
    std::optional<TrashContents> trash;
    bool operator==(const Files&) const = default;
};
struct Docker {
    DockerTarget target;
    bool operator==(const Docker&) const = default;
};
struct Ollama {
    QString model;    // repository, a colon, tag
    QString root;     // the model store folder
    QString manifest = {}; // the one model tag meant: two manifests may give the same name
    bool operator==(const Ollama&) const = default;
};
struct Command {
    QString exe;
    QStringList args;
    bool operator==(const Command&) const = default;
};
}

// How an item goes away; the alternatives' order is the cases' order.
using Removal = std::variant<RemovalKind::Files, RemovalKind::Docker, RemovalKind::Ollama, RemovalKind::Command>;

size_t qHash(const Removal& removal, size_t seed = 0);
