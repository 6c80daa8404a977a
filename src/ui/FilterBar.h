/*
 * A widget built from an AppModel, with an optional parent.
 */
#pragma once

#include <QWidget>
class AppModel;

class FilterBar final : public QWidget {
    Q_OBJECT
public:
    explicit FilterBar(AppModel& model, QWidget* parent = nullptr);
};
