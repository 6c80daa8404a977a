#pragma once

#include <QLocale>
#include <QString>

// A byte count in decimal file units ("Zero KB", "512 bytes", "12 KB", "3.4 MB", "1.25 GB").
QString formatBytes(qint64 bytes);
QString formatBytes(qint64 bytes, const QLocale& locale);
