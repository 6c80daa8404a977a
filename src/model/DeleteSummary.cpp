#include "DeleteSummary.h"

DeleteSummary::DeleteSummary(int deletedCount, qint64 deletedBytes, bool movedToTrash, QStringList errors,
                             qint64 measuredFreed, bool includedDocker, qint64 emptiedTrashBytes)
    : id(QUuid::createUuid()), deletedCount(deletedCount), deletedBytes(deletedBytes), movedToTrash(movedToTrash),
      errors(std::move(errors)), measuredFreed(measuredFreed), includedDocker(includedDocker),
      emptiedTrashBytes(emptiedTrashBytes)
{
}
