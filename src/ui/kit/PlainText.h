#pragma once

#include <QString>

class QWidget;

// Names, paths, tool output and release notes come from the disk, other
// programs and the network, and Qt reads a tooltip (or a label left on
// automatic format) as rich text whenever it looks like markup: a folder
// named "<img src=/dev/zero>" would make Qt load that "image". These helpers
// keep such texts literal wherever they are shown.
namespace PlainText {

// `text` as a tooltip that shows exactly these characters: unchanged when Qt
// would take it as plain text anyway, else escaped rich text with its line
// breaks kept. For QWidget::setToolTip and for Qt::ToolTipRole data.
[[nodiscard]] QString toolTip(const QString& text);

// Sets `text` as the widget's tooltip, shown literally.
void setToolTip(QWidget* widget, const QString& text);

// `text` as the label of a button, action or menu entry: every "&" doubled, so
// that none of it becomes a mnemonic and hides a character.
[[nodiscard]] QString actionText(const QString& text);

}
