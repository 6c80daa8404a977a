/*
 * A dialog built from an AppModel; its parent must be given.
 */
#pragma once

#include <QDialog>
class AppModel;

class HistorySheet final : public QDialog {
    Q_OBJECT
public:
    HistorySheet(AppModel& model, QWidget* parent);
};
