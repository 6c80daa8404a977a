#pragma once

#include <QList>
#include <QString>
#include <optional>

// Raw values are stored nowhere but fixed: they order the cases and identify groups.
enum class Category {
    trash = 0,
    appCaches,
    devCaches,
    developerTools,
    projects,
    appData,
    leftovers,
    system,
    virtualMachines,
    attachments,
    logs,
    temp,
    docker,
    aiModels,
    downloads,
    largeFiles,
};

namespace CategoryInfo {
std::optional<Category> fromRaw(int raw);
int raw(Category category);
const QList<Category>& allCases();
QString title(Category category);
QString subtitle(Category category);
QString symbol(Category category);
// The case name as written in code ("appCaches"), for tools that print items.
QString caseName(Category category);
}
