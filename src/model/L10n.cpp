/*
 * Decides once per process whether texts are Italian, and hands out the matching half of each text
 * pair. isItalian honours a test pin first. Otherwise its first call runs decide under
 * std::call_once with the stored choice from the registered reader. A reader set after that first
 * call is never consulted.
 */
#include "L10n.h"

#include <atomic>
#include <mutex>

namespace {
std::once_flag decided;
bool italian = false;
std::atomic<int> pinned{-1}; // -1: not pinned; 0 English; 1 Italian

std::mutex readerMutex;
std::function<QVariant()> storedLanguageReader;

bool decideFromEnvironment()
{
    std::function<QVariant()> reader;
    {
        std::lock_guard lock(readerMutex);
        // The reader is copied under the lock and called outside it, so a slow reader does not
        // hold the mutex.
        reader = storedLanguageReader;
    }
    return L10n::decide(reader ? reader() : QVariant(), QLocale::system().uiLanguages());
}
}

namespace L10n {

bool decide(const QVariant& stored, const QStringList& preferredLanguages)
{
    // Only a stored string of exactly "it" or "en" decides. Any other value or type falls through
    // to the first preferred language, where "it" or "it-IT" gives Italian and an empty list gives
    // English.
    if (stored.typeId() == QMetaType::QString) {
        const QString value = stored.toString();
        if (value == QLatin1String("it"))
            return true;
        if (value == QLatin1String("en"))
            return false;
    }
    const QString first = preferredLanguages.isEmpty() ? QStringLiteral("en") : preferredLanguages.first();
    return first.startsWith(QLatin1String("it"));
}

bool isItalian()
{
    const int pin = pinned.load(std::memory_order_relaxed);
    if (pin >= 0)
        return pin == 1;
    std::call_once(decided, [] { italian = decideFromEnvironment(); });
    return italian;
}

QString text(const QString& it, const QString& en)
{
    return isItalian() ? it : en;
}

QString count(qint64 n, const QString& itSingular, const QString& itPlural, const QString& enSingular,
              const QString& enPlural)
{
    const QString word = n == 1 ? text(itSingular, enSingular) : text(itPlural, enPlural);
    // The number is written without locale grouping: 1 takes the singular word, while 0 and 2 take
    // the plural.
    return QString::number(n) + ' ' + word;
}

QLocale locale()
{
    return isItalian() ? QLocale(QStringLiteral("it_IT")) : QLocale(QStringLiteral("en_US"));
}

void setStoredLanguageReader(std::function<QVariant()> reader)
{
    std::lock_guard lock(readerMutex);
    storedLanguageReader = std::move(reader);
}

void setItalianForTesting(std::optional<bool> value)
{
    pinned.store(value ? (*value ? 1 : 0) : -1, std::memory_order_relaxed);
}

}
