/*
 * Declares where the hub cache, hf home and lm roots are, both in effect and by default, and a
 * scan of given locations into cleanup candidates.
 */
#pragma once

#include "model/Candidate.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ModelCaches {

QString hfHome();
QString hubCache();
QStringList lmStudioRoots();
QString defaultHFHome();
QString defaultHubCache();
QStringList defaultLMStudioRoots();
QList<Candidate> scan(const QString& hubCache, const QString& hfHome, const QStringList& lmRoots);

}
