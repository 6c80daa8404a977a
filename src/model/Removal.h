#pragma once

#include "DockerTarget.h"
#include "TrashContents.h"

#include <QString>
#include <QStringList>
#include <variant>

namespace RemovalKind {
// The item's paths are moved to the Trash or deleted, as the user chose.
struct Files {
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
// The home Trash is emptied, for good whatever the user chose: what the scan
// found there goes, never what was trashed after the scan. The item's one
// path is the Trash's items folder, where it really lies.
struct EmptyTrash {
    TrashContents seen;
    bool operator==(const EmptyTrash&) const = default;
};
}

// How an item goes away; the alternatives' order is the cases' order.
using Removal = std::variant<RemovalKind::Files, RemovalKind::Docker, RemovalKind::Ollama, RemovalKind::Command,
                             RemovalKind::EmptyTrash>;

size_t qHash(const Removal& removal, size_t seed = 0);
