#include "AppModel.h"

#include "app/NaturalOrder.h"
#include "model/Blanks.h"
#include "model/ByteSum.h"
#include "model/L10n.h"

#include <algorithm>
#include <numeric>

namespace {

int clampedToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}

void AppModel::refreshFullDiskAccess()
{
    const bool before = fullDiskAccess_;
    setFullDiskAccess(services_.fullDiskAccessGranted());
    // A grant before the first scan starts nothing; a loss of access starts nothing.
    if (!before && fullDiskAccess_ && hasScanned_)
        startScan();
}

void AppModel::startScan()
{
    if (phase_ != Phase::idle)
        return;
    setFullDiskAccess(services_.fullDiskAccessGranted());
    setPhase(Phase::scanning);
    setProgress(L10n::text(QStringLiteral("Avvio l'analisi…"), QStringLiteral("Starting the scan…")), std::nullopt);

    // The settings are read now: changing them during the scan does not affect it.
    ScanOptions options;
    options.projectRoots = projectRoots_;
    // Only a hand-edited setting can overflow; it is clamped to the largest threshold.
    if (__builtin_mul_overflow(largeThresholdMB_, qint64(1000000), &options.largeFileThreshold))
        options.largeFileThreshold = largeThresholdMB_ < 0 ? std::numeric_limits<qint64>::min()
                                                             : std::numeric_limits<qint64>::max();
    options.oldDownloadsDays = clampedToInt(downloadsDays_);
    options.tempMinAgeDays = clampedToInt(tempDays_);
    options.wholeHome = wholeHome_;
    options.fullDiskAccess = fullDiskAccess_;

    const quint64 run = ++currentRun_;
    // Called on the scanner's threads: never touches the model, only posts to it.
    // The model outlives every call, since its destructor waits for the pool.
    Scanner::Report report = [this, run](const QString& message, std::optional<double> fraction) {
        QMetaObject::invokeMethod(
            this, [this, run, message, fraction] { applyScanProgress(run, message, fraction); }, Qt::QueuedConnection);
    };
    // The result is posted like the reports, after them, so it is always
    // applied later on the GUI thread, never inside this call.
    pool_.start([this, run, scan = services_.scan, options, report] {
        ScanResult result = scan(options, report);
        QMetaObject::invokeMethod(
            this, [this, run, result = std::move(result)] { finishScan(run, result); }, Qt::QueuedConnection);
    });
}

void AppModel::applyScanProgress(quint64 run, const QString& message, std::optional<double> fraction)
{
    if (phase_ != Phase::scanning || run != currentRun_)
        return;
    setProgress(message, fraction);
}

void AppModel::finishScan(quint64 run, const ScanResult& result)
{
    if (phase_ != Phase::scanning || run != currentRun_)
        return;
    // The ignore list at the moment of completion.
    QList<CleanItem> items;
    QSet<QString> ids;
    for (const CleanItem& item : result.items) {
        if (ignored_.contains(item.id))
            continue;
        items.append(item);
        ids.insert(item.id);
    }
    setItems(std::move(items));
    setWarnings(result.warnings);
    assign(needsFullDiskAccess_, result.needsFullDiskAccess, &AppModel::needsFullDiskAccessChanged);
    // A scan never adds to the selection.
    setSelection(selection_ & ids);
    assign(hasScanned_, true, &AppModel::hasScannedChanged);
    setDisk(services_.currentDisk());
    setPhase(Phase::idle);
}

void AppModel::completeOnboarding()
{
    settings_.write(StoredSettings::Key::onboardingDone, true);
    setShowOnboarding(false);
}

QList<CleanItem> AppModel::visibleItems() const
{
    return filter_.apply(items_, searchText_, minAgeDays_, services_.now);
}

bool AppModel::isFiltering() const
{
    return !Blanks::trimmed(searchText_).isEmpty() || minAgeDays_ > 0;
}

QList<CleanItem> AppModel::sortedItems(const QList<CleanItem>& items, QList<qsizetype> picks) const
{
    // The picks are sorted and each item copied once, in its place.
    const auto byItems = [&items](auto before) {
        return [&items, before](qsizetype a, qsizetype b) { return before(items[a], items[b]); };
    };
    switch (sortOrder_) {
    case SortOrder::size:
        std::stable_sort(picks.begin(), picks.end(),
                         byItems([](const CleanItem& a, const CleanItem& b) { return a.size > b.size; }));
        break;
    case SortOrder::name: {
        // Keys made once per item, not once per comparison.
        QList<std::pair<QString, qsizetype>> keyed;
        keyed.reserve(picks.size());
        for (qsizetype pick : std::as_const(picks))
            keyed.append({NaturalOrder::key(items[pick].name), pick});
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return NaturalOrder::compareKeys(a.first, b.first) < 0;
        });
        for (qsizetype i = 0; i < keyed.size(); ++i)
            picks[i] = keyed[i].second;
        break;
    }
    case SortOrder::date:
        // Undated items count as dated in the distant future.
        std::stable_sort(picks.begin(), picks.end(), byItems([](const CleanItem& a, const CleanItem& b) {
                             if (!a.date || !b.date)
                                 return a.date.has_value() && !b.date.has_value();
                             return *a.date < *b.date;
                         }));
        break;
    }
    QList<CleanItem> sorted;
    sorted.reserve(picks.size());
    for (qsizetype pick : std::as_const(picks))
        sorted.append(items[pick]);
    return sorted;
}

QList<ItemGroup> AppModel::groups() const
{
    const QList<CleanItem> visible = visibleItems();
    if (grouped_ && grouped_->visible.constData() == visible.constData() && grouped_->visible.size() == visible.size()
        && grouped_->order == sortOrder_)
        return grouped_->groups;
    // Grouped by the items' places, so that each item is copied once.
    QMap<Category, QList<qsizetype>> byCategory;
    for (qsizetype i = 0; i < visible.size(); ++i)
        byCategory[visible[i].category].append(i);
    QList<ItemGroup> groups;
    QList<qint64> totals;
    for (auto it = byCategory.begin(); it != byCategory.end(); ++it) {
        groups.append(ItemGroup{it.key(), sortedItems(visible, std::move(it.value()))});
        totals.append(groups.last().totalSize());
    }
    // Equal totals keep the category order, the same for every read.
    QList<qsizetype> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&totals](qsizetype a, qsizetype b) { return totals[a] > totals[b]; });
    QList<ItemGroup> result;
    result.reserve(groups.size());
    for (qsizetype group : std::as_const(order))
        result.append(std::move(groups[group]));
    grouped_ = Grouped{visible, sortOrder_, result};
    return result;
}

QList<CleanItem> AppModel::selectedItems() const
{
    QList<CleanItem> result;
    for (const CleanItem& item : items_) {
        if (selection_.contains(item.id))
            result.append(item);
    }
    return result;
}

qint64 AppModel::selectedBytes() const
{
    qint64 sum = 0;
    for (const CleanItem& item : items_) {
        if (selection_.contains(item.id))
            sum = ByteSum::add(sum, item.size);
    }
    return sum;
}

qint64 AppModel::totalBytes() const
{
    qint64 sum = 0;
    for (const CleanItem& item : items_)
        sum = ByteSum::add(sum, item.size);
    return sum;
}

void AppModel::setSelected(const CleanItem& item, bool selected)
{
    setItemsSelected({item}, selected);
}

void AppModel::setItemsSelected(const QList<CleanItem>& items, bool selected)
{
    // Changed in place: a tick costs what it turns, whatever the size of the selection.
    QStringList turned;
    for (const CleanItem& item : items) {
        const bool turns = selected ? !selection_.contains(item.id) : selection_.remove(item.id);
        if (!turns)
            continue;
        if (selected)
            selection_.insert(item.id);
        turned.append(item.id);
    }
    if (turned.isEmpty())
        return;
    selectionTurned_ = std::move(turned);
    emit selectionChanged();
}

void AppModel::selectRegenerable()
{
    QSet<QString> selection = selection_;
    for (const CleanItem& item : visibleItems()) {
        if (item.safety != Safety::review && item.sizeKnown)
            selection.insert(item.id);
    }
    setSelection(std::move(selection));
}

void AppModel::selectVisible()
{
    QSet<QString> selection = selection_;
    for (const CleanItem& item : visibleItems())
        selection.insert(item.id);
    setSelection(std::move(selection));
}

void AppModel::deselectAll()
{
    setSelection({});
}

void AppModel::toggleCollapsed(Category category)
{
    if (!collapsed_.remove(category))
        collapsed_.insert(category);
    emit collapsedChanged();
}

void AppModel::ignore(const CleanItem& item)
{
    // Copied first: the item may be one of `items`, which changes below.
    const QString id = item.id;
    const QString name = item.name;

    const bool newId = !ignored_.contains(id);
    ignored_.insert(id);
    settings_.writeIgnored(ignored_);
    if (newId)
        emit ignoredChanged();

    const bool newName = !ignoredNames_.contains(id) || ignoredNames_.value(id) != name;
    ignoredNames_.insert(id, name);
    settings_.writeIgnoredNames(ignoredNames_);
    if (newName)
        emit ignoredNamesChanged();

    QList<CleanItem> items = items_;
    items.removeIf([&id](const CleanItem& other) { return other.id == id; });
    setItems(std::move(items));
    QSet<QString> selection = selection_;
    selection.remove(id);
    setSelection(std::move(selection));
}

void AppModel::unignore(const QString& given)
{
    const QString id = given; // the caller may pass a member of `ignored`, which changes below
    const bool hadId = ignored_.remove(id);
    settings_.writeIgnored(ignored_);
    if (hadId)
        emit ignoredChanged();
    const bool hadName = ignoredNames_.remove(id) > 0;
    settings_.writeIgnoredNames(ignoredNames_);
    if (hadName)
        emit ignoredNamesChanged();
}
