#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The empty-content view: a large symbol, a title and an optional
// description, centred in the area it fills.
class EmptyStatePane final : public QWidget {
    Q_OBJECT
public:
    EmptyStatePane(const QString& symbol, const QString& title, QWidget* parent = nullptr);

    QString title() const;
    QString description() const;
    // An empty description is not shown.
    void setDescription(const QString& description);

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSymbol();

    QString symbol_;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
};
