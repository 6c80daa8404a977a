#pragma once

#include <QKeySequence>
#include <QWidget>

class AppModel;
class QCheckBox;
class QLabel;
class QPushButton;

// The action bar under the results: what is selected and what was found,
// Select regenerable, Deselect, the Move to Trash setting and Delete. Deselect
// and Delete work only while something is selected.
class FooterView final : public QWidget {
    Q_OBJECT
public:
    explicit FooterView(AppModel& model, QWidget* parent = nullptr);

    // "3 selected · 1.2 GB", or "Nothing selected".
    static QString selectionLine(qsizetype count, qint64 bytes);
    // "Found 4 GB in 12 items".
    static QString findingsLine(qint64 bytes, qsizetype count);
    // Ctrl+Delete.
    static QKeySequence deleteShortcut();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    QLabel* selection_ = nullptr;
    QLabel* findings_ = nullptr;
    QPushButton* regenerable_ = nullptr;
    QPushButton* deselect_ = nullptr;
    QCheckBox* trash_ = nullptr;
    QPushButton* delete_ = nullptr;
};
