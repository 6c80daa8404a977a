#pragma once

#include "Category.h"
#include "Removal.h"
#include "Safety.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

struct CleanItem {
    QString id;
    QStringList urls; // absolute paths
    QString name;
    QString detail;
    Category category = Category::trash;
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
};

size_t qHash(const CleanItem& item, size_t seed = 0);

template <>
struct std::hash<CleanItem> {
    size_t operator()(const CleanItem& item) const { return qHash(item); }
};
