#pragma once

#include "DockerTarget.h"

#include <QString>
#include <QStringList>
#include <variant>

namespace RemovalKind {
struct Files {
    bool operator==(const Files&) const = default;
};
struct Docker {
    DockerTarget target;
    bool operator==(const Docker&) const = default;
};
struct Ollama {
    QString model; // repository, a colon, tag
    QString root;  // the model store folder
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
