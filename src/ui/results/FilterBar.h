#pragma once

#include <QList>
#include <QWidget>

class AppModel;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Narrows and orders the results: the search field (every keystroke filters
// at once), the minimum age, the sort order and, while a filter is in force,
// how many items remain ("12 of 340") and a button that ticks them. It keeps
// no state: the controls show the application model's fields and write them.
// Escape in the search field clears it; on an empty field it leaves it.
class FilterBar final : public QWidget {
    Q_OBJECT
public:
    explicit FilterBar(AppModel& model, QWidget* parent = nullptr);

    // The minimum ages offered, in days, in menu order.
    static const QList<int>& ageChoices();
    static QString ageLabel(int days);

signals:
    // Escape on the empty search field: the keyboard goes where the results are.
    void searchLeft();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeSearchField();
    QWidget* makeAgePicker();
    QWidget* makeSortPicker();
    QWidget* makeVisibleCount();
    QWidget* makeSelectVisible();

    void showSearchText();
    void showAge();
    void showSort();
    void showFilterState();
    void tintSymbols();

    AppModel& model_;
    QLineEdit* search_ = nullptr;
    QAction* magnifier_ = nullptr;
    QAction* clear_ = nullptr;
    QComboBox* age_ = nullptr;
    QComboBox* sort_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* selectVisible_ = nullptr;
};
