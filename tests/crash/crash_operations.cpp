#include "crash_operations.h"

#include "store/atomic_file.h"

#include <QDir>

namespace {

constexpr qsizetype kRecord = static_cast<qsizetype>(VerseRecord::Size);

// The list's whole records in the opposite order: a rewrite in which every record moves,
// and the file's length stays, so a half-done rewrite cannot pass for either version.
QByteArray reversedRecords(const QByteArray &before)
{
    QByteArray after;
    after.reserve(before.size());
    for (qsizetype at = (before.size() / kRecord - 1) * kRecord; at >= 0; at -= kRecord)
        after += before.mid(at, kRecord);
    return after;
}

// Rewrites the whole list in a new order the way a sort of it does: every record read
// through the open file, the new order written beside the old list, then put in place in
// one step, and the list opened again at its file number.
MaybeError rewriteReversed(const QString &folder, const std::function<void()> &started)
{
    StoreState state;
    if (MaybeError error = openLikeStartUp(folder, state))
        return error;
    started();

    std::vector<VerseRecord> records;
    records.reserve(static_cast<size_t>(state.RecordCount));
    for (qint32 n = 1; n <= state.RecordCount; ++n) {
        if (MaybeError error = state.readCurrent(n))
            return error;
        records.push_back(state.CurrentRecord);
    }
    AtomicFileWriter writer(state.DataPath);
    if (MaybeError error = writer.open())
        return error;
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        writer.writeRecord(*it);
    if (MaybeError error = writer.commit())
        return error;
    state.Files.close(state.FileNo);
    return state.Files.open(state.FileNo, state.DataPath);
}

} // namespace

MaybeError openLikeStartUp(const QString &folder, StoreState &state)
{
    if (!QDir::setCurrent(folder))
        return StoreError{QStringLiteral("enter"), folder, QStringLiteral("the folder cannot be entered")};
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

const std::vector<CrashOperation> &crashOperations()
{
    // Sort Book, Sort Topic, Add and Delete join this list, each with its share of kills.
    static const std::vector<CrashOperation> operations = {
        {QStringLiteral("rewrite"), 1, reversedRecords, rewriteReversed},
    };
    return operations;
}

const CrashOperation *findCrashOperation(const QString &name)
{
    for (const CrashOperation &operation : crashOperations()) {
        if (operation.name == name)
            return &operation;
    }
    return nullptr;
}
