#include "store_state.h"

#include "atomic_file.h"

namespace {

void removeLeftovers(const StoreState &state)
{
    using Links = AtomicFileWriter::Links;
    if (!AtomicFileWriter::hasLeftoverTemporary(state.DataPath)
        && !AtomicFileWriter::hasLeftoverTemporary(state.TempPath, Links::ReplaceLink))
        return;
    Expected<std::unique_ptr<EditLock>> lock = EditLock::tryAcquire(QStringLiteral("."));
    if (!lock)
        return;
    // A leftover that cannot go harms nothing: the next replace makes its file afresh.
    AtomicFileWriter::removeLeftoverTemporary(state.DataPath);
    AtomicFileWriter::removeLeftoverTemporary(state.TempPath, Links::ReplaceLink);
}

} // namespace

MaybeError openDataFile(StoreState &state)
{
    // The editor leaves the data file open when the help window brings the main window
    // back, and only one handle to it may be held at a time.
    if (state.FileNo > 0 && state.Files.isOpen(state.FileNo))
        state.Files.close(state.FileNo);
    state.FileNo = state.Files.nextFree();

    state.DataPath = QStringLiteral("Pellan.Dat");
    state.TempPath = QStringLiteral("Tmp.Tmp");
    removeLeftovers(state);

    if (MaybeError error = state.Files.open(state.FileNo, state.DataPath))
        return error;
    const Expected<qint32> counted = state.Files.count(state.FileNo);
    if (!counted)
        return counted.error();
    state.RecordCount = *counted;
    return std::nullopt;
}
