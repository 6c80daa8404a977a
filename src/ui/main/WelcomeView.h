#pragma once

#include <QStringList>
#include <QWidget>

class AppModel;
class ElidedLabel;
class QLayout;
class QPushButton;
class QToolButton;

// The cleanup tab before the first scan: what a scan looks at, the Scan
// button, where projects are searched (with a link to the settings) and,
// while Full Disk Access is missing, a link to the onboarding sheet.
class WelcomeView final : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeView(AppModel& model, QWidget* parent = nullptr);

    // The whole home folder, else the project folders as "~" paths joined by
    // ", ", else that none is set.
    static QString projectText(bool wholeHome, const QStringList& projectRoots);

    // Puts the keyboard on the Scan button, the one thing to do here.
    void focusScanButton(Qt::FocusReason reason);

signals:
    // "Change" was pressed: the window presents its settings sheet.
    void settingsRequested();

private:
    QWidget* makeSparkles();
    QWidget* makeTitle();
    QLayout* makeDescription();
    QWidget* makeScanButton();
    QLayout* makeProjectRow();
    QWidget* makeAccessLink();

    void refreshProjects();
    void refreshAccess();

    AppModel& model_;
    QPushButton* scan_ = nullptr;
    ElidedLabel* projects_ = nullptr;
    QToolButton* change_ = nullptr;
    QToolButton* access_ = nullptr;
};
