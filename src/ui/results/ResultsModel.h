#pragma once

#include "model/CleanItem.h"
#include "model/ItemGroup.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class AppModel;

// The rows of the results list, in the order they are shown: the scan's
// warnings, the no-match row when the filters leave nothing, then per
// category group its header and, unless the group is folded, its items.
//
// It follows the application model's signals. A change of the items, the
// filters, the sort order or the warnings derives the groups again as one
// layout change, so the current row and the scroll position stay where they
// were (a row that goes leaves the current row on its neighbour); folding inserts or removes one group's rows; a selection change marks
// only the rows whose tick changed, and their headers, as changed, for the
// check state alone.
class ResultsModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { warning, noMatch, header, item };

    struct Row {
        Kind kind = Kind::noMatch;
        int group = -1; // header and item rows: the index in groups()
        int index = -1; // warning rows: the warning; item rows: the item in its group
    };

    // How much of a group is ticked; `all` holds for a group without items.
    struct GroupSelection {
        qsizetype selected = 0;
        bool all = true;
    };

    explicit ResultsModel(AppModel& model, QObject* parent = nullptr);

    // The text of the no-match row.
    static QString noMatchText();
    // A header's totals: the number of the group's items, " · " and their size.
    static QString totalsText(const ItemGroup& group);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Ticks an item, or a whole group through its header, or clears it
    // (Qt::CheckStateRole: any state but Qt::Unchecked ticks).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    AppModel& appModel() const { return app_; }
    const QList<ItemGroup>& groups() const { return groups_; }
    const Row& row(int row) const { return rows_.at(row); }
    Kind kind(int row) const { return rows_.at(row).kind; }
    // The row's item, group or warning; none (or empty) for rows of another kind.
    const CleanItem* item(int row) const;
    const ItemGroup* group(int row) const;
    QString warning(int row) const;

    bool isSelected(const CleanItem& item) const;
    GroupSelection groupSelection(const ItemGroup& group) const;
    bool isCollapsed(Category category) const;
    // Whether the warning row offers the Grant button now.
    bool showsGrant(int row) const;
    // The button's three conditions, in the order they are tested.
    static bool offersGrant(bool needsFullDiskAccess, bool fullDiskAccess, const QString& warning);

    // The row of an item (-1 when it is not shown: filtered out or folded away).
    int rowOfItem(const QString& id) const;
    // The row of a category's header (-1 when the category has no group).
    int rowOfHeader(Category category) const;

private:
    // What identifies a row across changes.
    struct Key {
        Kind kind = Kind::noMatch;
        QString text; // item id or warning text
        Category category = Category::trash;
        bool operator==(const Key&) const = default;
    };

    // Where an item is: its group and its index in the group.
    struct Place {
        int group = -1;
        int index = -1;
    };

    // The rows with what they show, as they stood before a change.
    struct Shown {
        QList<Row> rows;
        QList<ItemGroup> groups;
        QStringList warnings;
    };

    void regroup();
    void rebuildRows();
    void placeItems();
    void findHeaders();
    static Key keyIn(const Shown& shown, int row);
    int rowOf(const Key& key) const;
    // Where a row of the list as it was is now: the row itself, else the
    // nearest that stayed; -1 when none did.
    int survivorOf(const Shown& was, int oldRow) const;
    void selectionChanged();
    void collapsedChanged();
    void warningRowsChanged();

    AppModel& app_;
    QList<ItemGroup> groups_;
    QList<Row> rows_;
    QStringList warnings_;
    QHash<QString, Place> places_; // id -> place, folded groups included
    QList<int> headerRows_;        // per group
    QHash<Category, int> groupOf_;
    QSet<Category> collapsed_; // as last shown
};
