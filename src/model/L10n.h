#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

// Every text of the application is an (Italian, English) pair; the language is
// decided once per process and holds until the next start.
namespace L10n {

bool isItalian();
QString text(const QString& italian, const QString& english);
QString count(qint64 n, const QString& itSingular, const QString& itPlural, const QString& enSingular,
              const QString& enPlural);
QLocale locale();

// The decision itself: the stored "language" value, then the first preferred language.
bool decide(const QVariant& stored, const QStringList& preferredLanguages);

// Where the decision reads the stored language choice. The stored settings put
// their reader here when the program starts, before any text is built; without
// one the preferred languages decide.
void setStoredLanguageReader(std::function<QVariant()> reader);

// Tests pin the language of their process before any text is built.
void setItalianForTesting(std::optional<bool> italian);
}
