// Feeds the store a data file of arbitrary bytes and a sequence of operations on it, and
// checks every result against a plain model of the file: its bytes in memory and the
// rules of the record file written out by hand.
//
// Input: two bytes (little-endian) give the file's length modulo kMaxFile, then come the
// file's bytes, then operations until the input ends. Each operation is one byte (modulo
// the number of operations) followed by its arguments; bytes missing at the end read as 0.
//   Count
//   Read             i16 record number, used as it is (0 and below, far past the end)
//   Write            u8 record (0 to count + 3, less one), u8 fill, u16 length, bytes
//   WriteUnderLimit  as Write, then u16 placing a file-size limit around the record
//   Reopen           close the file and open it again at the same number
//   Replace          u16 length, bytes: the whole file replaced atomically, then reopened
//   Sort             rebuild arguments (below)
//   Add              rebuild arguments, then u8 fill, u16 length, bytes: the record added
//   Delete           rebuild arguments, then u16 record number (0 to count + 1)
// Rebuild arguments: u8 sort key ("book", "topic" or empty), u8 flag; with bit 0 (not for
// Delete) an edit of a record follows (u8 record number 0 to count + 1, then a record as for Write), and
// with bit 1 a u16 placing a file-size limit around the new list's length.
#include "store/atomic_file.h"
#include "store/record_file.h"
#include "store/sort_file.h"
#include "store/store.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <numeric>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kRecord = VerseRecord::Size;
constexpr std::size_t kMaxFile = 5000;

enum Op : uint8_t { Count, Read, Write, WriteUnderLimit, Reopen, Replace, Sort, Add, Delete, OpCount };

class Input {
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    std::vector<uint8_t> bytes(size_t count)
    {
        const size_t n = std::min(count, m_size - std::min(m_at, m_size));
        std::vector<uint8_t> out(m_data + m_at, m_data + m_at + n);
        m_at += n;
        return out;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

[[noreturn]] void mismatch(const char *what, long long detail)
{
    std::fprintf(stderr, "store and model disagree: %s (%lld)\n", what, detail);
    std::abort();
}

std::string g_folder;
QString g_path;
QString g_scratchPath;

std::vector<uint8_t> fileBytes(const QString &path = g_path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        mismatch("a file cannot be read back", 0);
    const QByteArray all = file.readAll();
    return {all.begin(), all.end()};
}

// Runs `action` with files limited to `limit` bytes, or without a limit when it is negative.
template <class Action>
auto underLimit(long long limit, Action action)
{
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // libFuzzer installs its own handler, which treats the signal as a finding; a write
    // that crosses the limit must fail with EFBIG instead.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    if (limit >= 0) {
        rlimit lowered = old;
        lowered.rlim_cur = static_cast<rlim_t>(limit);
        if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0)
            mismatch("the file-size limit cannot be set", limit);
    }
    auto result = action();
    if (limit >= 0)
        ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}

// The folder holds the list and at most the scratch file: no temporary file is left.
void checkFolderIsTidy()
{
    DIR *dir = ::opendir(g_folder.c_str());
    if (!dir)
        std::abort();
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "Pellan.Dat" && name != "Tmp.Tmp")
            mismatch("a file was left beside the list", static_cast<long long>(name.size()));
    }
    ::closedir(dir);
}

// The character code a stored byte stands for, written out for the model: Windows-1252,
// whose bytes 0x80 to 0x9F hold letters and signs; the five it leaves undefined keep
// their own value. Every other byte is its own code.
char16_t characterCode(uint8_t byte)
{
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return byte >= 0x80 && byte <= 0x9F ? high[byte - 0x80] : char16_t(byte);
}

using RecordBytes = std::array<uchar, kRecord>;

// The model of the list's order: keys by character code over the field's full width;
// equal keys last record first; keys at or above "zz" after all others, by the same rule.
std::vector<uint8_t> sortedModel(const std::vector<RecordBytes> &records, SortField field)
{
    const size_t at = field == SortField::Book ? 2 : 421;
    const size_t width = field == SortField::Book ? 15 : 50;
    const auto early = [&](const RecordBytes &r) {
        const char16_t first = characterCode(r[at]);
        return first < u'z' || (first == u'z' && characterCode(r[at + 1]) < u'z');
    };
    std::vector<size_t> order(records.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (early(records[a]) != early(records[b]))
            return early(records[a]);
        for (size_t i = at; i < at + width; ++i) {
            if (characterCode(records[a][i]) != characterCode(records[b][i]))
                return characterCode(records[a][i]) < characterCode(records[b][i]);
        }
        return a > b;
    });
    std::vector<uint8_t> out;
    for (size_t index : order)
        out.insert(out.end(), records[index].begin(), records[index].end());
    return out;
}

void putFile(const std::vector<uint8_t> &bytes)
{
    const int fd = ::open(QFile::encodeName(g_path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    ::close(fd);
}

// The model's record n: its bytes, cut short by the end and filled with zeros.
std::array<uchar, kRecord> modelRecord(const std::vector<uint8_t> &model, long long recordNo)
{
    std::array<uchar, kRecord> out{};
    const long long offset = (recordNo - 1) * static_cast<long long>(kRecord);
    for (size_t i = 0; i < kRecord; ++i) {
        const long long at = offset + static_cast<long long>(i);
        if (at < static_cast<long long>(model.size()))
            out[i] = model[static_cast<size_t>(at)];
    }
    return out;
}

RecordBytes recordBytes(Input &in)
{
    const uint8_t fill = in.byte();
    const std::vector<uint8_t> given = in.bytes(in.u16() % (kRecord + 1));
    std::array<uchar, kRecord> out;
    out.fill(fill);
    std::copy(given.begin(), given.end(), out.begin());
    return out;
}

void writeModel(std::vector<uint8_t> &model, qint32 recordNo, const std::array<uchar, kRecord> &bytes)
{
    const size_t offset = static_cast<size_t>(recordNo - 1) * kRecord;
    if (model.size() < offset + kRecord)
        model.resize(offset + kRecord, 0);
    std::copy(bytes.begin(), bytes.end(), model.begin() + static_cast<long>(offset));
}

// The whole records the model counts.
std::vector<RecordBytes> countedRecords(const std::vector<uint8_t> &model)
{
    std::vector<RecordBytes> records(model.size() / kRecord);
    for (size_t i = 0; i < records.size(); ++i)
        std::copy_n(model.begin() + static_cast<long>(i * kRecord), kRecord, records[i].begin());
    return records;
}

VerseRecord toRecord(const RecordBytes &bytes)
{
    return VerseRecord::decode(bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // A folder in memory where there is one: the atomic replace syncs to disk twice each
    // time, which on a real disk would be most of the run.
    char shm[] = "/dev/shm/morningquill-fuzz-XXXXXX";
    char tmp[] = "/tmp/morningquill-fuzz-XXXXXX";
    char *folder = ::mkdtemp(shm);
    if (!folder)
        folder = ::mkdtemp(tmp);
    if (!folder)
        std::abort();
    g_folder = folder;
    g_path = QFile::decodeName(QByteArray(folder) + "/Pellan.Dat");
    g_scratchPath = QFile::decodeName(QByteArray(folder) + "/Tmp.Tmp");
    std::atexit([] {
        ::unlink(QFile::encodeName(g_path).constData());
        ::unlink(QFile::encodeName(g_scratchPath).constData());
        ::rmdir(g_folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    std::vector<uint8_t> model = in.bytes(in.u16() % kMaxFile);
    putFile(model);
    // Each input starts without a scratch file; the sorts write it and keep its tail.
    ::unlink(QFile::encodeName(g_scratchPath).constData());
    std::vector<uint8_t> scratch;

    Store store(g_path);
    if (store.scratchPath() != g_scratchPath)
        mismatch("the scratch file is not beside the list", 0);
    if (store.open())
        mismatch("a regular file does not open", 0);

    while (!in.done()) {
        const qint32 modelCount = static_cast<qint32>(model.size() / kRecord);
        const Op op = static_cast<Op>(in.byte() % OpCount);
        switch (op) {
        case Count: {
            const Expected<qint32> counted = store.storedCount();
            if (!counted || *counted != modelCount)
                mismatch("count", counted ? *counted : -1);
            break;
        }
        case Read: {
            const qint32 recordNo = static_cast<int16_t>(in.u16());
            const Expected<VerseRecord> record = store.read(recordNo);
            if (recordNo < 1) {
                if (record)
                    mismatch("a read of record 0 or below succeeded", recordNo);
                break;
            }
            if (!record)
                mismatch("a read failed", recordNo);
            std::array<uchar, kRecord> got{};
            record->encode(got);
            if (got != modelRecord(model, recordNo))
                mismatch("read gave other bytes", recordNo);
            break;
        }
        case Write:
        case WriteUnderLimit: {
            const qint32 recordNo = static_cast<qint32>(in.byte() % (modelCount + 4)) - 1;
            const std::array<uchar, kRecord> bytes = recordBytes(in);
            const VerseRecord record = VerseRecord::decode(bytes);
            std::array<uchar, kRecord> encoded{};
            record.encode(encoded);
            if (encoded != bytes)
                mismatch("a record does not survive decoding and encoding", recordNo);

            // The limit lies anywhere from one record before the end of this write to one
            // record after it; the write succeeds exactly when it ends within the limit.
            const long long end = static_cast<long long>(recordNo) * static_cast<long long>(kRecord);
            long long limit = -1;
            if (op == WriteUnderLimit)
                limit = std::max(0LL, end - static_cast<long long>(kRecord)
                                            + static_cast<long long>(in.u16() % (2 * kRecord + 1)));
            const MaybeError error = underLimit(limit, [&] { return store.write(recordNo, record); });

            const bool fits = recordNo >= 1 && (limit < 0 || end <= limit);
            if (fits && error)
                mismatch("a write failed", recordNo);
            if (!fits && !error)
                mismatch("a write that cannot succeed reported success", recordNo);
            if (fits)
                writeModel(model, recordNo, bytes);
            break;
        }
        case Reopen:
            if (store.open())
                mismatch("reopening failed", 0);
            break;
        case Replace: {
            const std::vector<uint8_t> next = in.bytes(in.u16() % kMaxFile);
            const QByteArray bytes(reinterpret_cast<const char *>(next.data()), static_cast<qsizetype>(next.size()));
            if (MaybeError error = replaceFile(g_path, bytes))
                mismatch("an atomic replace failed", 0);
            model = next;
            // The rename gave the name a new file; the old descriptor still sees the old one.
            if (store.open())
                mismatch("reopening after a replace failed", 0);
            break;
        }
        case Sort:
        case Add:
        case Delete: {
            store.setSortOrder(in.byte() % 2 == 0 ? SortField::Book : SortField::Topic);
            const uint8_t flags = in.byte();
            std::vector<RecordBytes> records = countedRecords(model);
            std::optional<RecordEdit> edit;
            // Delete stores no pending edit, so it takes none.
            if ((flags & 1) && op != Delete) {
                const qint32 recordNo = static_cast<qint32>(in.byte() % (modelCount + 2));
                const RecordBytes bytes = recordBytes(in);
                edit = RecordEdit{recordNo, toRecord(bytes)};
                // An edit of a record the list does not count is dropped with the rebuild.
                if (recordNo >= 1 && recordNo <= modelCount)
                    records[static_cast<size_t>(recordNo - 1)] = bytes;
            }
            bool valid = true;
            RecordBytes added{};
            qint32 deleted = 0;
            if (op == Add) {
                added = recordBytes(in);
                records.push_back(added);
            } else if (op == Delete) {
                deleted = static_cast<qint32>(in.u16() % (modelCount + 2));
                valid = deleted >= 1 && deleted <= modelCount;
                if (valid)
                    records.erase(records.begin() + (deleted - 1));
            }
            const std::vector<uint8_t> next = sortedModel(records, store.sortOrder());
            long long limit = -1;
            if (flags & 2)
                limit = static_cast<long long>(in.u16() % (next.size() + kRecord + 1));

            // The editor keeps the count of the records it shows; here that is the file's.
            if (store.countAgain() || store.recordCount() != modelCount)
                mismatch("count", store.recordCount());
            const MaybeError error = underLimit(limit, [&]() -> MaybeError {
                if (op == Sort)
                    return sortList(store, edit);
                if (op == Add)
                    return addRecord(store, toRecord(added), edit);
                return deleteRecord(store, deleted);
            });
            // The scratch copy is a new file too, holding the sorted list and any longer
            // tail of the old one, so both must fit under the limit.
            const bool fits = limit < 0
                || static_cast<long long>(std::max(next.size(), scratch.size())) <= limit;
            if (valid && fits) {
                if (error)
                    mismatch("a rebuild of the list failed", static_cast<long long>(op));
                model = next;
                if (scratch.size() < next.size())
                    scratch.resize(next.size());
                std::copy(next.begin(), next.end(), scratch.begin());
                if (fileBytes(g_scratchPath) != scratch)
                    mismatch("the scratch file differs from the model", static_cast<long long>(scratch.size()));
            } else {
                if (!error)
                    mismatch("a rebuild that cannot succeed reported success", static_cast<long long>(op));
                // The scratch file may hold part of the sorted copy; only the list matters.
                if (QFile::exists(g_scratchPath))
                    scratch = fileBytes(g_scratchPath);
            }
            if (store.recordCount() != static_cast<qint32>(model.size() / kRecord))
                mismatch("the record count after a rebuild", store.recordCount());
            if (!store.isOpen())
                mismatch("the list is not open after a rebuild", 0);
            checkFolderIsTidy();
            break;
        }
        case OpCount:
            break;
        }
        if (fileBytes() != model)
            mismatch("the file's bytes differ from the model", static_cast<long long>(model.size()));
    }
    return 0;
}
