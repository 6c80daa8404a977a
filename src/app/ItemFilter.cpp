#include "ItemFilter.h"

#include "model/Blanks.h"
#include "model/L10n.h"

#include <QHash>

namespace {

// Whether the text holds the part (not empty). The same answer as
// QString::contains, found faster in short texts: the first character is
// looked for with the vectorised character search, then the rest compared.
bool holds(QStringView text, QStringView part)
{
    const QChar first = part.front();
    const QStringView rest = part.sliced(1);
    const qsizetype last = text.size() - part.size();
    for (qsizetype from = 0; from <= last;) {
        const qsizetype at = text.indexOf(first, from);
        if (at < 0 || at > last)
            return false;
        if (text.sliced(at + 1, rest.size()) == rest)
            return true;
        from = at + 1;
    }
    return false;
}

}

QList<CleanItem> ItemFilter::apply(const QList<CleanItem>& items, const QString& query, int minAgeDays,
                                   const std::function<QDateTime()>& now)
{
    const QString q = Blanks::trimmed(query).toLower();
    std::optional<QDateTime> cutoff;
    if (minAgeDays >= 1)
        cutoff = now().addSecs(-qint64(minAgeDays) * 86400);

    // The same buffer is the same items: source_ keeps it alive, so a list
    // changed or made anew always lives elsewhere.
    const bool italian = L10n::isItalian();
    if (items.constData() != source_.constData() || items.size() != source_.size() || italian != italian_) {
        source_ = items;
        italian_ = italian;
        keys_.clear();
        answer_.reset();
    }
    if (answer_ && answers(*answer_, q, cutoff))
        return answer_->items;

    ++passes_;
    if (!q.isEmpty() && keys_.size() != source_.size())
        makeKeys();
    Answer answer{q, cutoff, std::nullopt, {}};
    for (qsizetype i = 0; i < source_.size(); ++i) {
        const CleanItem& item = source_.at(i); // never a writing access: it would copy the shared list
        // The name decides first, then the removal text, then the detail.
        if (!q.isEmpty()) {
            const Keys& key = keys_.at(i);
            if (!holds(key.name, q) && !holds(key.preview, q) && !holds(key.detail, q))
                continue;
        }
        // Undated items never pass an age filter.
        if (cutoff) {
            if (!item.date)
                continue;
            if (!(*item.date < *cutoff)) {
                if (!answer.nextToAge || *item.date < *answer.nextToAge)
                    answer.nextToAge = *item.date;
                continue;
            }
        }
        answer.items.append(item);
    }
    // Nothing left out: the answer shares the items instead of copying them.
    if (answer.items.size() == source_.size())
        answer.items = source_;
    answer_ = std::move(answer);
    return answer_->items;
}

bool ItemFilter::answers(const Answer& answer, const QString& query, const std::optional<QDateTime>& cutoff) const
{
    if (answer.query != query || answer.cutoff.has_value() != cutoff.has_value())
        return false;
    if (!cutoff)
        return true;
    // The clock moves on between reads: a later cut-off lets an item through
    // only once it passes that item's date.
    if (!cutoff->isValid() || !answer.cutoff->isValid())
        return false;
    return !(*cutoff < *answer.cutoff) && (!answer.nextToAge || !(*answer.nextToAge < *cutoff));
}

void ItemFilter::makeKeys()
{
    keys_.clear();
    keys_.reserve(source_.size());
    // Many items share one detail text: it is lower-cased once.
    QHash<QString, QString> details;
    for (const CleanItem& item : std::as_const(source_)) {
        auto detail = details.constFind(item.detail);
        if (detail == details.constEnd())
            detail = details.insert(item.detail, item.detail.toLower());
        keys_.append({item.name.toLower(), item.removalPreview().toLower(), *detail});
    }
}
