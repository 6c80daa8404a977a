/*
 * Flattens the application model's groups and warnings into one list of rows. First come the
 * warnings, then a no-match row when there are no groups, then for each group a header followed by
 * its items unless its category is folded. Each Row holds its kind and indexes into groups_ and
 * warnings_, which are copied from the application model on every regroup. Lookup tables give each
 * item id's group and position, each category's group, and each group's header row. A change of
 * content rebuilds everything as one layout change, moving persistent indexes to the surviving row
 * nearest their old place; selection and folding signal only the rows they touch, and ticks go
 * back to the application model through setData.
 */
#include "ResultsModel.h"

#include "app/AppModel.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"

#include <algorithm>
#include <numeric>

namespace {
// Past this many changed rows one change of their whole span is cheaper for
// the view than one change per row.
constexpr qsizetype maxSingleRowChanges = 64;
}

ResultsModel::ResultsModel(AppModel& model, QObject* parent) : QAbstractListModel(parent), app_(model)
{
    // Each of these rebuilds every row through regroup.
    for (auto signal : {&AppModel::itemsChanged, &AppModel::searchTextChanged, &AppModel::minAgeDaysChanged,
                        &AppModel::sortOrderChanged, &AppModel::warningsChanged})
        connect(&app_, signal, this, &ResultsModel::regroup);
    // The Grant button comes and goes with these; the row may change height.
    connect(&app_, &AppModel::needsFullDiskAccessChanged, this, &ResultsModel::warningRowsChanged);
    connect(&app_, &AppModel::fullDiskAccessChanged, this, &ResultsModel::warningRowsChanged);
    // Selection and folding have handlers of their own that touch only the rows concerned.
    connect(&app_, &AppModel::selectionChanged, this, &ResultsModel::selectionChanged);
    connect(&app_, &AppModel::collapsedChanged, this, &ResultsModel::collapsedChanged);

    // Filled directly, without regroup's layout signals. placeItems runs first because rebuildRows
    // sizes its reservation from places_.
    groups_ = app_.groups();
    warnings_ = app_.warnings();
    collapsed_ = app_.collapsed();
    placeItems();
    rebuildRows();
}

QString ResultsModel::noMatchText()
{
    return L10n::text(QStringLiteral("Nessun elemento corrisponde ai filtri."),
                      QStringLiteral("No items match the filters."));
}

QString ResultsModel::totalsText(const ItemGroup& group)
{
    // For example, a group of 3 items gives "3 · " followed by the formatted total size.
    return QString::number(group.items.size()) + QString::fromUtf8(" · ") + formatBytes(group.totalSize());
}

int ResultsModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& row = rows_[index.row()];
    switch (row.kind) {
    case Kind::warning:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return warnings_.value(row.index);
        return {};
    case Kind::noMatch:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return noMatchText();
        return {};
    case Kind::header: {
        const ItemGroup& group = groups_[row.group];
        switch (role) {
        // The display role is the title alone; the accessible text adds the totals.
        case Qt::DisplayRole: return CategoryInfo::title(group.category);
        case Qt::AccessibleTextRole: return CategoryInfo::title(group.category) + QStringLiteral(", ") + totalsText(group);
        case Qt::AccessibleDescriptionRole: return CategoryInfo::subtitle(group.category);
        case Qt::CheckStateRole: {
            const GroupSelection selection = groupSelection(group);
            // An empty group counts as all ticked (0 of 0), so its header reads Checked.
            if (selection.all)
                return Qt::Checked;
            return selection.selected == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
        }
        default: return {};
        }
    }
    case Kind::item: {
        const CleanItem& item = groups_[row.group].items[row.index];
        switch (role) {
        case Qt::DisplayRole: return item.name;
        case Qt::AccessibleTextRole:
            return item.name + QStringLiteral(", ") + item.sizeText() + QStringLiteral(", ") + SafetyInfo::label(item.safety);
        case Qt::AccessibleDescriptionRole: {
            const QString preview = item.removalPreview();
            // The removal preview is added on a new line only when there is one.
            return preview.isEmpty() ? item.detail : item.detail + QLatin1Char('\n') + preview;
        }
        case Qt::CheckStateRole: return isSelected(item) ? Qt::Checked : Qt::Unchecked;
        default: return {};
        }
    }
    }
    return {};
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return Qt::NoItemFlags;
    const Kind kind = rows_[index.row()].kind;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (kind == Kind::item)
        flags |= Qt::ItemIsUserCheckable;
    else if (kind == Kind::header)
        flags |= Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate;
    return flags;
}

bool ResultsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.model() != this || index.row() >= rows_.size())
        return false;
    bool known = false;
    const int state = value.toInt(&known);
    // A value that is not a number is refused.
    if (!known)
        return false;
    // Any state other than Unchecked ticks, PartiallyChecked included.
    const bool tick = state != Qt::Unchecked;
    if (const CleanItem* found = item(index.row())) {
        // Returns true once the application model is asked. The view learns of the change through
        // selectionChanged.
        app_.setSelected(CleanItem(*found), tick);
        return true;
    }
    if (const ItemGroup* found = group(index.row()); found && rows_[index.row()].kind == Kind::header) {
        // A header's box sets every item of its group at once.
        app_.setItemsSelected(QList<CleanItem>(found->items), tick);
        return true;
    }
    // Warnings and the no-match row are not checkable.
    return false;
}

const CleanItem* ResultsModel::item(int row) const
{
    if (row < 0 || row >= rows_.size() || rows_[row].kind != Kind::item)
        return nullptr;
    // The pointer points into groups_ and stays valid only until the next regroup replaces it.
    return &groups_[rows_[row].group].items[rows_[row].index];
}

const ItemGroup* ResultsModel::group(int row) const
{
    // Warnings and the no-match row have a group of -1. Item rows return their group, as headers
    // do.
    if (row < 0 || row >= rows_.size() || rows_[row].group < 0)
        return nullptr;
    return &groups_[rows_[row].group];
}

QString ResultsModel::warning(int row) const
{
    if (row < 0 || row >= rows_.size() || rows_[row].kind != Kind::warning)
        return {};
    return warnings_.value(rows_[row].index);
}

bool ResultsModel::isSelected(const CleanItem& item) const
{
    return app_.selection().contains(item.id);
}

ResultsModel::GroupSelection ResultsModel::groupSelection(const ItemGroup& group) const
{
    const QSet<QString>& selection = app_.selection();
    GroupSelection result;
    for (const CleanItem& item : group.items) {
        if (selection.contains(item.id))
            ++result.selected;
    }
    // With no items, 0 equals the size, so an empty group counts as all selected.
    result.all = result.selected == group.items.size();
    return result;
}

bool ResultsModel::isCollapsed(Category category) const
{
    return collapsed_.contains(category);
}

bool ResultsModel::offersGrant(bool needsFullDiskAccess, bool fullDiskAccess, const QString& warning)
{
    if (!needsFullDiskAccess || fullDiskAccess)
        return false;
    // Only while access is needed and not yet given, and only for a warning whose text contains
    // one of these two phrases.
    return warning.contains(QStringLiteral("Accesso completo")) || warning.contains(QStringLiteral("Full Disk Access"));
}

bool ResultsModel::showsGrant(int row) const
{
    return kind(row) == Kind::warning && offersGrant(app_.needsFullDiskAccess(), app_.fullDiskAccess(), warning(row));
}

int ResultsModel::rowOfItem(const QString& id) const
{
    const auto place = places_.constFind(id);
    // Items of a folded group have no row and give -1.
    if (place == places_.constEnd() || collapsed_.contains(groups_[place->group].category))
        return -1;
    // For example, a header at row 4 puts its third item (index 2) at row 4 + 1 + 2 = 7.
    return headerRows_[place->group] + 1 + place->index;
}

int ResultsModel::rowOfHeader(Category category) const
{
    const auto group = groupOf_.constFind(category);
    return group == groupOf_.constEnd() ? -1 : headerRows_[*group];
}

void ResultsModel::regroup()
{
    // The persistent indexes are read after this signal and before rows_ changes, so their rows
    // still refer to the old layout.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // The rows as they were (shared, not copied), for the neighbours of rows that go.
    const Shown was{rows_, groups_, warnings_};

    // The new content is read from the application model, then the lookup tables and the rows are
    // rebuilt in that order.
    groups_ = app_.groups();
    warnings_ = app_.warnings();
    collapsed_ = app_.collapsed();
    placeItems();
    rebuildRows();

    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const int row = survivorOf(was, index.row());
        after.append(row < 0 ? QModelIndex() : this->index(row));
    }
    // Indexes with no surviving row become invalid.
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

// A row that went (an item ignored or removed, a category emptied) hands its
// place to the next row that stayed, else to the one before it: the current
// row stays where the list was read, not at its top.
int ResultsModel::survivorOf(const Shown& was, int oldRow) const
{
    // For example, in warning, header A, a1, a2, header B, ignoring a1 finds no row for a1's key,
    // so the old next row a2, now at row 2, takes its place.
    if (const int row = rowOf(keyIn(was, oldRow)); row >= 0)
        return row;
    for (int next = oldRow + 1; next < was.rows.size(); ++next) {
        if (const int row = rowOf(keyIn(was, next)); row >= 0)
            return row;
    }
    for (int previous = oldRow - 1; previous >= 0; --previous) {
        if (const int row = rowOf(keyIn(was, previous)); row >= 0)
            return row;
    }
    return -1;
}

void ResultsModel::rebuildRows()
{
    rows_.clear();
    // An upper bound: every warning, a possible no-match row, every header and every item.
    rows_.reserve(warnings_.size() + 1 + groups_.size() + places_.size());
    for (int i = 0; i < warnings_.size(); ++i)
        rows_.append({Kind::warning, -1, i});
    // Warnings stay above the no-match row.
    if (groups_.isEmpty())
        rows_.append({Kind::noMatch, -1, -1});
    for (int g = 0; g < groups_.size(); ++g) {
        rows_.append({Kind::header, g, -1});
        const ItemGroup& group = groups_.at(g);
        // A folded group keeps its header but none of its items.
        if (collapsed_.contains(group.category))
            continue;
        for (int i = 0; i < group.items.size(); ++i)
            rows_.append({Kind::item, g, i});
    }
    findHeaders();
}

// Once per change of the groups; folding moves rows, not items.
void ResultsModel::placeItems()
{
    places_.clear();
    places_.reserve(std::accumulate(groups_.cbegin(), groups_.cend(), qsizetype(0),
                                    [](qsizetype sum, const ItemGroup& group) { return sum + group.items.size(); }));
    groupOf_.clear();
    for (int g = 0; g < groups_.size(); ++g) {
        const ItemGroup& group = groups_.at(g);
        groupOf_.insert(group.category, g);
        for (int i = 0; i < group.items.size(); ++i)
            places_.insert(group.items.at(i).id, Place{g, i});
    }
}

// The rows as rebuildRows lays them out: after the warnings (and the no-match
// row), each header followed by its items unless its group is folded.
void ResultsModel::findHeaders()
{
    headerRows_.resize(groups_.size());
    // For example, with 2 warnings and at least one group, the first header is at row 2. An
    // unfolded group of 5 items puts the next header at row 8.
    int row = int(warnings_.size()) + (groups_.isEmpty() ? 1 : 0);
    for (int g = 0; g < groups_.size(); ++g) {
        headerRows_[g] = row;
        const ItemGroup& group = groups_.at(g);
        row += 1 + (collapsed_.contains(group.category) ? 0 : int(group.items.size()));
    }
}

ResultsModel::Key ResultsModel::keyIn(const Shown& shown, int row)
{
    if (row < 0 || row >= shown.rows.size())
        return {};
    const Row& r = shown.rows[row];
    switch (r.kind) {
    // The category is filler here. rowOf uses only the text for warning and item keys.
    case Kind::warning: return {Kind::warning, shown.warnings.value(r.index), Category::trash};
    case Kind::noMatch: return {};
    case Kind::header: return {Kind::header, {}, shown.groups[r.group].category};
    case Kind::item: return {Kind::item, shown.groups[r.group].items[r.index].id, Category::trash};
    }
    return {};
}

int ResultsModel::rowOf(const Key& key) const
{
    switch (key.kind) {
    // Warnings are matched by text. A warning that is gone gives -1, and of two equal texts the
    // first wins.
    case Kind::warning: return int(warnings_.indexOf(key.text));
    // The no-match row exists only without groups, right after the warnings.
    case Kind::noMatch: return groups_.isEmpty() ? int(warnings_.size()) : -1;
    case Kind::header: return rowOfHeader(key.category);
    case Kind::item: return rowOfItem(key.text);
    }
    return -1;
}

void ResultsModel::selectionChanged()
{
    QList<int> changed;
    QSet<int> groupsTouched;
    // Ids that are no longer among the groups are skipped.
    for (const QString& id : app_.selectionTurned()) {
        const auto place = places_.constFind(id);
        if (place == places_.constEnd())
            continue;
        // An item of a folded group has no row, but its header's tick state is still updated.
        if (const int row = rowOfItem(id); row >= 0)
            changed.append(row);
        groupsTouched.insert(place->group);
    }
    for (int group : std::as_const(groupsTouched))
        changed.append(headerRows_[group]);
    if (changed.isEmpty())
        return;
    if (changed.size() > maxSingleRowChanges) {
        const auto [first, last] = std::minmax_element(changed.begin(), changed.end());
        emit dataChanged(index(*first), index(*last), {Qt::CheckStateRole});
        return;
    }
    for (int row : std::as_const(changed))
        emit dataChanged(index(row), index(row), {Qt::CheckStateRole});
}

void ResultsModel::collapsedChanged()
{
    const QSet<Category> now = app_.collapsed();
    for (int g = 0; g < groups_.size(); ++g) {
        const Category category = groups_.at(g).category;
        const bool fold = now.contains(category);
        if (fold == collapsed_.contains(category))
            continue;
        const int header = rowOfHeader(category);
        const int count = int(groups_.at(g).items.size());
        // rows_, collapsed_ and the header rows are all updated between begin and end, so the view
        // finds them consistent when the removal is announced.
        if (count > 0 && fold) {
            beginRemoveRows({}, header + 1, header + count);
            rows_.remove(header + 1, count);
            collapsed_.insert(category);
            findHeaders();
            endRemoveRows();
        } else if (count > 0) {
            beginInsertRows({}, header + 1, header + count);
            QList<Row> inserted;
            inserted.reserve(count);
            for (int i = 0; i < count; ++i)
                inserted.append({Kind::item, g, i});
            // Default rows are inserted first and then overwritten with the group's item rows.
            rows_.insert(header + 1, count, Row{});
            std::copy(inserted.begin(), inserted.end(), rows_.begin() + header + 1);
            collapsed_.remove(category);
            findHeaders();
            endInsertRows();
        }
        // The header changes in every case, even for an empty group with no rows to move, since
        // its fold state is part of it.
        emit dataChanged(index(header), index(header));
    }
    // Also records folded categories that have no group now.
    collapsed_ = now;
}

void ResultsModel::warningRowsChanged()
{
    // Only warning rows can change with access, so with no warnings there is nothing to redo.
    // regroup lets the view ask the rows for their heights again.
    if (!warnings_.isEmpty())
        regroup();
}
