#pragma once

class QPushButton;

namespace ButtonSize {
// Buttons a little larger than the platform's default size: the main
// window's actions. `scale` enlarges the text as well.
void makeLarge(QPushButton* button, double scale = 1.0);
}
