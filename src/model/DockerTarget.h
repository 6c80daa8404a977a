#pragma once

#include <QList>
#include <QStringList>
#include <optional>

enum class DockerTarget { containers = 0, volumes, images, buildCache };

namespace DockerTargetInfo {
std::optional<DockerTarget> fromRaw(int raw);
const QList<DockerTarget>& allCases();
// The argument lists removal tries, in order; never empty.
QList<QStringList> commands(DockerTarget target);
}
