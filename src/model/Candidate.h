/*
 * Holds what a probe reports about one finding: its paths, labels, category, safety, how it is
 * removed, and optional size figures and date. Two candidates compare equal only when every member
 * matches.
 */
#pragma once

#include "Category.h"
#include "Removal.h"
#include "Safety.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// One finding of a probe, before anything is measured.
struct Candidate {
    QStringList urls; // absolute paths
    QString name;
    QString detail;
    Category category = Category::trash;
    Safety safety = Safety::regenerable;
    bool contentsOnly = false;
    std::optional<qint64> knownSize;
    std::optional<qint64> minSize;
    std::optional<QString> id;
    Removal removal = RemovalKind::Files{};
    std::optional<QDateTime> date;
    bool unknownSize = false;

    Candidate() = default;
    // Sets only the five identifying fields; the rest keep their defaults, such as a Files
    // removal, no sizes and no date.
    Candidate(QStringList urls, QString name, QString detail, Category category, Safety safety)
        : urls(std::move(urls)), name(std::move(name)), detail(std::move(detail)), category(category), safety(safety)
    {
    }

    bool operator==(const Candidate&) const = default;
};
