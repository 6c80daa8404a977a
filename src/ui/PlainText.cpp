/*
 * Prepares user text for Qt widgets so it shows as typed. Tooltip text that Qt might take for rich
 * text is turned into HTML that keeps its whitespace, and menu or button text has each '&' doubled
 * so it shows as an ampersand rather than marking a shortcut letter.
 */
#include "PlainText.h"

#include <QTextDocument>
#include <QWidget>

namespace PlainText {

QString toolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

void setToolTip(QWidget* widget, const QString& text)
{
    widget->setToolTip(toolTip(text));
}

QString actionText(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

}
