#pragma once

#include <QDialog>
#include <functional>
class AppModel;

class SettingsSheet final : public QDialog {
    Q_OBJECT
public:
    // openHelp opens (or brings forward) the help window.
    SettingsSheet(AppModel& model, std::function<void()> openHelp, QWidget* parent);
};
