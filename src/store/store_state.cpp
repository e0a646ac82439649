#include "store_state.h"

MaybeError openDataFile(StoreState &state)
{
    // The editor leaves the data file open when the help window brings the main window
    // back, and only one handle to it may be held at a time.
    if (state.FileNo > 0 && state.Files.isOpen(state.FileNo))
        state.Files.close(state.FileNo);
    state.FileNo = state.Files.nextFree();

    state.DataPath = QStringLiteral("Pellan.Dat");
    state.TempPath = QStringLiteral("Tmp.Tmp");

    if (MaybeError error = state.Files.open(state.FileNo, state.DataPath))
        return error;
    const Expected<qint32> counted = state.Files.count(state.FileNo);
    if (!counted)
        return counted.error();
    state.RecordCount = *counted;
    return std::nullopt;
}
