/*
 * Gathers the benchmark cases into one list, built afresh on each call in the order written here.
 */
#include "cases.h"

std::vector<BenchCase> benchCases()
{
    return {
        startUpStoreCase(),
        sortFileCase(),
        selectionSortCase(),
        editorLoadCase(),
        addRecordCase(),
        deleteRecordCase(),
        printListCase(),
        printMemoryCase(),
        bibleOpenCase(),
        bibleFillCase(),
        bibleLoadCase(),
    };
}
