#pragma once

#include <QDateTime>
#include <QDialog>
class AppModel;
class QLabel;
class QPushButton;
class QTreeWidget;

// The cleanups done so far, newest first, with the space freed in total; Reset
// empties the history at once. Redrawn whenever the history changes; Done
// (the default button) closes it.
class HistorySheet final : public QDialog {
    Q_OBJECT
public:
    HistorySheet(AppModel& model, QWidget* parent);

    // A row's date: the abbreviated date and the short time, in the language of this run.
    static QString dateText(const QDateTime& date);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    QLabel* total_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* done_ = nullptr;
};
