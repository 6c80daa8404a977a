#pragma once

#include "model/CleanItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The filter of the results: the items whose name, removal text or detail
// holds the search text, letter case aside, and that are older than the
// minimum age, in their order. It keeps what a search needs between
// searches, so that typing costs one pass over the items per keystroke at
// most: each item's texts lower-cased, made once per list of items, and the
// last answer, given again while the items, the query and the cut-off lead
// to it unchanged. The answer is always the one a fresh pass would give.
class ItemFilter {
public:
    // The items that pass. `now` is asked for the time of the cut-off, and
    // only for a minimum age of at least one day.
    QList<CleanItem> apply(const QList<CleanItem>& items, const QString& query, int minAgeDays,
                           const std::function<QDateTime()>& now);

    // How many passes over the items were made; tests count them.
    quint64 passes() const { return passes_; }

private:
    struct Keys {
        QString name, preview, detail;
    };
    struct Answer {
        QString query; // trimmed and lower-cased
        std::optional<QDateTime> cutoff;
        // The earliest date, not before the cut-off, of an item that passes
        // the text test: a later cut-off up to it lets no new item through.
        std::optional<QDateTime> nextToAge;
        QList<CleanItem> items;
    };

    bool answers(const Answer& answer, const QString& query, const std::optional<QDateTime>& cutoff) const;
    void makeKeys();

    QList<CleanItem> source_; // the items the keys and the answer are of, shared with the caller's list
    bool italian_ = false;    // the language of the removal texts among the keys
    QList<Keys> keys_;        // made at the first search with a text, one per item of source_
    std::optional<Answer> answer_;
    quint64 passes_ = 0;
};
