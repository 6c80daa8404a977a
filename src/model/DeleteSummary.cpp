/*
 * Builds a DeleteSummary from a finished cleanup's figures, giving each summary a fresh random
 * UUID and taking the error list by move.
 */
#include "DeleteSummary.h"

DeleteSummary::DeleteSummary(int deletedCount, qint64 deletedBytes, Disposal disposal, QStringList errors,
                             qint64 measuredFreed, bool includedDocker, qint64 emptiedTrashBytes)
    : id(QUuid::createUuid()), deletedCount(deletedCount), deletedBytes(deletedBytes), disposal(disposal),
      errors(std::move(errors)), measuredFreed(measuredFreed), includedDocker(includedDocker),
      emptiedTrashBytes(emptiedTrashBytes)
{
}
