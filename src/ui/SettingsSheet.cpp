/*
 * Constructs the settings dialog as a child of the given parent widget.
 */
#include "SettingsSheet.h"

SettingsSheet::SettingsSheet(AppModel&, std::function<void()>, QWidget* parent) : QDialog(parent) {}
