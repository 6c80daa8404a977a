#pragma once

#include "Category.h"
#include "Removal.h"
#include "Safety.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

struct CleanItem {
    // Every item is made for its category: none is taken for granted.
    explicit CleanItem(Category category) : category(category) {}

    QString id;
    QStringList urls; // absolute paths
    QString name;
    QString detail;
    Category category;
    Safety safety = Safety::regenerable;
    bool contentsOnly = false;
    Removal removal = RemovalKind::Files{};
    qint64 size = 0;
    std::optional<QDateTime> date;
    bool sizeKnown = false;

    bool operator==(const CleanItem& other) const;

    bool usesTool() const;
    QString removalPreview() const;
    QString sizeText() const;
    // The paths whose sizes make the item's size: its own paths, and for the
    // Trash item its items folder and the records of the entries it counted
    // (and the records it found without an entry), which emptying removes
    // with them.
    QStringList sizedPaths() const;
};

size_t qHash(const CleanItem& item, size_t seed = 0);

template <>
struct std::hash<CleanItem> {
    size_t operator()(const CleanItem& item) const { return qHash(item); }
};
