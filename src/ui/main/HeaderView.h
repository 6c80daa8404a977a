#pragma once

#include <QKeySequence>
#include <QWidget>

class AppModel;
class DiskBar;
class QLabel;
class QLayout;
class QPushButton;
class SegmentedControl;

// The top of the main window: the home's volume with its free space and
// disk bar, the switch between the cleanup and disk-map tabs, and the Scan,
// History and Settings buttons. Scan and Settings, and the tab switch, work
// only while the model is idle; Scan exists only on the cleanup tab.
class HeaderView final : public QWidget {
    Q_OBJECT
public:
    explicit HeaderView(AppModel& model, QWidget* parent = nullptr);

    // Ctrl+R.
    static QKeySequence scanShortcut();
    // The platform's Preferences key where it has one, else Ctrl+comma.
    static QKeySequence settingsShortcut();
    // "X available of Y".
    static QString freeSpaceText(qint64 available, qint64 total);

signals:
    // The gear was pressed: the window presents its settings sheet.
    void settingsRequested();

private:
    QWidget* makeDriveSymbol();
    QLayout* makeVolume();
    QWidget* makeTabSwitch();
    QWidget* makeScanButton();
    QWidget* makeHistoryButton();
    QWidget* makeSettingsButton();

    void refreshDisk();
    void refreshSelection();
    void refreshPhase();
    void refreshTab();
    void refreshHistory();

    AppModel& model_;
    QLabel* name_ = nullptr;
    QLabel* free_ = nullptr;
    DiskBar* bar_ = nullptr;
    SegmentedControl* tabs_ = nullptr;
    QPushButton* scan_ = nullptr;
    QPushButton* history_ = nullptr;
    QPushButton* settings_ = nullptr;
};
