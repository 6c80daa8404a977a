#pragma once

#include "app/Updater.h"

#include <QDialog>
#include <QStringList>
#include <functional>
class AppModel;
class ElidedLabel;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The settings, edited in place: every control writes its model field the
// moment the user changes it (the model stores it), and shows the model's value
// again whenever the field changes, without writing anything back. A stored
// value that is none of a menu's choices is shown with no choice selected and
// kept until the user picks one. Also the ignored items, the permission and
// language, the version, help and support links and a manual update check.
// There is no Save: Done (the default button) only closes the sheet.
class SettingsSheet final : public QDialog {
    Q_OBJECT
public:
    SettingsSheet(AppModel& model, QWidget* parent);

    // Asks for folders to add, starting in a folder, with the confirm button
    // titled `prompt`; nothing when the user cancels.
    using FolderChooser = std::function<QStringList(const QString& startFolder, const QString& prompt)>;
    // The platform's folder dialog (several folders, folders only), parented to `parent`.
    static FolderChooser folderDialog(QWidget* parent);
    // Tests answer for the user.
    void setFolderChooser(FolderChooser chooser);

    // The status line after a manual update check.
    static QString updateStatusText(const Updater::Outcome& outcome);

signals:
    // The help button asks for the help window.
    void helpRequested();

protected:
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* makeProjectSection();
    QWidget* makeThresholdSection();
    QWidget* makeMenuBarSection();
    QWidget* makeIgnoredSection();
    QWidget* makePermissionSection();
    QWidget* makeAboutSection();

    void refreshProjects();
    void refreshIgnored();
    void refreshValues();
    void addFolders();
    void grantAccess();
    void checkForUpdates();
    void showUpdateState();

    AppModel& model_;
    FolderChooser chooseFolders_;

    class FormGroup;
    FormGroup* projectGroup_ = nullptr;
    QList<QWidget*> projectRows_;
    FormGroup* ignoredGroup_ = nullptr;
    QList<QWidget*> ignoredRows_;

    QCheckBox* wholeHome_ = nullptr;
    QComboBox* largeThreshold_ = nullptr;
    QComboBox* downloadsDays_ = nullptr;
    QComboBox* tempDays_ = nullptr;
    QCheckBox* showMenuBar_ = nullptr;
    QCheckBox* lowSpaceAlert_ = nullptr;
    QComboBox* lowSpaceGB_ = nullptr;
    QCheckBox* launchAtLogin_ = nullptr;
    QLabel* accessValue_ = nullptr;
    QWidget* grantRow_ = nullptr;
    QComboBox* language_ = nullptr;

    QPushButton* updateButton_ = nullptr;
    QWidget* updateSpinner_ = nullptr;
    ElidedLabel* updateStatus_ = nullptr;
    // The sheet's own state of the manual check; a new presentation starts afresh.
    bool checkingUpdate_ = false;
    std::optional<QString> updateStatusText_;
    quint64 presentation_ = 0;

    QScrollArea* form_ = nullptr;
    QPushButton* done_ = nullptr;
};
