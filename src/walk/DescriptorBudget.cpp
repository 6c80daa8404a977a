/*
 * Sizes a walk's open folders from the descriptor limit read through getrlimit, and can raise the
 * soft limit to the hard one.
 */
#include "DescriptorBudget.h"

#include <algorithm>
#include <sys/resource.h>

namespace DescriptorBudget {

int folders()
{
    struct rlimit limit {};
    rlim_t soft = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        soft = limit.rlim_cur;
    // With the default 1024, or no limit at all, this gives 256.
    return int(std::clamp<rlim_t>(soft / 4, 16, 4096));
}

void raiseToHardLimit()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

}
