#include "csv_list.h"

#include "list_text.h"
#include "store/cp1252.h"
#include "store/numeric_field.h"

#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace csvlist {

namespace {

enum Column { Book, Chapter, Verse, Text, Topic, Hidden, ColumnCount };
constexpr std::array<const char *, ColumnCount> kColumnNames = {"book", "chapter", "verse", "text", "topic", "hidden"};

QLatin1String columnName(int column)
{
    return QLatin1String(kColumnNames[static_cast<std::size_t>(column)]);
}

void appendField(QByteArray &out, const QString &text)
{
    const bool quoted = text.startsWith(u' ') || text.contains(u'"') || text.contains(u',')
        || text.contains(u'\n') || text.contains(u'\r');
    if (!quoted) {
        out += text.toUtf8();
        return;
    }
    out += '"';
    out += QString(text).replace(u'"', QStringLiteral("\"\"")).toUtf8();
    out += '"';
}

template <std::size_t N>
QString fieldText(const FixedText<N> &field)
{
    return listtext::fromField(field.bytes().data(), N);
}

// The bytes of the file as the rows are split from them: the file's own, or for UTF-16
// the UTF-8 they stand for, so that the rest of the reader sees one kind of text. A byte
// order mark at the start tells the encoding and is dropped.
class Input {
public:
    // `head` holds the bytes already read from `fd`, which come first.
    Input(int fd, QByteArrayView head)
        : m_fd(fd)
        , m_head(head.toByteArray())
    {
        // Only a regular file reads the same bytes a second time.
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            if (at >= m_head.size())
                m_start = at - m_head.size();
        }
    }

    bool canRewind() const { return m_start >= 0; }
    bool rewind()
    {
        m_head.clear();
        m_headAt = 0;
        m_pending.clear();
        m_pendingAt = 0;
        m_decoder.reset();
        return m_start >= 0 && ::lseek(m_fd, m_start, SEEK_SET) == m_start;
    }

    // Looks at the first bytes. The encoding a byte order mark names, or UTF-8 when there
    // is none; an error number when the file cannot be read. A UTF-32 mark is told apart,
    // so that it is refused by its name rather than read as UTF-16 with NUL characters.
    struct Start {
        Encoding encoding = Encoding::Utf8;
        bool utf32 = false;
        // The file says it is UTF-8, so no byte of it is read as anything else.
        bool markedUtf8 = false;
        int readError = 0;
    };
    Start sniff()
    {
        Start start;
        char head[4];
        qsizetype got = 0;
        while (got < 4) {
            const qint64 n = readSome(head + got, 4 - got);
            if (n < 0) {
                start.readError = errno;
                return start;
            }
            if (n == 0)
                break;
            got += n;
        }
        const QByteArrayView seen(head, got);
        qsizetype mark = 0;
        if (seen.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)) || seen.startsWith(QByteArrayView("\0\0\xFE\xFF", 4))) {
            start.utf32 = true;
        } else if (seen.startsWith("\xEF\xBB\xBF")) {
            mark = 3;
            start.markedUtf8 = true;
        } else if (seen.startsWith("\xFF\xFE") || seen.startsWith("\xFE\xFF")) {
            mark = 2;
            start.encoding = Encoding::Utf16;
            m_decoder.emplace(seen.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        }
        if (start.encoding == Encoding::Utf16)
            m_pending = QString(m_decoder->decode(seen.sliced(mark))).toUtf8();
        else
            m_pending = seen.sliced(mark).toByteArray();
        m_pendingAt = 0;
        return start;
    }

    // Up to `length` bytes into `into`: how many, 0 at the end, -1 with errno set.
    qint64 read(char *into, qint64 length)
    {
        for (;;) {
            if (m_pendingAt < m_pending.size()) {
                const qint64 taken = std::min<qint64>(length, m_pending.size() - m_pendingAt);
                std::memcpy(into, m_pending.constData() + m_pendingAt, static_cast<std::size_t>(taken));
                m_pendingAt += taken;
                return taken;
            }
            if (!m_decoder)
                return readSome(into, length);
            char raw[48 * 1024];
            const qint64 got = readSome(raw, sizeof raw);
            if (got <= 0)
                return got;
            m_pending = QString(m_decoder->decode(QByteArrayView(raw, got))).toUtf8();
            m_pendingAt = 0;
        }
    }

private:
    qint64 readSome(char *into, qint64 length)
    {
        if (m_headAt < m_head.size()) {
            const qint64 taken = std::min<qint64>(length, m_head.size() - m_headAt);
            std::memcpy(into, m_head.constData() + m_headAt, static_cast<std::size_t>(taken));
            m_headAt += taken;
            return taken;
        }
        for (;;) {
            const ssize_t n = ::read(m_fd, into, static_cast<size_t>(length));
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }

    int m_fd;
    QByteArray m_head;
    qsizetype m_headAt = 0;
    off_t m_start = -1;
    QByteArray m_pending;
    qsizetype m_pendingAt = 0;
    std::optional<QStringDecoder> m_decoder;
};

// Which bytes end a run the row splitter or a text passes over byte by byte without a
// look at each: the quote, the comma and the line breaks for the splitter, and for a text
// every byte that is not ASCII, the quote and the NUL.
struct ByteClasses {
    std::array<bool, 256> endsPlainField{};
    std::array<bool, 256> endsQuotedField{};
    std::array<bool, 256> plainAscii{};
    constexpr ByteClasses()
    {
        for (int c = 0; c < 256; ++c) {
            endsPlainField[c] = c == ',' || c == '\n' || c == '\r' || c == '"';
            endsQuotedField[c] = c == '\n' || c == '\r' || c == '"';
            plainAscii[c] = c > 0 && c < 0x80 && c != '"';
        }
    }
};
constexpr ByteClasses kBytes;

// One field of a row as it stands in the file: between the quotes when it is quoted,
// where each quote inside is still doubled.
struct Field {
    const uchar *data = nullptr;
    qsizetype length = 0;
    bool quoted = false;
};

// The five bytes Windows-1252 leaves undefined; a file that holds one is not text of it.
bool undefinedInWindows1252(uchar byte)
{
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// The length of the UTF-8 sequence at `p` and its code point, or 0 when the bytes there
// are no well-formed sequence (an overlong form, a surrogate, past U+10FFFF, cut short).
int utf8Sequence(const uchar *p, const uchar *end, char32_t &codePoint)
{
    const uchar lead = p[0];
    int length;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        const uchar next = p[i];
        if (next < low || next > high)
            return 0;
        low = 0x80;
        high = 0xBF;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return length;
}

// What storing a field's text found.
struct Stored {
    enum Status { Sound, NotUtf8, NotWindows1252 };
    Status status = Sound;
    // The characters of the text, one per stored byte.
    qsizetype characters = 0;
    // The first character the list cannot store, when there is one.
    std::optional<char32_t> unheld;
    // Whether a character beyond ASCII came in UTF-8.
    bool multibyte = false;
};

// Stores a field's text into `width` bytes, cut or filled with blanks, each character
// turned into its one byte on the way. In UTF-8 the NUL sign stands for a NUL byte, as
// --export writes one, and a NUL character of its own is refused. Windows-1252 is the
// list's own encoding, byte for byte.
Stored storeText(const Field &field, Encoding encoding, uchar *out, std::size_t width)
{
    Stored stored;
    const uchar *p = field.data;
    const uchar *end = p + field.length;
    std::size_t used = 0;
    auto put = [&](uchar byte) {
        if (used < width)
            out[used++] = byte;
        ++stored.characters;
    };
    auto refuse = [&](char32_t codePoint) {
        if (!stored.unheld)
            stored.unheld = codePoint;
        ++stored.characters;
    };
    while (p < end) {
        const uchar c = *p;
        if (kBytes.plainAscii[c]) {
            const uchar *run = p + 1;
            while (run < end && kBytes.plainAscii[*run])
                ++run;
            const auto length = static_cast<std::size_t>(run - p);
            if (used < width) {
                const std::size_t taken = std::min(length, width - used);
                std::memcpy(out + used, p, taken);
                used += taken;
            }
            stored.characters += static_cast<qsizetype>(length);
            p = run;
            continue;
        }
        if (c < 0x80) {
            // Inside quotes a quote is doubled: the second one is no character.
            p += c == '"' && field.quoted ? 2 : 1;
            if (c == 0)
                refuse(0);
            else
                put(c);
            continue;
        }
        if (encoding == Encoding::Windows1252) {
            if (undefinedInWindows1252(c)) {
                stored.status = Stored::NotWindows1252;
                return stored;
            }
            ++p;
            put(c);
            continue;
        }
        char32_t codePoint;
        const int length = utf8Sequence(p, end, codePoint);
        if (length == 0) {
            stored.status = Stored::NotUtf8;
            return stored;
        }
        p += length;
        stored.multibyte = true;
        if (codePoint == listtext::kNulSign) {
            put(0);
        } else if (const std::optional<uchar> byte = cp1252::byteFor(codePoint)) {
            put(*byte);
        } else {
            refuse(codePoint);
        }
    }
    if (used < width)
        std::memset(out + used, ' ', width - used);
    return stored;
}

// A field's text as a message or the header shows it, or nothing when it is not text of
// the encoding.
std::optional<QString> fieldString(const Field &field, Encoding encoding, bool &multibyte)
{
    QByteArray bytes(reinterpret_cast<const char *>(field.data), field.length);
    if (field.quoted)
        bytes.replace("\"\"", "\"");
    if (encoding == Encoding::Windows1252) {
        QString text(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<uchar>(bytes[i]);
            if (undefinedInWindows1252(byte))
                return std::nullopt;
            text[i] = QChar(cp1252::decode(byte));
        }
        return text;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    multibyte = multibyte || std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<uchar>(c) >= 0x80; });
    return text;
}

// The reading of one file, in one encoding.
class Reader {
public:
    enum class Outcome { Done, ReadAgainAsWindows1252 };

    Reader(Input &input, Parsed &result, Encoding encoding, bool onlyUtf8)
        : m_input(input)
        , m_result(result)
        , m_encoding(encoding)
        , m_buffer(new uchar[kBufferBytes])
        , m_onlyUtf8(onlyUtf8)
    {
        m_place.fill(-1);
    }

    Outcome run();

private:
    // Room for the longest row many times over, so a refill always finds its end.
    static constexpr qsizetype kBufferBytes = 256 * 1024;
    static_assert(kBufferBytes > 4 * kLongestRow);

    enum class Scan { Row, NeedMore, TooLong, NeverEnds };
    enum class Converted { Done, NotUtf8 };

    bool fill();
    Scan scanRow();
    bool takeRow();
    Converted readHeader();
    Converted readRecord();
    void stop(const QString &reason) { m_result.problems << QStringLiteral("line %1: %2").arg(m_line).arg(reason); }
    bool anyText() const
    {
        return std::any_of(m_fields.begin(), m_fields.end(), [](const Field &field) { return field.length > 0; });
    }

    Input &m_input;
    Parsed &m_result;
    Encoding m_encoding;
    std::unique_ptr<uchar[]> m_buffer;
    qsizetype m_at = 0;
    qsizetype m_end = 0;
    bool m_atEnd = false;
    // The line m_at is on, and the line the row just scanned starts on.
    qint64 m_line = 1;
    qint64 m_rowLine = 1;
    // What the scan of the row found: its fields, its length past m_at, the line breaks
    // inside its quoted fields, and why it cannot be read as fields, when it cannot.
    std::vector<Field> m_fields;
    qsizetype m_rowLength = 0;
    qint64 m_breaks = 0;
    bool m_inQuotes = false;
    const char *m_broken = nullptr;

    bool m_haveHeader = false;
    // Where each column is in the rows, -1 when the header does not name it.
    std::array<qsizetype, ColumnCount> m_place{};
    // The fields up to the last one the header names, and all of them.
    qsizetype m_named = 0;
    qsizetype m_width = 0;
    // Whether an earlier row held UTF-8 beyond ASCII, which Windows-1252 would read as
    // other characters.
    bool m_multibyte = false;
    // The file is read as UTF-8 whatever it holds, a text that is not being wrong: it
    // says it is UTF-8 by its byte order mark, or it mixes UTF-8 beyond ASCII with bytes
    // that are not and cannot be read again.
    bool m_onlyUtf8 = false;
    bool m_outOfMemory = false;
    VerseRecord m_record;
};

bool Reader::fill()
{
    if (m_at > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_at, static_cast<std::size_t>(m_end - m_at));
        m_end -= m_at;
        m_at = 0;
    }
    if (m_atEnd || m_end == kBufferBytes)
        return !m_atEnd;
    const qint64 got = m_input.read(reinterpret_cast<char *>(m_buffer.get()) + m_end, kBufferBytes - m_end);
    if (got < 0) {
        m_result.readError = errno;
        return false;
    }
    if (got == 0)
        m_atEnd = true;
    m_end += got;
    return true;
}

// Splits the row at m_at into fields. A field is quoted or plain; a line break inside
// quotes belongs to the field, and CR LF, LF or CR alone end a row. The quotes, commas
// and line breaks are ASCII, which never occurs inside a UTF-8 sequence, so the bytes
// can be split before they are decoded. A row broken by a stray quote is still read to
// the end of its line, so the rows after it keep their line numbers.
Reader::Scan Reader::scanRow()
{
    const uchar *const base = m_buffer.get();
    const qsizetype end = m_end;
    qsizetype at = m_at;
    m_fields.clear();
    m_breaks = 0;
    m_broken = nullptr;
    m_inQuotes = false;
    auto lineEnd = [&](qsizetype i) { return base[i] == '\n' || base[i] == '\r'; };
    // The bytes read so far end before the row does.
    auto more = [&] {
        // A CR at the very end may still be followed by its LF.
        return end - m_at > kLongestRow + 1 ? Scan::TooLong : Scan::NeedMore;
    };
    for (;;) {
        Field field;
        if (at < end && base[at] == '"') {
            field.quoted = true;
            field.data = base + at + 1;
            ++at;
            m_inQuotes = true;
            for (;;) {
                while (at < end && !kBytes.endsQuotedField[base[at]])
                    ++at;
                if (at == end)
                    return m_atEnd ? Scan::NeverEnds : more();
                const uchar c = base[at];
                if (c == '"') {
                    if (at + 1 == end && !m_atEnd)
                        return more();
                    if (at + 1 < end && base[at + 1] == '"') {
                        at += 2;
                        continue;
                    }
                    break;
                }
                if (c == '\r') {
                    if (at + 1 == end && !m_atEnd)
                        return more();
                    if (at + 1 == end || base[at + 1] != '\n')
                        ++m_breaks;
                } else if (c == '\n') {
                    ++m_breaks;
                }
                ++at;
            }
            m_inQuotes = false;
            field.length = base + at - field.data;
            ++at;
            if (at < end && base[at] != ',' && !lineEnd(at) && !m_broken)
                m_broken = "text follows the closing quote of a field";
            // Whatever follows the closing quote belongs to this field, up to the next
            // comma or line end.
            while (at < end && base[at] != ',' && !lineEnd(at))
                ++at;
        } else {
            field.data = base + at;
            for (;;) {
                while (at < end && !kBytes.endsPlainField[base[at]])
                    ++at;
                if (at == end || base[at] != '"')
                    break;
                if (!m_broken)
                    m_broken = "a quote inside a field that is not quoted";
                ++at;
            }
            field.length = base + at - field.data;
        }
        if (at == end && !m_atEnd)
            return more();
        m_fields.push_back(field);
        if (at < end && base[at] == ',') {
            ++at;
            continue;
        }
        break;
    }
    m_rowLength = at - m_at;
    if (m_rowLength > kLongestRow)
        return Scan::TooLong;
    if (at < end) {
        if (base[at] == '\r' && at + 1 == end && !m_atEnd)
            return more();
        at += base[at] == '\r' && at + 1 < end && base[at + 1] == '\n' ? 2 : 1;
        ++m_breaks;
    }
    m_rowLength = at - m_at;
    return Scan::Row;
}

// Moves on to the next row that holds anything, passing over empty lines. False at the
// end of the file, or when the reading stops.
bool Reader::takeRow()
{
    for (;;) {
        if (m_at == m_end && !fill())
            return false;
        if (m_at == m_end)
            return false;
        if (m_line > kMostLines) {
            stop(QStringLiteral("there are more than %1 lines, more than one import reads; nothing after line %1 "
                                "was read")
                     .arg(kMostLines));
            return false;
        }
        const uchar c = m_buffer[static_cast<std::size_t>(m_at)];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && m_at + 1 == m_end && !m_atEnd) {
                if (!fill())
                    return false;
                continue;
            }
            m_at += c == '\r' && m_at + 1 < m_end && m_buffer[static_cast<std::size_t>(m_at + 1)] == '\n' ? 2 : 1;
            ++m_line;
            continue;
        }
        switch (scanRow()) {
        case Scan::Row:
            m_rowLine = m_line;
            return true;
        case Scan::NeedMore:
            if (!fill())
                return false;
            continue;
        case Scan::TooLong:
            stop(m_inQuotes ? QStringLiteral("a quoted field starts on this row and does not end within the %1 bytes a "
                                             "row may have; nothing after it was read")
                                  .arg(kLongestRow)
                            : QStringLiteral("the row is longer than the %1 bytes a row may have; nothing after it "
                                             "was read")
                                  .arg(kLongestRow));
            return false;
        case Scan::NeverEnds:
            stop(QStringLiteral("a quoted field starts here and never ends"));
            return false;
        }
    }
}

Reader::Converted Reader::readHeader()
{
    QStringList names;
    bool multibyte = false;
    for (const Field &field : m_fields) {
        const std::optional<QString> name = fieldString(field, m_encoding, multibyte);
        if (!name && !m_onlyUtf8 && m_encoding == Encoding::Utf8)
            return Converted::NotUtf8;
        names << (name ? name->trimmed().toLower() : QStringLiteral("\uFFFD"));
    }
    m_multibyte = m_multibyte || multibyte;
    m_haveHeader = true;
    auto where = [this] { return QStringLiteral("line %1: ").arg(m_rowLine); };
    if (m_broken) {
        m_result.problems << where() + QLatin1String(m_broken);
        return Converted::Done;
    }

    // A spreadsheet set to a language that writes decimal commas separates the columns
    // by semicolons; the header then reads as one column of known names.
    auto isColumn = [](const QString &name) {
        return std::find(kColumnNames.begin(), kColumnNames.end(), name) != kColumnNames.end();
    };
    const bool bySemicolons = std::any_of(names.begin(), names.end(), [&](const QString &name) {
        if (!name.contains(u';'))
            return false;
        const QStringList parts = name.split(u';');
        return std::all_of(parts.begin(), parts.end(), [&](const QString &part) {
            return part.trimmed().isEmpty() || isColumn(part.trimmed());
        });
    });
    if (bySemicolons) {
        m_result.problems << where() + QStringLiteral("the columns are separated by semicolons; they must be separated by "
                                                    "commas");
        return Converted::Done;
    }

    m_width = names.size();
    m_named = m_width;
    // Spreadsheets often keep columns past the last one with a name.
    while (m_named > 0 && names[m_named - 1].isEmpty())
        --m_named;
    for (qsizetype i = 0; i < m_named; ++i) {
        const auto known = std::find(kColumnNames.begin(), kColumnNames.end(), names[i]);
        if (known == kColumnNames.end()) {
            m_result.problems << where()
                    + QStringLiteral("the header names a column \u201C%1\u201D; the columns are book, chapter, verse, "
                                     "text, topic and hidden")
                          .arg(names[i]);
            continue;
        }
        qsizetype &column = m_place[static_cast<std::size_t>(known - kColumnNames.begin())];
        if (column >= 0)
            m_result.problems << where() + QStringLiteral("the header names the column %1 twice").arg(names[i]);
        column = i;
    }
    for (int c = 0; c < ColumnCount; ++c) {
        if (m_place[static_cast<std::size_t>(c)] < 0 && c != Hidden)
            m_result.problems << where() + QStringLiteral("the header has no column %1").arg(columnName(c));
    }
    return Converted::Done;
}

Reader::Converted Reader::readRecord()
{
    QStringList wrong;
    bool multibyte = false;
    auto where = [this] { return QStringLiteral("line %1: ").arg(m_rowLine); };
    const qsizetype count = static_cast<qsizetype>(m_fields.size());
    if (count < m_named || count > m_width) {
        m_result.problems << where()
                + QStringLiteral("%1 fields where the header has %2").arg(count).arg(count < m_named ? m_named : m_width);
        return Converted::Done;
    }
    for (qsizetype i = m_named; i < count; ++i) {
        if (m_fields[static_cast<std::size_t>(i)].length > 0) {
            m_result.problems << where() + QStringLiteral("field %1 holds text, but the header names no column for it").arg(i + 1);
            return Converted::Done;
        }
    }
    auto fieldOf = [&](int column) -> const Field * {
        const qsizetype at = m_place[static_cast<std::size_t>(column)];
        return at < 0 ? nullptr : &m_fields[static_cast<std::size_t>(at)];
    };
    auto notText = [&](int column, Stored::Status status) {
        wrong << (status == Stored::NotWindows1252
                      ? QStringLiteral("the %1 is neither UTF-8 nor Windows-1252 text").arg(columnName(column))
                      : QStringLiteral("the %1 is not UTF-8 text").arg(columnName(column)));
    };
    bool notUtf8 = false;
    auto number = [&](int column, qint16 &into) {
        into = 0;
        const Field *field = fieldOf(column);
        if (!field)
            return;
        // A plain number, the usual case, is read from a text of its own bytes, which
        // needs no copy.
        std::array<QChar, 32> characters;
        std::optional<qint16> value;
        bool plain = field->length <= static_cast<qsizetype>(characters.size());
        for (qsizetype i = 0; plain && i < field->length; ++i) {
            const uchar c = field->data[i];
            plain = c < 0x80 && c != '"';
            characters[static_cast<std::size_t>(i)] = QChar(c);
        }
        if (plain) {
            value = fieldNumber(QString::fromRawData(characters.data(), field->length));
            if (value) {
                into = *value;
                return;
            }
        }
        const std::optional<QString> text = fieldString(*field, m_encoding, multibyte);
        if (!text) {
            if (m_encoding == Encoding::Utf8 && !m_onlyUtf8)
                notUtf8 = true;
            notText(column, m_encoding == Encoding::Windows1252 ? Stored::NotWindows1252 : Stored::NotUtf8);
            return;
        }
        value = fieldNumber(*text);
        if (!value) {
            wrong << QStringLiteral("the %1 \u201C%2\u201D is not a whole number from -32768 to 32767")
                         .arg(columnName(column), *text);
            return;
        }
        into = *value;
    };
    auto text = [&](int column, uchar *bytes, std::size_t width) {
        const Field *field = fieldOf(column);
        if (!field) {
            std::memset(bytes, ' ', width);
            return;
        }
        const Stored stored = storeText(*field, m_encoding, bytes, width);
        multibyte = multibyte || stored.multibyte;
        if (stored.status != Stored::Sound) {
            if (stored.status == Stored::NotUtf8 && !m_onlyUtf8)
                notUtf8 = true;
            notText(column, stored.status);
            return;
        }
        if (stored.unheld) {
            wrong << QStringLiteral("the %1 holds %2, which the list cannot store")
                         .arg(columnName(column), listtext::describe(*stored.unheld));
            return;
        }
        if (stored.characters > static_cast<qsizetype>(width))
            m_result.cuts << where()
                    + QStringLiteral("the %1 has %2 characters and is cut to %3")
                          .arg(columnName(column))
                          .arg(stored.characters)
                          .arg(width);
    };
    VerseRecord &record = m_record;
    const qsizetype cutsBefore = m_result.cuts.size();
    text(Book, record.book.bytes().data(), record.book.Width);
    number(Chapter, record.chapter);
    number(Verse, record.verse);
    text(Text, record.text.bytes().data(), record.text.Width);
    text(Topic, record.topic.bytes().data(), record.topic.Width);
    number(Hidden, record.hiddenNo);
    if (notUtf8) {
        // The row is read again in the encoding the file turns out to have.
        m_result.cuts.resize(cutsBefore);
        return Converted::NotUtf8;
    }
    m_multibyte = m_multibyte || multibyte;
    if (!wrong.isEmpty()) {
        m_result.problems << where() + wrong.join(QStringLiteral("; "));
        return Converted::Done;
    }
    if (!m_result.problems.isEmpty())
        return Converted::Done;
    uchar *stored = m_result.records.append();
    if (!stored) {
        m_outOfMemory = true;
        return Converted::Done;
    }
    record.encode(std::span<uchar, VerseRecord::Size>(stored, VerseRecord::Size));
    return Converted::Done;
}

Reader::Outcome Reader::run()
{
    while (takeRow()) {
        const qint64 breaks = m_breaks;
        const qsizetype length = m_rowLength;
        if (m_haveHeader && m_broken) {
            m_result.problems << QStringLiteral("line %1: %2").arg(m_rowLine).arg(QLatin1String(m_broken));
        } else if (!m_broken && !anyText()) {
            ++m_result.skipped;
        } else {
            const bool header = !m_haveHeader;
            for (;;) {
                const Converted converted = header ? readHeader() : readRecord();
                if (converted == Converted::Done)
                    break;
                // Only ASCII came before, which reads the same in Windows-1252: the
                // reading goes on in it from this row.
                if (!m_multibyte) {
                    m_encoding = Encoding::Windows1252;
                    m_result.encoding = Encoding::Windows1252;
                    continue;
                }
                if (m_input.canRewind())
                    return Outcome::ReadAgainAsWindows1252;
                m_onlyUtf8 = true;
            }
            // Rows are not checked against a header that is wrong.
            if (header && !m_result.problems.isEmpty())
                return Outcome::Done;
        }
        if (m_outOfMemory) {
            stop(QStringLiteral("there is not enough memory to read the file from this row on"));
            return Outcome::Done;
        }
        m_at += length;
        m_line += breaks;
    }
    if (m_result.readError == 0 && !m_haveHeader && m_result.problems.isEmpty())
        m_result.problems << QStringLiteral("line 1: there is no header row naming the columns");
    return Outcome::Done;
}

} // namespace

RecordBuffer &RecordBuffer::operator=(RecordBuffer &&other) noexcept
{
    if (this != &other) {
        clear();
        std::swap(m_mapping, other.m_mapping);
        std::swap(m_mapped, other.m_mapped);
        std::swap(m_room, other.m_room);
        std::swap(m_records, other.m_records);
        std::swap(m_count, other.m_count);
    }
    return *this;
}

uchar *RecordBuffer::append()
{
    // The size of a large page: the records begin on a boundary of one.
    constexpr std::size_t kLargePage = 2 << 20;
    if (!m_mapping) {
        // A process whose address space is limited gets less room, and a message once it
        // is full.
        for (std::size_t room = static_cast<std::size_t>(kMostLines) * VerseRecord::Size; room >= kLargePage; room /= 4) {
            void *mapping = ::mmap(nullptr, room + kLargePage, PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (mapping == MAP_FAILED)
                continue;
            m_mapping = mapping;
            m_mapped = room + kLargePage;
            m_room = room;
            const auto at = (reinterpret_cast<std::uintptr_t>(mapping) + kLargePage - 1) & ~(kLargePage - 1);
            m_records = reinterpret_cast<uchar *>(at);
            // Only advice: without large pages the records take small ones.
            ::madvise(m_records, room, MADV_HUGEPAGE);
            break;
        }
        if (!m_mapping)
            return nullptr;
    }
    if (static_cast<std::size_t>(m_count + 1) * VerseRecord::Size > m_room)
        return nullptr;
    return m_records + static_cast<std::size_t>(m_count++) * VerseRecord::Size;
}

QByteArray RecordBuffer::bytes() const
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(m_records), m_count * static_cast<qsizetype>(VerseRecord::Size));
}

void RecordBuffer::clear()
{
    if (m_mapping)
        ::munmap(m_mapping, m_mapped);
    m_mapping = nullptr;
    m_mapped = 0;
    m_room = 0;
    m_records = nullptr;
    m_count = 0;
}

QByteArray header()
{
    return QByteArrayLiteral("book,chapter,verse,text,topic,hidden\r\n");
}

void appendRow(QByteArray &out, const VerseRecord &record)
{
    appendField(out, fieldText(record.book));
    out += ',';
    out += QByteArray::number(record.chapter);
    out += ',';
    out += QByteArray::number(record.verse);
    out += ',';
    appendField(out, fieldText(record.text));
    out += ',';
    appendField(out, fieldText(record.topic));
    out += ',';
    out += QByteArray::number(record.hiddenNo);
    out += "\r\n";
}

Parsed read(int fd, QByteArrayView start)
{
    Input input(fd, start);
    Parsed result;
    Encoding encoding = Encoding::Utf8;
    for (;;) {
        const Input::Start start = input.sniff();
        if (start.readError != 0) {
            result.readError = start.readError;
            return result;
        }
        if (start.utf32) {
            result.problems << QStringLiteral("line 1: the file is UTF-32 text, which an import does not read; save it "
                                              "as UTF-8");
            return result;
        }
        if (start.encoding == Encoding::Utf16)
            encoding = Encoding::Utf16;
        result.encoding = encoding;
        Reader reader(input, result, encoding, start.markedUtf8);
        if (reader.run() == Reader::Outcome::Done)
            break;
        result = Parsed();
        encoding = Encoding::Windows1252;
        if (!input.rewind()) {
            result.readError = errno;
            return result;
        }
    }
    if (!result.problems.isEmpty() || result.readError != 0)
        result.records.clear();
    return result;
}

} // namespace csvlist
