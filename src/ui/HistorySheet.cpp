/*
 * Builds the sheet as a bare dialog under the given parent.
 */
#include "HistorySheet.h"

HistorySheet::HistorySheet(AppModel&, QWidget* parent) : QDialog(parent) {}
