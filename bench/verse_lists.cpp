#include "verse_lists.h"

#include "store/verse_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

// SplitMix64: tiny, and unlike the standard distributions it gives the same numbers with
// every compiler and library, so a list of a given size is the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to bound - 1.
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
    // lo to hi, both included.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }

private:
    std::uint64_t m_state;
};

struct Book {
    std::string_view name;
    int chapters;
};

// The canon in its order, with the chapters of each book. The longest names fill the
// 15 characters of the book field exactly.
constexpr std::array<Book, 66> kBooks = {{
    {"Genesis", 50},         {"Exodus", 40},          {"Leviticus", 27},       {"Numbers", 36},
    {"Deuteronomy", 34},     {"Joshua", 24},          {"Judges", 21},          {"Ruth", 4},
    {"1 Samuel", 31},        {"2 Samuel", 24},        {"1 Kings", 22},         {"2 Kings", 25},
    {"1 Chronicles", 29},    {"2 Chronicles", 36},    {"Ezra", 10},            {"Nehemiah", 13},
    {"Esther", 10},          {"Job", 42},             {"Psalms", 150},         {"Proverbs", 31},
    {"Ecclesiastes", 12},    {"Song of Solomon", 8},  {"Isaiah", 66},          {"Jeremiah", 52},
    {"Lamentations", 5},     {"Ezekiel", 48},         {"Daniel", 12},          {"Hosea", 14},
    {"Joel", 3},             {"Amos", 9},             {"Obadiah", 1},          {"Jonah", 4},
    {"Micah", 7},            {"Nahum", 3},            {"Habakkuk", 3},         {"Zephaniah", 3},
    {"Haggai", 2},           {"Zechariah", 14},       {"Malachi", 4},          {"Matthew", 28},
    {"Mark", 16},            {"Luke", 24},            {"John", 21},            {"Acts", 28},
    {"Romans", 16},          {"1 Corinthians", 16},   {"2 Corinthians", 13},   {"Galatians", 6},
    {"Ephesians", 6},        {"Philippians", 4},      {"Colossians", 4},       {"1 Thessalonians", 5},
    {"2 Thessalonians", 3},  {"1 Timothy", 6},        {"2 Timothy", 4},        {"Titus", 3},
    {"Philemon", 1},         {"Hebrews", 13},         {"James", 5},            {"1 Peter", 5},
    {"2 Peter", 3},          {"1 John", 5},           {"2 John", 1},           {"3 John", 1},
    {"Jude", 1},             {"Revelation", 22},
}};

// Few enough that thousands of records share each one, as a user's own notes do.
constexpr std::array<std::string_view, 24> kTopics = {{
    "Faith", "Hope", "Love", "Comfort", "Strength", "Peace", "Prayer", "Wisdom",
    "Forgiveness", "Grace", "Courage", "Joy", "Patience", "Creation", "Salvation", "Trust",
    "Guidance", "Thanksgiving", "Family", "Healing", "Promise", "Mercy", "", "Morning reading",
}};

// Words of the old English translations, and a few with the typographic apostrophe the
// lists' character set stores in one byte.
constexpr std::array<std::string_view, 64> kWords = {{
    "and", "the", "of", "unto", "LORD", "God", "he", "shall", "his", "they", "be", "is",
    "him", "not", "them", "with", "all", "thou", "thy", "was", "which", "my", "me", "said",
    "but", "ye", "their", "have", "will", "thee", "from", "as", "are", "when", "this", "out",
    "were", "upon", "man", "you", "by", "Israel", "king", "son", "up", "there", "hath", "then",
    "people", "came", "had", "house", "into", "on", "her", "come", "one", "we", "children",
    "heaven", "earth", "light", "LORD\u2019s", "Christ\u2019s",
}};

QString verseText(Random &random)
{
    // Two more than the shortest text, for the blank or comma the cut may leave before
    // the full stop.
    const int length = random.between(22, 400);
    QString text;
    text.reserve(length + 16);
    while (text.size() < length) {
        if (!text.isEmpty())
            text += random.below(9) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
        const std::string_view word = kWords[static_cast<std::size_t>(random.below(kWords.size()))];
        text += QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
    }
    text.truncate(length - 1);
    while (text.endsWith(u' ') || text.endsWith(u','))
        text.chop(1);
    text += u'.';
    text[0] = text[0].toUpper();
    return text;
}

class ListStore {
public:
    const VerseList &get(qint32 records)
    {
        auto it = m_lists.find(records);
        if (it != m_lists.end())
            return it->second;
        if (!m_root) {
            // Beside the benchmark program, on the disk the program's own list would be on,
            // rather than in a temporary folder that may be held in memory.
            m_root = std::make_unique<QTemporaryDir>(QCoreApplication::applicationDirPath()
                                                     + QStringLiteral("/lists-XXXXXX"));
            if (!m_root->isValid())
                throw std::runtime_error("cannot make a folder for the benchmark lists");
        }
        VerseList list;
        list.records = records;
        list.bytes = generateVerseList(records);
        list.folder = m_root->filePath(QString::number(records));
        if (!QDir().mkpath(list.folder))
            throw std::runtime_error("cannot make " + list.folder.toStdString());
        QFile file(list.dataPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(list.bytes) != list.bytes.size()
            || !file.flush())
            throw std::runtime_error("cannot write " + list.dataPath().toStdString());
        return m_lists.emplace(records, std::move(list)).first->second;
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::map<qint32, VerseList> m_lists;
};

ListStore &listStore()
{
    static ListStore store;
    return store;
}

} // namespace

QString VerseList::dataPath() const
{
    return folder + QStringLiteral("/Pellan.Dat");
}

const VerseList &verseList(qint32 records)
{
    return listStore().get(records);
}

QByteArray generateVerseList(qint32 records)
{
    Random random(0x4D6F726E696E67ull ^ static_cast<std::uint64_t>(records));
    QByteArray bytes(static_cast<qsizetype>(records) * static_cast<qsizetype>(VerseRecord::Size), '\0');
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    for (qint32 n = 0; n < records; ++n) {
        const Book &book = kBooks[static_cast<std::size_t>(random.below(kBooks.size()))];
        VerseRecord record;
        record.book.assign(QString::fromLatin1(book.name.data(), static_cast<qsizetype>(book.name.size())));
        record.chapter = static_cast<qint16>(random.between(1, book.chapters));
        record.verse = static_cast<qint16>(random.between(1, 40));
        record.text.assign(verseText(random));
        const std::string_view topic = kTopics[static_cast<std::size_t>(random.below(kTopics.size()))];
        record.topic.assign(QString::fromLatin1(topic.data(), static_cast<qsizetype>(topic.size())));
        record.encode(std::span<uchar, VerseRecord::Size>(out, VerseRecord::Size));
        out += VerseRecord::Size;
    }
    return bytes;
}
