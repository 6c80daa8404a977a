#pragma once

class QWidget;

// The dotted ring that the drawn controls show around the keyboard's focus.
namespace FocusRing {
// As the toolkit's own styles do: the ring shows where the keyboard put the
// focus, not on whatever holds it when the window opens or after a click.
bool shown(const QWidget* widget);
}
