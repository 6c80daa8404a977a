#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

class QButtonGroup;

// A segmented choice: equal segments side by side in one rounded frame, the
// chosen one filled with the accent colour. Each segment is a button of its
// own (focus, arrow keys, accessible name), exclusive within the control.
class SegmentedControl final : public QWidget {
    Q_OBJECT
public:
    SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

    int current() const;
    void setCurrent(int index);
    QAbstractButton* segment(int index) const;
    int count() const;

signals:
    // The user chose another segment.
    void chosen(int index);

private:
    QButtonGroup* group_ = nullptr;
};
