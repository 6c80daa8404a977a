#include "CleanItem.h"

#include "FS.h"
#include "FormatBytes.h"
#include "L10n.h"
#include "NativePath.h"

#include <QHashFunctions>

size_t qHash(const Removal& removal, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, removal.index());
    return std::visit(
        [&](const auto& value) -> size_t {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, RemovalKind::Docker>)
                return combine(seed, static_cast<int>(value.target));
            else if constexpr (std::is_same_v<T, RemovalKind::Ollama>)
                return combine(combine(combine(seed, value.model), value.root), value.manifest);
            else if constexpr (std::is_same_v<T, RemovalKind::Command>)
                return combine(combine(seed, value.exe), value.args);
            else
                return seed;
        },
        removal);
}

bool CleanItem::operator==(const CleanItem& o) const
{
    return id == o.id && urls == o.urls && name == o.name && detail == o.detail && category == o.category
        && safety == o.safety && contentsOnly == o.contentsOnly && removal == o.removal && size == o.size
        && date == o.date && sizeKnown == o.sizeKnown;
}

size_t qHash(const CleanItem& item, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.id);
    seed = combine(seed, item.urls);
    seed = combine(seed, item.name);
    seed = combine(seed, item.detail);
    seed = combine(seed, static_cast<int>(item.category));
    seed = combine(seed, static_cast<int>(item.safety));
    seed = combine(seed, item.contentsOnly);
    seed = combine(seed, qHash(item.removal));
    seed = combine(seed, item.size);
    // Absent and present dates must hash apart.
    seed = combine(seed, item.date.has_value());
    if (item.date)
        seed = combine(seed, item.date->toMSecsSinceEpoch());
    seed = combine(seed, item.sizeKnown);
    return seed;
}

bool CleanItem::usesTool() const
{
    return !std::holds_alternative<RemovalKind::Files>(removal);
}

QString CleanItem::removalPreview() const
{
    // One overload per kind: a kind without its preview does not compile.
    struct Preview {
        const CleanItem& item;

        QString operator()(const RemovalKind::Files&) const
        {
            if (item.urls.isEmpty())
                return {};
            QString text = FS::displayPath(item.urls.first());
            if (item.urls.size() >= 2) {
                const QString more = QString::number(item.urls.size() - 1);
                text += L10n::text(" e altre " + more, " and " + more + " more");
            }
            return text;
        }
        QString operator()(const RemovalKind::Docker& docker) const
        {
            return "docker " + DockerTargetInfo::commands(docker.target).first().join(' ');
        }
        // A model's name and a command's words come from tools and files: shown as a path is.
        QString operator()(const RemovalKind::Ollama& ollama) const
        {
            return FS::displayPath(ollama.root) + QString::fromUtf8(" · ollama rm ")
                   + NativePath::displayText(ollama.model);
        }
        QString operator()(const RemovalKind::Command& command) const
        {
            QStringList words{FS::lastComponent(command.exe)};
            words += command.args;
            return NativePath::displayText(words.join(' '));
        }
    };
    return std::visit(Preview{*this}, removal);
}

QString CleanItem::sizeText() const
{
    return sizeKnown ? formatBytes(size) : QString::fromUtf8("—");
}
