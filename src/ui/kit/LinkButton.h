#pragma once

#include <QToolButton>

// A borderless button drawn as a link, in the palette's link colour.
class LinkButton final : public QToolButton {
public:
    LinkButton(const QString& text, QWidget* parent);
};
