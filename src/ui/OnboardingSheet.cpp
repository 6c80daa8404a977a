/*
 * Constructs the onboarding dialog as a child of the given parent widget.
 */
#include "OnboardingSheet.h"

OnboardingSheet::OnboardingSheet(AppModel&, std::function<void()>, QWidget* parent) : QDialog(parent) {}
