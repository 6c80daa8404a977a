#pragma once

#include "StandardButton.h"

// A push button drawn without a bezel, only its text (the update banner's
// Skip). The style draws no frame around it, and so no focus either: it shows
// the keyboard's focus with the kit's ring.
class BorderlessButton final : public StandardButton {
    Q_OBJECT
public:
    explicit BorderlessButton(const QString& text, QWidget* parent = nullptr);
};
