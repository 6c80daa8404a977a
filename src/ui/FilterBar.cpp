/*
 * Builds the bar as a bare widget under the given parent.
 */
#include "FilterBar.h"

FilterBar::FilterBar(AppModel&, QWidget* parent) : QWidget(parent) {}
