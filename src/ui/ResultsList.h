/*
 * Declares the results list widget, built from the application model and a preview request.
 */
#pragma once

#include "ui/PreviewRequest.h"

#include <QWidget>
class AppModel;

class ResultsList final : public QWidget {
    Q_OBJECT
public:
    ResultsList(AppModel& model, PreviewRequest preview, QWidget* parent = nullptr);
};
