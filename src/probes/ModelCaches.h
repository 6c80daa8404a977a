#pragma once

#include "model/Candidate.h"

#include <QList>
#include <QString>
#include <QStringList>

// The model stores of the Hugging Face cache and LM Studio, found by their
// folder layouts and the environment that moves them; no tool is run.
namespace ModelCaches {

QString hfHome();
QString hubCache();
QStringList lmStudioRoots();
QString defaultHFHome();
QString defaultHubCache();
QStringList defaultLMStudioRoots();
QList<Candidate> scan(const QString& hubCache, const QString& hfHome, const QStringList& lmRoots);

}
