#pragma once

#include "ToolButton.h"

// A borderless button drawn as a link, in the palette's link colour, that
// shows the keyboard's focus with the kit's ring.
class LinkButton final : public ToolButton {
public:
    LinkButton(const QString& text, QWidget* parent);
};
