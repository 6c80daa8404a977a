/*
 * Constructs the results list widget as a child of the given parent.
 */
#include "ResultsList.h"

ResultsList::ResultsList(AppModel&, PreviewRequest, QWidget* parent) : QWidget(parent) {}
