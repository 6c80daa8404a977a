#include "AppModel.h"

#include "app/NaturalOrder.h"
#include "model/Blanks.h"
#include "model/L10n.h"

#include <algorithm>

namespace {

int clampedToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}

void AppModel::refreshFullDiskAccess()
{
    const bool before = m_fullDiskAccess;
    setFullDiskAccess(services.fullDiskAccessGranted());
    // A grant before the first scan starts nothing; a loss of access starts nothing.
    if (!before && m_fullDiskAccess && m_hasScanned)
        startScan();
}

void AppModel::startScan()
{
    if (m_phase != Phase::idle)
        return;
    setFullDiskAccess(services.fullDiskAccessGranted());
    setPhase(Phase::scanning);
    setProgress(L10n::text(QStringLiteral("Avvio l'analisi…"), QStringLiteral("Starting the scan…")), std::nullopt);

    // The settings are read now: changing them during the scan does not affect it.
    ScanOptions options;
    options.projectRoots = m_projectRoots;
    // Only a hand-edited setting can overflow; it is clamped to the largest threshold.
    if (__builtin_mul_overflow(m_largeThresholdMB, qint64(1000000), &options.largeFileThreshold))
        options.largeFileThreshold = m_largeThresholdMB < 0 ? std::numeric_limits<qint64>::min()
                                                             : std::numeric_limits<qint64>::max();
    options.oldDownloadsDays = clampedToInt(m_downloadsDays);
    options.tempMinAgeDays = clampedToInt(m_tempDays);
    options.wholeHome = m_wholeHome;
    options.fullDiskAccess = m_fullDiskAccess;

    const quint64 run = ++currentRun;
    // Called on the scanner's threads: never touches the model, only posts to it.
    // The model outlives every call, since its destructor waits for the pool.
    Scanner::Report report = [this, run](const QString& message, std::optional<double> fraction) {
        QMetaObject::invokeMethod(
            this, [this, run, message, fraction] { applyScanProgress(run, message, fraction); }, Qt::QueuedConnection);
    };
    // The result is posted like the reports, after them, so it is always
    // applied later on the GUI thread, never inside this call.
    pool.start([this, run, scan = services.scan, options, report] {
        ScanResult result = scan(options, report);
        QMetaObject::invokeMethod(
            this, [this, run, result = std::move(result)] { finishScan(run, result); }, Qt::QueuedConnection);
    });
}

void AppModel::applyScanProgress(quint64 run, const QString& message, std::optional<double> fraction)
{
    if (m_phase != Phase::scanning || run != currentRun)
        return;
    setProgress(message, fraction);
}

void AppModel::finishScan(quint64 run, const ScanResult& result)
{
    if (m_phase != Phase::scanning || run != currentRun)
        return;
    // The ignore list at the moment of completion.
    QList<CleanItem> items;
    QSet<QString> ids;
    for (const CleanItem& item : result.items) {
        if (m_ignored.contains(item.id))
            continue;
        items.append(item);
        ids.insert(item.id);
    }
    setItems(std::move(items));
    setWarnings(result.warnings);
    assign(m_needsFullDiskAccess, result.needsFullDiskAccess, &AppModel::needsFullDiskAccessChanged);
    // A scan never adds to the selection.
    setSelection(m_selection & ids);
    assign(m_hasScanned, true, &AppModel::hasScannedChanged);
    setDisk(services.currentDisk());
    setPhase(Phase::idle);
}

void AppModel::completeOnboarding()
{
    settings.write(StoredSettings::Key::onboardingDone, true);
    setShowOnboarding(false);
}

QList<CleanItem> AppModel::filterItems(const QList<CleanItem>& items, const QString& query, int minAgeDays,
                                       const QDateTime& now)
{
    const QString q = Blanks::trimmed(query).toLower();
    std::optional<QDateTime> cutoff;
    if (minAgeDays >= 1)
        cutoff = now.addSecs(-qint64(minAgeDays) * 86400);
    QList<CleanItem> result;
    for (const CleanItem& item : items) {
        if (!q.isEmpty() && !item.name.toLower().contains(q) && !item.removalPreview().toLower().contains(q)
            && !item.detail.toLower().contains(q))
            continue;
        // Undated items never pass an age filter.
        if (cutoff && (!item.date || !(*item.date < *cutoff)))
            continue;
        result.append(item);
    }
    return result;
}

QList<CleanItem> AppModel::visibleItems() const
{
    return filterItems(m_items, m_searchText, m_minAgeDays, services.now());
}

bool AppModel::isFiltering() const
{
    return !Blanks::trimmed(m_searchText).isEmpty() || m_minAgeDays > 0;
}

QList<ItemGroup> AppModel::makeGroups(const QMap<Category, QList<CleanItem>>& byCategory) const
{
    QList<ItemGroup> groups;
    for (auto it = byCategory.begin(); it != byCategory.end(); ++it) {
        QList<CleanItem> items = it.value();
        switch (m_sortOrder) {
        case SortOrder::size:
            std::stable_sort(items.begin(), items.end(),
                             [](const CleanItem& a, const CleanItem& b) { return a.size > b.size; });
            break;
        case SortOrder::name: {
            // Keys made once per item, not once per comparison.
            QList<std::pair<QString, CleanItem>> keyed;
            keyed.reserve(items.size());
            for (const CleanItem& item : items)
                keyed.append({NaturalOrder::key(item.name), item});
            std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
                return NaturalOrder::compareKeys(a.first, b.first) < 0;
            });
            items.clear();
            for (auto& entry : keyed)
                items.append(std::move(entry.second));
            break;
        }
        case SortOrder::date:
            // Undated items count as dated in the distant future.
            std::stable_sort(items.begin(), items.end(), [](const CleanItem& a, const CleanItem& b) {
                if (!a.date || !b.date)
                    return a.date.has_value() && !b.date.has_value();
                return *a.date < *b.date;
            });
            break;
        }
        groups.append(ItemGroup{it.key(), std::move(items)});
    }
    return groups;
}

QList<ItemGroup> AppModel::groups() const
{
    QMap<Category, QList<CleanItem>> byCategory;
    for (const CleanItem& item : visibleItems())
        byCategory[item.category].append(item);
    QList<ItemGroup> result = makeGroups(byCategory);
    // Equal totals keep the category order, the same for every read.
    std::stable_sort(result.begin(), result.end(),
                     [](const ItemGroup& a, const ItemGroup& b) { return a.totalSize() > b.totalSize(); });
    return result;
}

QList<CleanItem> AppModel::selectedItems() const
{
    QList<CleanItem> result;
    for (const CleanItem& item : m_items) {
        if (m_selection.contains(item.id))
            result.append(item);
    }
    return result;
}

qint64 AppModel::selectedBytes() const
{
    qint64 sum = 0;
    for (const CleanItem& item : m_items) {
        if (m_selection.contains(item.id))
            sum += item.size;
    }
    return sum;
}

qint64 AppModel::totalBytes() const
{
    qint64 sum = 0;
    for (const CleanItem& item : m_items)
        sum += item.size;
    return sum;
}

void AppModel::setSelected(const CleanItem& item, bool selected)
{
    setItemsSelected({item}, selected);
}

void AppModel::setItemsSelected(const QList<CleanItem>& items, bool selected)
{
    QSet<QString> selection = m_selection;
    for (const CleanItem& item : items) {
        if (selected)
            selection.insert(item.id);
        else
            selection.remove(item.id);
    }
    setSelection(std::move(selection));
}

void AppModel::selectRegenerable()
{
    QSet<QString> selection = m_selection;
    for (const CleanItem& item : visibleItems()) {
        if (item.safety != Safety::review && item.sizeKnown)
            selection.insert(item.id);
    }
    setSelection(std::move(selection));
}

void AppModel::selectVisible()
{
    QSet<QString> selection = m_selection;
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
    if (!m_collapsed.remove(category))
        m_collapsed.insert(category);
    emit collapsedChanged();
}

void AppModel::ignore(const CleanItem& item)
{
    // Copied first: the item may be one of `items`, which changes below.
    const QString id = item.id;
    const QString name = item.name;

    const bool newId = !m_ignored.contains(id);
    m_ignored.insert(id);
    settings.writeIgnored(m_ignored);
    if (newId)
        emit ignoredChanged();

    const bool newName = !m_ignoredNames.contains(id) || m_ignoredNames.value(id) != name;
    m_ignoredNames.insert(id, name);
    settings.writeIgnoredNames(m_ignoredNames);
    if (newName)
        emit ignoredNamesChanged();

    QList<CleanItem> items = m_items;
    items.removeIf([&id](const CleanItem& other) { return other.id == id; });
    setItems(std::move(items));
    QSet<QString> selection = m_selection;
    selection.remove(id);
    setSelection(std::move(selection));
}

void AppModel::unignore(const QString& given)
{
    const QString id = given; // the caller may pass a member of `ignored`, which changes below
    const bool hadId = m_ignored.remove(id);
    settings.writeIgnored(m_ignored);
    if (hadId)
        emit ignoredChanged();
    const bool hadName = m_ignoredNames.remove(id) > 0;
    settings.writeIgnoredNames(m_ignoredNames);
    if (hadName)
        emit ignoredNamesChanged();
}
