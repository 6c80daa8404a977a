#pragma once

#include <QDateTime>
#include <QDialog>
class AppModel;
class HistoryRowsModel;
class QLabel;
class QPushButton;
class QTreeView;

// The cleanups done so far, newest first, with the space freed in total; Reset
// empties the history at once. Redrawn whenever the history changes; Done
// (the default button) closes it. A row is made only when the list shows it,
// so a history of any length opens at once.
class HistorySheet final : public QDialog {
    Q_OBJECT
public:
    HistorySheet(AppModel& model, QWidget* parent);
    ~HistorySheet() override;

    // A row's date: the abbreviated date and the short time, in the language of this run.
    static QString dateText(const QDateTime& date);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void fitColumns();

    AppModel& model_;
    QLabel* total_ = nullptr;
    HistoryRowsModel* rows_ = nullptr;
    QTreeView* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* done_ = nullptr;
};
