#pragma once

#include "ResultsDelegate.h"

#include <QWidget>

class AppModel;
class QMenu;
class ResultsModel;
class ResultsView;

// The results of the last scan: the scan's warnings (with the Grant button on
// the Full Disk Access one), then one foldable section per category, largest
// first, each headed by its totals and a box that ticks the whole section, and
// one row per item with its tick box, icon, texts, safety badge, size, and the
// reveal and ignore buttons. Everything shown comes from the application
// model and every action goes back to it; the list keeps no state of its own.
class ResultsList final : public QWidget {
    Q_OBJECT
public:
    explicit ResultsList(AppModel& model, QWidget* parent = nullptr);
    ~ResultsList() override;

    // Where a control of a row lies in the view's viewport; empty when the row has none.
    QRect controlRect(const QModelIndex& index, ResultsDelegate::Hit control) const;
    // Where a part of an item row lies in the view's viewport.
    QRect partRect(const QModelIndex& index, ResultsDelegate::Part part) const;
    // The tooltip the list shows at a point of its viewport; empty where there is none.
    QString toolTipAt(const QPoint& point) const;
    // The context menu of an item row; none for other rows. The caller owns it.
    QMenu* menuFor(const QModelIndex& index);
    // Does what clicking the control of the row does.
    void activate(const QModelIndex& index, ResultsDelegate::Hit control);

signals:
    // The menu's preview entry asks for the item's file to be shown; the
    // window that owns a preview answers.
    void previewRequested(const QString& path);

private:
    AppModel& model_;
    ResultsModel* rows_ = nullptr;
    ResultsDelegate* delegate_ = nullptr;
    ResultsView* view_ = nullptr;
};
