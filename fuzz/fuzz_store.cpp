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
#include "store/atomic_file.h"
#include "store/record_files.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kRecord = VerseRecord::Size;
constexpr std::size_t kMaxFile = 5000;

// Sort, Add and Delete join before OpCount, each as one more case below and in the model.
enum Op : uint8_t { Count, Read, Write, WriteUnderLimit, Reopen, Replace, OpCount };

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

std::vector<uint8_t> fileBytes()
{
    QFile file(g_path);
    if (!file.open(QIODevice::ReadOnly))
        mismatch("the data file cannot be read back", 0);
    const QByteArray all = file.readAll();
    return {all.begin(), all.end()};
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

std::array<uchar, kRecord> recordBytes(Input &in)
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
    std::atexit([] {
        ::unlink(QFile::encodeName(g_path).constData());
        ::rmdir(g_folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    std::vector<uint8_t> model = in.bytes(in.u16() % kMaxFile);
    putFile(model);

    RecordFiles files;
    const Expected<qint16> opened = files.OpenRecordFile(g_path, 2, static_cast<int>(kRecord));
    if (!opened)
        mismatch("a regular file does not open", 0);
    const qint16 no = *opened;

    while (!in.done()) {
        const qint32 modelCount = static_cast<qint32>(model.size() / kRecord);
        const Op op = static_cast<Op>(in.byte() % OpCount);
        switch (op) {
        case Count: {
            const Expected<qint32> counted = files.count(no);
            if (!counted || *counted != modelCount)
                mismatch("count", counted ? *counted : -1);
            break;
        }
        case Read: {
            const qint32 recordNo = static_cast<int16_t>(in.u16());
            VerseRecord record;
            const MaybeError error = files.read(no, recordNo, record);
            if (recordNo < 1) {
                if (!error)
                    mismatch("a read of record 0 or below succeeded", recordNo);
                break;
            }
            if (error)
                mismatch("a read failed", recordNo);
            std::array<uchar, kRecord> got{};
            record.encode(got);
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
            rlimit old{};
            ::getrlimit(RLIMIT_FSIZE, &old);
            // libFuzzer installs its own handler, which treats the signal as a finding; a
            // write that crosses the limit must fail with EFBIG instead.
            void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
            if (limit >= 0) {
                rlimit lowered = old;
                lowered.rlim_cur = static_cast<rlim_t>(limit);
                if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0)
                    mismatch("the file-size limit cannot be set", limit);
            }
            const MaybeError error = files.write(no, recordNo, record);
            if (limit >= 0)
                ::setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);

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
            files.close(no);
            if (files.open(no, g_path))
                mismatch("reopening failed", no);
            break;
        case Replace: {
            const std::vector<uint8_t> next = in.bytes(in.u16() % kMaxFile);
            const QByteArray bytes(reinterpret_cast<const char *>(next.data()), static_cast<qsizetype>(next.size()));
            if (MaybeError error = replaceFile(g_path, bytes))
                mismatch("an atomic replace failed", 0);
            model = next;
            // The rename gave the name a new file; the old descriptor still sees the old one.
            files.close(no);
            if (files.open(no, g_path))
                mismatch("reopening after a replace failed", no);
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
