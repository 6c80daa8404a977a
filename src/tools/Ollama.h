#pragma once

#include "model/Candidate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Ollama {

// Removes one path; returns an error text on failure (the deleter's guarded removal).
using DeleteFunction = std::function<std::optional<QString>(const QString& path)>;

QString modelsDirectory();
QString defaultRoot();
std::optional<QString> executable();
QList<Candidate> scan(const QString& root);
// Error texts; empty on success.
QStringList remove(const QString& model, const QString& root, bool filesOnly, const DeleteFunction& remove);

}
