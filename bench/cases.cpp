#include "cases.h"

std::vector<BenchCase> benchCases()
{
    return {
        startUpStoreCase(),
    };
}
