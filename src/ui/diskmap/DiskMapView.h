#pragma once

#include "diskmap/DiskMapModel.h"

#include <QWidget>

class DiskMapCanvas;
class ElidedLabel;
class EmptyStatePane;
class ProgressPane;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// The disk-map tab: a toolbar (parent folder, breadcrumbs, total, measure
// again, choose folder) above the map of the folder the model shows, with its
// legend below; or the measuring pane, or the empty state. Everything shown is
// read from the model whenever it changes; the view keeps only the hovered tile
// and the folder it showed last.
// Tab goes along the toolbar, then to the map, whose current tile the legend
// describes while the keyboard moves it.
class DiskMapView final : public QWidget {
    Q_OBJECT
public:
    explicit DiskMapView(DiskMapModel& model, QWidget* parent = nullptr);

    // The folder chooser of the platform (the folder dialog, parented to this
    // view's window), to be installed on the model by the window that owns both.
    static DiskMapModel::FolderChooser folderDialog(QWidget* parent);

public slots:
    // Whether the empty state points to Full Disk Access.
    void setFullDiskAccess(bool granted);

signals:
    // A file tile or the menu's preview entry asks for the file to be shown;
    // the window that owns a preview answers.
    void previewRequested(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeToolbar();
    QWidget* makeLegend();
    void rebuildBreadcrumbs();
    void refreshState();
    void refreshLegendInfo();

    DiskMapModel& model_;
    bool fullDiskAccess_ = true;
    QString shownFolder_; // the folder of the last change, for the tile to come back to

    QToolButton* upButton_ = nullptr;
    QScrollArea* breadcrumbArea_ = nullptr;
    QWidget* breadcrumbs_ = nullptr;
    ElidedLabel* total_ = nullptr;
    QToolButton* measureButton_ = nullptr;
    QPushButton* chooseButton_ = nullptr;

    QStackedWidget* content_ = nullptr;
    ProgressPane* measuring_ = nullptr;
    QWidget* mapPage_ = nullptr;
    DiskMapCanvas* canvas_ = nullptr;
    EmptyStatePane* empty_ = nullptr;

    QWidget* hoverInfo_ = nullptr;
    ElidedLabel* hoverPath_ = nullptr;
    QLabel* hoverSize_ = nullptr;
    ElidedLabel* hint_ = nullptr;
};
