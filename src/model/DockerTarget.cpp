/*
 * Converts raw integers to DockerTarget values, lists the four targets in a fixed order, and gives
 * the docker arguments that prune each target.
 */
#include "DockerTarget.h"

namespace DockerTargetInfo {
std::optional<DockerTarget> fromRaw(int raw)
{
    // Casts 0 to 3 straight to the enum, so the enum's raw values must be exactly those four;
    // anything else gives nothing.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<DockerTarget>(raw);
}

const QList<DockerTarget>& allCases()
{
    static const QList<DockerTarget> cases{DockerTarget::containers, DockerTarget::volumes, DockerTarget::images,
                                           DockerTarget::buildCache};
    return cases;
}

QList<QStringList> commands(DockerTarget target)
{
    // Each target yields its argument lists in the order to try them: the first is preferred and
    // any later ones are fallbacks.
    switch (target) {
    case DockerTarget::containers: return {{"container", "prune", "-f"}};
    // Older engines know no "-a" for volumes: fall back to the plain prune.
    case DockerTarget::volumes: return {{"volume", "prune", "-af"}, {"volume", "prune", "-f"}};
    case DockerTarget::images: return {{"image", "prune", "-af"}};
    case DockerTarget::buildCache: return {{"builder", "prune", "-af"}};
    }
    // Reached only for a value outside the four cases, which gets no commands.
    return {};
}
}
