// Random sequences of what a user does in the editor, played through the real widgets and
// checked after every step against a reference model written here: a list of records as
// values plus the editor's currentRecordNo, the fields' texts, the record count and the
// sort order, with the program's rules spelled out plainly and slowly. The model never calls into the program;
// it shares only the file layout with it.
//
// Every sequence has its own seed, counted up from a fixed base, so every run plays the
// same sequences and a failure in CI repeats on any machine. A failure names the seed and
// lists the sequence's actions up to the failing step; MODEL_SEED=<seed> replays that one
// sequence and logs each step. MODEL_BASE_SEED=<seed> plays other sequences than the usual
// ones, and MODEL_SEQUENCES=<n> more (or fewer) than the usual 500.

#include "editor/editor.h"
#include "support/app_fixture.h"
#include "support/record_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTableView>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// The file layout and the character set, as the model sees them.

constexpr int kRecordSize = 471;
constexpr int kBookWidth = 15;
constexpr int kTextWidth = 400;
constexpr int kTopicWidth = 50;
constexpr int kGridRows = 300;
constexpr int kPasteFrom = 30;
// The first sequence's seed when no other is asked for.
constexpr quint32 kBaseSeed = 20260305;

// The model's records keep their texts as the stored bytes, so a record compares, sorts
// and encodes exactly as it lies in the file.
struct ModelRecord {
    qint16 hiddenNo = 0;
    QByteArray book = QByteArray(kBookWidth, '\0');
    qint16 chapter = 0;
    qint16 verse = 0;
    QByteArray text = QByteArray(kTextWidth, '\0');
    QByteArray topic = QByteArray(kTopicWidth, '\0');

    friend bool operator==(const ModelRecord &, const ModelRecord &) = default;
};

void putNumber(QByteArray &out, qint16 value)
{
    const auto bits = static_cast<quint16>(value);
    out.append(static_cast<char>(bits & 0xFF));
    out.append(static_cast<char>(bits >> 8));
}

qint16 takeNumber(const QByteArray &in, int at)
{
    return static_cast<qint16>(static_cast<uchar>(in.at(at)) | (static_cast<uchar>(in.at(at + 1)) << 8));
}

QByteArray encode(const ModelRecord &r)
{
    QByteArray out;
    putNumber(out, r.hiddenNo);
    out.append(r.book);
    putNumber(out, r.chapter);
    putNumber(out, r.verse);
    out.append(r.text);
    out.append(r.topic);
    return out;
}

// A record from up to 471 bytes; a short piece is followed by zero bytes, as a record cut
// short by the file's end reads.
ModelRecord decode(QByteArray bytes)
{
    bytes.append(QByteArray(kRecordSize - bytes.size(), '\0'));
    ModelRecord r;
    r.hiddenNo = takeNumber(bytes, 0);
    r.book = bytes.mid(2, kBookWidth);
    r.chapter = takeNumber(bytes, 17);
    r.verse = takeNumber(bytes, 19);
    r.text = bytes.mid(21, kTextWidth);
    r.topic = bytes.mid(421, kTopicWidth);
    return r;
}

// The only characters the sequences type outside plain ASCII and Latin-1, with their
// Windows-1252 bytes; U+03A9 has no byte, and a field holding it cannot be stored.
const QChar kEuro(0x20AC);
const QChar kSCaron(0x0160);
const QChar kOmega(0x03A9);

char byteFor(QChar c)
{
    if (c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF))
        return static_cast<char>(c.unicode());
    if (c == kEuro)
        return '\x80';
    if (c == kSCaron)
        return '\x8A';
    return '?';
}

QChar charFor(char byte)
{
    const auto b = static_cast<uchar>(byte);
    if (b == 0x80)
        return kEuro;
    if (b == 0x8A)
        return kSCaron;
    return QChar(b);
}

// A typed text as a fixed-width field stores it: cut to the width or filled with blanks.
QByteArray stored(const QString &typed, int width)
{
    QByteArray out;
    for (qsizetype i = 0; i < typed.size() && out.size() < width; ++i)
        out.append(byteFor(typed.at(i)));
    out.append(QByteArray(width - out.size(), ' '));
    return out;
}

QString decoded(const QByteArray &bytes)
{
    QString out;
    for (char b : bytes)
        out.append(charFor(b));
    return out;
}

// A stored text as the editor shows it: blanks trimmed from both ends, and nothing from
// the first zero byte on (an empty record's texts are all zeros).
QString shown(const QByteArray &bytes)
{
    QString s = decoded(bytes);
    while (s.startsWith(u' '))
        s.remove(0, 1);
    while (s.endsWith(u' '))
        s.chop(1);
    const qsizetype nul = s.indexOf(QChar(0));
    return nul < 0 ? s : s.left(nul);
}

// A numeric field's text as a number: empty or blank is 0; otherwise blanks, an optional
// sign, digits with an optional fraction, blanks; rounded half to even; -32768 to 32767.
std::optional<qint16> numberOf(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^ *([+-]?)([0-9]*)(?:\\.([0-9]*))? *$"));
    if (QString(text).remove(u' ').isEmpty())
        return qint16(0);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    QString whole = m.captured(2);
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.size() > 6)
        return std::nullopt;
    qint64 value = whole.isEmpty() ? 0 : whole.toLongLong();
    const QString fraction = m.captured(3);
    QString rest = fraction.mid(1);
    rest.remove(u'0');
    const bool aboveHalf = !fraction.isEmpty() && (fraction.at(0) > u'5' || (fraction.at(0) == u'5' && !rest.isEmpty()));
    const bool exactlyHalf = !fraction.isEmpty() && fraction.at(0) == u'5' && rest.isEmpty();
    if (aboveHalf || (exactlyHalf && value % 2 == 1))
        ++value;
    if (m.captured(1) == u"-")
        value = -value;
    if (value < -32768 || value > 32767)
        return std::nullopt;
    return static_cast<qint16>(value);
}

// Texts a user might type into a numeric field, with what the field rule makes of them;
// nullopt means the action that would store it is refused.
struct NumberCase {
    const char *text;
    std::optional<int> value;
};
const std::array<NumberCase, 32> kNumberCases = {{
    {"12", 12},         {" 12 ", 12},      {"+7", 7},          {"-0", 0},          {"2.5", 2},
    {"3.5", 4},         {"-2.5", -2},      {"-3.6", -4},       {"0.49", 0},        {"32767", 32767},
    {"-32768", -32768}, {"32767.4", 32767}, {"-32768.5", -32768}, {"", 0},          {" ", 0},
    {"007", 7},         {"5.", 5},         {".5", 0},          {"abc", {}},        {"12a", {}},
    {"1e3", {}},        {"32768", {}},     {"-32769", {}},     {"0x10", {}},       {"1,000", {}},
    {"- 5", {}},        {"1 2", {}},       {".", {}},          {"-", {}},          {"32767.5", {}},
    {"2.5.1", {}},      {"1234567890123456789012345678901234567890", {}},
}};

// The sort rule: keys ascending by character code over the field's full width; a key at
// or above "zz" after every key below it; equal keys last record first. Written as a
// selection sort: each pass takes the last of the remaining records whose key is not
// above the smallest seen.
std::vector<int> sortedOrder(const QList<ModelRecord> &list, bool byBook)
{
    auto key = [&](int i) { return decoded(byBook ? list.at(i).book : list.at(i).topic); };
    auto early = [&](int i) { return key(i) < QStringLiteral("zz"); };
    std::vector<int> remaining;
    for (int i = 0; i < list.size(); ++i)
        remaining.push_back(i);
    std::vector<int> order;
    while (!remaining.empty()) {
        std::size_t best = 0;
        for (std::size_t j = 1; j < remaining.size(); ++j) {
            const int a = remaining[j];
            const int b = remaining[best];
            const bool notAbove = early(a) != early(b) ? early(a) : key(a) <= key(b);
            if (notAbove)
                best = j;
        }
        order.push_back(remaining[best]);
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(best));
    }
    return order;
}

using GridRow = std::array<QString, 5>;

struct Message {
    QString prompt;
    MessageButtons buttons = MessageButtons::Ok;
    QString title;
    friend bool operator==(const Message &, const Message &) = default;
};

const QString kDeletePrompt = QStringLiteral(
    "This is the last record in the file.  Deleting it will DESTROY the whole file. Record Editor will also be "
    "closed. Choose OK to DESTROY file!");

enum class Window { Editor, Calendar, Ended };

// ---------------------------------------------------------------------------------------
// The reference model of the program.

struct Model {
    // The data file: whole records, then a piece shorter than a record (never counted).
    QList<ModelRecord> file;
    QByteArray tail;
    bool fileExists = true;
    QByteArray scratch;
    bool scratchExists = false;

    Window window = Window::Calendar;
    qint32 recordCount = 0;
    qint32 currentNo = 0;
    QStringList fields = QStringList(6);
    ModelRecord saved;
    QString sortKey;
    std::vector<GridRow> grid;
    // A field's index, or kGridFocus.
    int focus = Editor::BookField;
    static constexpr int kGridFocus = -1;
    // The record and the field texts last shown, and whether that record lies wholly in
    // the file: a text left as shown keeps the bytes it was read with.
    ModelRecord shownRecord;
    QStringList shownFields = QStringList(6);
    bool shownInFile = false;
    QList<Message> messages;
    int exitStatus = -1;

    QByteArray fileBytes() const
    {
        QByteArray out;
        for (const ModelRecord &r : file)
            out.append(encode(r));
        return out + tail;
    }
    qint32 count() const { return static_cast<qint32>(file.size()); }

    ModelRecord read(qint32 n) const
    {
        if (n >= 1 && n <= file.size())
            return file.at(n - 1);
        if (n == file.size() + 1)
            return decode(tail);
        return ModelRecord();
    }
    // Writing past the end lengthens the file: a short tail becomes the start of its
    // record, and the positions skipped read as empty records.
    void write(qint32 n, const ModelRecord &r)
    {
        if (n > file.size()) {
            if (n > file.size() + 1 && !tail.isEmpty())
                file.append(decode(tail));
            tail.clear();
            while (file.size() < n)
                file.append(ModelRecord());
        }
        file[n - 1] = r;
    }

    void say(const QString &prompt, MessageButtons buttons = MessageButtons::Ok,
             const QString &title = QStringLiteral("Orvane"))
    {
        messages.append({prompt, buttons, title});
    }

    // The fields as a record, or the field that refuses, checked in the order of the
    // fields: a number out of range, or a text holding a character without a byte.
    std::optional<ModelRecord> fieldsToRecord()
    {
        ModelRecord r;
        const auto number = [this](int field, const char *name, qint16 &into) {
            const std::optional<qint16> value = numberOf(fields.at(field));
            if (!value) {
                say(QStringLiteral("%1 must be a whole number from -32768 to 32767.").arg(QLatin1String(name)));
                if (field != Editor::HiddenField)
                    focus = field;
                return false;
            }
            into = *value;
            return true;
        };
        const auto text = [this](int field, const char *name, int width, QByteArray &into, const QByteArray &kept) {
            if (shownInFile && fields.at(field) == shownFields.at(field)) {
                into = kept;
                return true;
            }
            if (fields.at(field).contains(kOmega)) {
                say(QStringLiteral("%1 cannot be stored: the list keeps Western European letters and signs only, "
                                   "and \u201C\u03A9\u201D (U+03A9) is not one of them.")
                        .arg(QLatin1String(name)));
                focus = field;
                return false;
            }
            into = stored(fields.at(field), width);
            return true;
        };
        if (!(number(Editor::HiddenField, "The hidden number", r.hiddenNo)
              && text(Editor::BookField, "Book", kBookWidth, r.book, shownRecord.book)
              && number(Editor::ChapterField, "Chapter", r.chapter) && number(Editor::VerseField, "Verse", r.verse)
              && text(Editor::TextField, "Text", kTextWidth, r.text, shownRecord.text)
              && text(Editor::TopicField, "Topic", kTopicWidth, r.topic, shownRecord.topic)))
            return std::nullopt;
        return r;
    }

    void showCurrentRecord()
    {
        const ModelRecord r = read(currentNo);
        fields = {QString::number(r.hiddenNo), shown(r.book), QString::number(r.chapter),
                  QString::number(r.verse),    shown(r.text), shown(r.topic)};
        shownRecord = r;
        shownFields = fields;
        shownInFile = currentNo >= 1 && currentNo <= file.size();
        saved = *fieldsToRecord();
        focus = Editor::BookField;
    }

    bool saveIfChanged()
    {
        const std::optional<ModelRecord> r = fieldsToRecord();
        if (!r)
            return false;
        if (!(*r == saved))
            write(currentNo, *r);
        return true;
    }

    static GridRow cells(const ModelRecord &r)
    {
        return {shown(r.book), QString::number(r.chapter), QString::number(r.verse), shown(r.text), shown(r.topic)};
    }

    void fillGrid()
    {
        for (currentNo = 1; currentNo <= recordCount; ++currentNo)
            grid[static_cast<std::size_t>(currentNo)] = cells(read(currentNo));
        currentNo = recordCount + 1;
    }

    QList<ModelRecord> counted() const
    {
        QList<ModelRecord> list;
        for (qint32 n = 1; n <= recordCount; ++n)
            list.append(read(n));
        return list;
    }

    // Sort, add and delete rebuild the file from the list they made: the sorted copy goes
    // over the start of the scratch file, and the data file holds exactly the sorted list.
    void rebuild(const QList<ModelRecord> &list)
    {
        QList<ModelRecord> sorted;
        for (int i : sortedOrder(list, sortKey == u"book"))
            sorted.append(list.at(i));
        QByteArray bytes;
        for (const ModelRecord &r : sorted)
            bytes.append(encode(r));
        scratch = bytes + scratch.mid(bytes.size());
        scratchExists = true;
        file = sorted;
        tail.clear();
        recordCount = count();
    }

    // The actions. Each returns false when it did not go through (a refused number).

    void rowClick(int row)
    {
        currentNo = row <= 0 ? 1 : row;
        showCurrentRecord();
    }
    void type(int field, const QString &text)
    {
        fields[field] = text;
        focus = field;
    }
    void next()
    {
        if (!saveIfChanged())
            return;
        if (currentNo == recordCount)
            say(QStringLiteral("There are no records greater than  %1.").arg(recordCount));
        else
            ++currentNo;
        showCurrentRecord();
    }
    void previous()
    {
        if (!saveIfChanged())
            return;
        if (currentNo == 1)
            say(QStringLiteral("There are no records less than 1."));
        else
            --currentNo;
        showCurrentRecord();
    }
    // The counted records, with the fields stored into the current one when they changed
    // it; an edit of a position past the counted records is dropped by the rebuild.
    QList<ModelRecord> countedWithEdit(const ModelRecord &fields) const
    {
        QList<ModelRecord> list = counted();
        if (!(fields == saved) && currentNo >= 1 && currentNo <= recordCount)
            list[currentNo - 1] = fields;
        return list;
    }
    void sort(const QString &key)
    {
        sortKey = key;
        const std::optional<ModelRecord> r = fieldsToRecord();
        if (!r)
            return;
        QList<ModelRecord> list = countedWithEdit(*r);
        rebuild(list);
        fillGrid();
        showCurrentRecord();
    }
    // The fields go in as a new record; the record they were loaded from stays as stored.
    void add()
    {
        const std::optional<ModelRecord> r = fieldsToRecord();
        if (!r)
            return;
        QList<ModelRecord> list = counted();
        list.append(*r);
        rebuild(list);
        fillGrid();
        showCurrentRecord();
    }
    // `okToDestroy` answers the question before the last record goes.
    void remove(bool okToDestroy)
    {
        if (recordCount == 1) {
            say(kDeletePrompt, MessageButtons::OkCancel, QStringLiteral("About to DELETE file!"));
            if (okToDestroy)
                fileExists = false;
            window = Window::Ended;
            exitStatus = 0;
            return;
        }
        if (currentNo < 1 || currentNo > recordCount) {
            say(QStringLiteral("Click the verse you want to delete in the list above first."));
            focus = kGridFocus;
            return;
        }
        QList<ModelRecord> list = counted();
        list.removeAt(currentNo - 1);
        const qint32 oldLastRow = recordCount;
        rebuild(list);
        grid[static_cast<std::size_t>(oldLastRow)] = GridRow();
        fillGrid();
        showCurrentRecord();
    }
    // The main window loads afresh and counts the file.
    void mainWindowLoads()
    {
        window = Window::Calendar;
        recordCount = count();
    }
    bool returnToMain()
    {
        if (!saveIfChanged())
            return false;
        mainWindowLoads();
        return true;
    }
    // Help, then OK: the main window loads and the editor goes without storing anything.
    void helpThenOk() { mainWindowLoads(); }
    // The editor's load: a fresh grid, the count, the first record of an empty list (built
    // from the fields as the window defines them), the grid and the entry slot.
    void editorLoads()
    {
        window = Window::Editor;
        shownInFile = false;
        grid.assign(kGridRows, GridRow());
        currentNo = 1;
        recordCount = count();
        if (recordCount <= 0) {
            fields = {QString(), QString(), QStringLiteral(" "), QString(), QString(), QString()};
            saved = *fieldsToRecord();
            add();
        }
        fillGrid();
        showCurrentRecord();
    }
};

// ---------------------------------------------------------------------------------------
// Random lists and random typing.

const QStringList kBooks = {"John", "Psalms", "Genesis", "1 Kings", " Acts", "Romans", "zz top", "z y",
                            "{brace}", QString::fromUtf8("\u00C9z\u00E9chiel"), QString(kEuro) + "uro",
                            "ABCDEFGHIJKLMNOPQR", "Song of Solomon", ""};
const QStringList kTopics = {"Love", "Faith", "hope", "Grace", "Love", "", " Joy", "zz last", "zy",
                             "{x", QString::fromUtf8("\u00E9clat"), QString(kSCaron) + "alom", "Zeal", "0 digits"};
const QString kLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:'!?-{}~")
    + QString::fromUtf8("\u00E9\u00C9") + kEuro + kSCaron + kOmega;

QString randomWord(QRandomGenerator &rng, int length)
{
    QString s;
    for (int i = 0; i < length; ++i)
        s.append(kLetters.at(rng.bounded(static_cast<int>(kLetters.size()))));
    return s;
}

// A text for a field of `width` characters: often a common word (so sort keys tie), at
// times empty or blank, padded with blanks, or around the width so it gets cut.
QString randomText(QRandomGenerator &rng, int width, const QStringList &common)
{
    switch (rng.bounded(8)) {
    case 0:
        return QString();
    case 1:
        return QString(1 + rng.bounded(3), u' ');
    case 2:
    case 3:
        return common.at(rng.bounded(static_cast<int>(common.size())));
    case 4:
        return QStringLiteral("  ") + common.at(rng.bounded(static_cast<int>(common.size()))) + QStringLiteral(" ");
    case 5:
        // Long texts are typed key by key, so the verse text gets one only now and then.
        if (width == kTextWidth && rng.bounded(3) != 0)
            return randomWord(rng, 1 + rng.bounded(30));
        return randomWord(rng, width - 3 + rng.bounded(8));
    default:
        return randomWord(rng, 1 + rng.bounded(12));
    }
}

QString randomNumberText(QRandomGenerator &rng)
{
    switch (rng.bounded(3)) {
    case 0:
        return QString::number(rng.bounded(-40000, 40000));
    case 1:
        return QString::number(rng.bounded(0, 200));
    default:
        return QLatin1String(kNumberCases[static_cast<std::size_t>(rng.bounded(static_cast<int>(kNumberCases.size())))].text);
    }
}

qint16 randomStoredNumber(QRandomGenerator &rng)
{
    switch (rng.bounded(6)) {
    case 0:
        return static_cast<qint16>(rng.bounded(-32768, 32768));
    case 1:
        return 0;
    default:
        return static_cast<qint16>(rng.bounded(1, 180));
    }
}

ModelRecord randomRecord(QRandomGenerator &rng)
{
    ModelRecord r;
    r.hiddenNo = rng.bounded(4) == 0 ? randomStoredNumber(rng) : qint16(0);
    r.book = stored(kBooks.at(rng.bounded(static_cast<int>(kBooks.size()))), kBookWidth);
    r.chapter = randomStoredNumber(rng);
    r.verse = randomStoredNumber(rng);
    r.text = stored(randomWord(rng, rng.bounded(5) == 0 ? 400 : rng.bounded(40)), kTextWidth);
    r.topic = stored(kTopics.at(rng.bounded(static_cast<int>(kTopics.size()))), kTopicWidth);
    return r;
}

const char *const kFieldNames[6] = {"hidden", "book", "chapter", "verse", "text", "topic"};

QString quoted(const QString &text)
{
    if (text.size() > 40)
        return QStringLiteral("\"%1...\" (%2 characters)").arg(text.left(20)).arg(text.size());
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// ---------------------------------------------------------------------------------------
// One sequence: the program and the model side by side.

class Sequence {
public:
    explicit Sequence(quint32 seed, bool verbose)
        : m_seed(seed)
        , m_rng(seed)
        , m_verbose(verbose)
    {
    }

    // Runs the sequence; the failure's description, or an empty text.
    QString run()
    {
        setUp();
        const int steps = 10 + m_rng.bounded(16);
        for (int step = 0; step < steps && m_model.window == Window::Editor; ++step) {
            if (!m_failure.isEmpty())
                break;
            this->step();
        }
        // The windows the program let go wait for the event loop, which a test never returns to.
        m_app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_failure.isEmpty() ? QString() : report();
    }

    int steps() const { return static_cast<int>(m_actions.size()) - 1; }
    const std::map<QString, int> &tally() const { return m_tally; }

private:
    // The widgets.
    Editor *editor() const { return m_app->window<Editor>(FormId::Editor); }
    QLineEdit *field(int index) const
    {
        return m_app->child<QLineEdit>(FormId::Editor, qPrintable(QStringLiteral("Fieldboxes%1").arg(index)));
    }
    QTableView *grid() const { return m_app->child<QTableView>(FormId::Editor, "Grid1"); }
    // One press in four comes from the mouse, which also moves the focus onto the button
    // first; the rest press the button the way the keyboard and assistive tools do. A
    // mouse press repaints the button and the window behind it at once, which over
    // thousands of presses would double the run.
    void click(FormId form, const char *name)
    {
        QPushButton *button = m_app->child<QPushButton>(form, name);
        if (!button) {
            fail(QStringLiteral("no button %1").arg(QLatin1String(name)));
            return;
        }
        if (m_rng.bounded(4) == 0) {
            m_actions.last() += QStringLiteral(" [mouse on %1]").arg(QLatin1String(name));
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            button->click();
        }
    }
    void clickRow(int row) const
    {
        const QModelIndex index = grid()->model()->index(row, 0);
        grid()->scrollTo(index);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(index).center());
    }
    // Short texts are typed key by key; long ones are pasted, as a user would bring a
    // whole verse in (and typing hundreds of keys would only slow the run).
    static bool pasted(const QString &text) { return text.size() > kPasteFrom; }
    void type(int index, const QString &text) const
    {
        QLineEdit *f = field(index);
        f->setFocus();
        f->selectAll();
        if (pasted(text)) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
            return;
        }
        if (text.isEmpty())
            QTest::keyClick(f, Qt::Key_Delete);
        // keyClick takes ASCII alone; a character beyond it comes as the key event of a
        // keyboard layout that has it: text without a key code of its own.
        for (QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(f, static_cast<char>(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, f, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    void fail(const QString &what)
    {
        if (m_failure.isEmpty())
            m_failure = what;
    }
    template <class T>
    void expect(const char *what, const T &actual, const T &expected)
    {
        if (actual == expected)
            return;
        QString got, want;
        QDebug(&got) << actual;
        QDebug(&want) << expected;
        fail(QStringLiteral("%1: got %2, the model says %3").arg(QLatin1String(what), got, want));
    }
    void expectText(const QString &what, const QString &actual, const QString &expected)
    {
        if (actual != expected)
            fail(QStringLiteral("%1: got %2, the model says %3").arg(what, quoted(actual), quoted(expected)));
    }

    void log(const QString &action)
    {
        m_actions.append(action);
        if (m_verbose)
            qInfo().noquote() << QStringLiteral("%1. %2").arg(m_actions.size() - 1).arg(action);
    }

    QString report() const
    {
        QString text = QStringLiteral("seed %1 (replay with MODEL_SEED=%1), step %2: %3\n")
                           .arg(m_seed)
                           .arg(m_actions.size() - 1)
                           .arg(m_failure);
        for (qsizetype i = 0; i < m_actions.size(); ++i)
            text += QStringLiteral("  %1. %2\n").arg(i).arg(m_actions.at(i));
        return text;
    }

    void setUp()
    {
        m_app = std::make_unique<AppFixture>();
        const int records = m_rng.bounded(9);
        for (int i = 0; i < records; ++i)
            m_model.file.append(randomRecord(m_rng));
        // Now and then the list ends in a piece shorter than a record, which the editor
        // reads as the start of the entry slot.
        if (m_rng.bounded(6) == 0)
            m_model.tail = encode(randomRecord(m_rng)).left(1 + m_rng.bounded(kRecordSize - 1));
        if (m_rng.bounded(2) == 0) {
            QList<ModelRecord> old;
            for (int i = 0, n = m_rng.bounded(11); i < n; ++i)
                old.append(randomRecord(m_rng));
            for (const ModelRecord &r : old)
                m_model.scratch.append(encode(r));
            m_model.scratch.append("tail");
            m_model.scratchExists = true;
            writeFileBytes(m_app->host.path(QStringLiteral("Tmp.Tmp")), m_model.scratch);
        }
        writeFileBytes(m_app->dataPath(), m_model.fileBytes());
        log(QStringLiteral("open the editor on %1 records%2%3")
                .arg(records)
                .arg(m_model.tail.isEmpty() ? QString() : QStringLiteral(" and a %1-byte tail").arg(m_model.tail.size()))
                .arg(m_model.scratchExists ? QStringLiteral(", an old Tmp.Tmp of %1 bytes").arg(m_model.scratch.size())
                                           : QString()));
        if (m_verbose) {
            for (const ModelRecord &r : m_model.file)
                qInfo().noquote() << QStringLiteral("   record: %1 %2:%3, topic %4, hidden %5, text of %6")
                                         .arg(quoted(shown(r.book)))
                                         .arg(r.chapter)
                                         .arg(r.verse)
                                         .arg(quoted(shown(r.topic)))
                                         .arg(r.hiddenNo)
                                         .arg(shown(r.text).size());
        }

        m_app->forms.show(FormId::Calendar);
        m_model.mainWindowLoads();
        checkMainWindow();
        openEditor();
    }

    void openEditor()
    {
        click(FormId::Calendar, "GotoEdit");
        m_model.editorLoads();
        if (!editor()) {
            fail(QStringLiteral("the editor did not open"));
            return;
        }
        // One opening in four lets the events run until the window is active, as on the
        // desktop, which also paints it; painting the whole window every time would take a
        // third of the run. The focus is checked on the window's own focus field, which
        // holds whether the window is active or not.
        if (m_rng.bounded(4) == 0) {
            // The activation arrives as an event; one pass over the events usually
            // delivers it, without the waiting rounds of qWaitForWindowActive.
            QCoreApplication::processEvents();
            if (!editor()->isActiveWindow() && !QTest::qWaitForWindowActive(editor()))
                fail(QStringLiteral("the editor did not become the active window"));
        }
        check();
    }

    void step()
    {
        m_app->host.messages.clear();
        m_model.messages.clear();
        const qint32 count = m_model.recordCount;
        const int roll = m_rng.bounded(100);
        if (roll < 15) {
            // Row 0 and the rows of the list, which are all the grid holds.
            const int row = m_rng.bounded(count + 1);
            log(QStringLiteral("click row %1").arg(row));
            ++m_tally[QStringLiteral("row clicks")];
            clickRow(row);
            m_model.rowClick(row);
        } else if (roll < 47) {
            const int index = 1 + m_rng.bounded(5);
            QString text;
            if (index == Editor::ChapterField || index == Editor::VerseField)
                text = randomNumberText(m_rng);
            else if (index == Editor::BookField)
                text = randomText(m_rng, kBookWidth, kBooks);
            else if (index == Editor::TopicField)
                text = randomText(m_rng, kTopicWidth, kTopics);
            else
                text = randomText(m_rng, kTextWidth, {"In the beginning", "Jesus wept.", ""});
            log(QStringLiteral("%1 %2 into the %3")
                    .arg(pasted(text) ? "paste" : "type", quoted(text), QLatin1String(kFieldNames[index])));
            ++m_tally[QStringLiteral("typings")];
            type(index, text);
            m_model.type(index, text);
        } else if (roll < 58) {
            log(QStringLiteral("Next"));
            ++m_tally[QStringLiteral("Next")];
            click(FormId::Editor, "Next");
            m_model.next();
        } else if (roll < 69) {
            log(QStringLiteral("Previous"));
            ++m_tally[QStringLiteral("Previous")];
            click(FormId::Editor, "Previous");
            m_model.previous();
        } else if (roll < 77) {
            log(QStringLiteral("Add"));
            ++m_tally[QStringLiteral("Add")];
            click(FormId::Editor, "AddRecord");
            m_model.add();
        } else if (roll < 85) {
            const bool ok = m_rng.bounded(2) == 0;
            const bool asks = count == 1;
            log(asks ? QStringLiteral("Delete the only record, answer %1").arg(ok ? "OK" : "Cancel")
                     : QStringLiteral("Delete"));
            ++m_tally[asks ? QStringLiteral("Delete of the only record") : QStringLiteral("Delete")];
            m_app->host.answers = {ok ? MessageAnswer::Ok : MessageAnswer::Cancel};
            click(FormId::Editor, "DeleteRecord");
            m_model.remove(ok);
            if (!asks)
                m_app->host.answers.clear();
        } else if (roll < 90) {
            log(QStringLiteral("Sort Book"));
            ++m_tally[QStringLiteral("Sort Book")];
            click(FormId::Editor, "Sort_Book");
            m_model.sort(QStringLiteral("book"));
        } else if (roll < 95) {
            log(QStringLiteral("Sort Topic"));
            ++m_tally[QStringLiteral("Sort Topic")];
            click(FormId::Editor, "Sort_topic");
            m_model.sort(QStringLiteral("topic"));
        } else if (roll < 98) {
            log(QStringLiteral("Return, then Edit"));
            ++m_tally[QStringLiteral("Return")];
            click(FormId::Editor, "ExitButton");
            if (m_model.returnToMain()) {
                checkMainWindow();
                if (m_failure.isEmpty())
                    openEditor();
                return;
            }
        } else {
            log(QStringLiteral("Help, OK, then Edit"));
            ++m_tally[QStringLiteral("Help")];
            click(FormId::Editor, "frmAbout");
            if (!m_app->forms.isLoaded(FormId::About))
                fail(QStringLiteral("Help did not show the help window"));
            else
                click(FormId::About, "cmdAbout");
            m_model.helpThenOk();
            checkMainWindow();
            if (m_failure.isEmpty())
                openEditor();
            return;
        }
        for (const Message &m : m_model.messages) {
            if (m.prompt.contains(QLatin1String("must be a whole number")))
                ++m_tally[QStringLiteral("refused numbers")];
            else if (m.prompt.contains(QLatin1String("cannot be stored")))
                ++m_tally[QStringLiteral("refused texts")];
            else if (m.prompt.startsWith(QLatin1String("Click the verse")))
                ++m_tally[QStringLiteral("Delete with no verse chosen")];
            else if (m.prompt.startsWith(QLatin1String("There are no records")))
                ++m_tally[QStringLiteral("limit messages")];
        }
        if (m_model.window == Window::Ended)
            checkEnded();
        else
            check();
    }

    void checkFiles()
    {
        const QByteArray data = readFileBytes(m_app->dataPath());
        expect("Pellan.Dat exists", QFile::exists(m_app->dataPath()), m_model.fileExists);
        if (m_model.fileExists && data != m_model.fileBytes())
            fail(QStringLiteral("Pellan.Dat differs: %1").arg(firstDifference(data, m_model.fileBytes())));
        const QString scratchPath = m_app->host.path(QStringLiteral("Tmp.Tmp"));
        expect("Tmp.Tmp exists", QFile::exists(scratchPath), m_model.scratchExists);
        if (readFileBytes(scratchPath) != m_model.scratch)
            fail(QStringLiteral("Tmp.Tmp differs from the model"));
    }

    void checkMessages()
    {
        QList<Message> shownMessages;
        for (const FakeHost::Message &m : m_app->host.messages)
            shownMessages.append({m.prompt, m.buttons, m.title});
        if (shownMessages != m_model.messages) {
            QStringList got, want;
            for (const Message &m : shownMessages)
                got.append(QStringLiteral("\"%1\" (%2, %3)").arg(m.prompt).arg(int(m.buttons)).arg(m.title));
            for (const Message &m : m_model.messages)
                want.append(QStringLiteral("\"%1\" (%2, %3)").arg(m.prompt).arg(int(m.buttons)).arg(m.title));
            fail(QStringLiteral("messages: got [%1], the model says [%2]").arg(got.join(u", "), want.join(u", ")));
        }
    }

    void checkMainWindow()
    {
        checkFiles();
        checkMessages();
        expect("the editor is loaded", m_app->forms.isLoaded(FormId::Editor), false);
        expect("the main window is loaded", m_app->forms.isLoaded(FormId::Calendar), true);
        expect("the record count", m_app->store.recordCount(), m_model.recordCount);
        expect("exit status", m_app->exitStatus, -1);
    }

    void checkEnded()
    {
        checkFiles();
        checkMessages();
        expect("exit status", m_app->exitStatus, m_model.exitStatus);
        expect("the editor is loaded", m_app->forms.isLoaded(FormId::Editor), false);
        expect("answers left", static_cast<int>(m_app->host.answers.size()), 0);
    }

    void check()
    {
        Editor *e = editor();
        if (!e) {
            fail(QStringLiteral("the editor is gone"));
            return;
        }
        checkFiles();
        checkMessages();
        expect("exit status", m_app->exitStatus, -1);
        expect("the record count", m_app->store.recordCount(), m_model.recordCount);
        expect("sort by book", m_app->store.sortOrder() == SortField::Book, m_model.sortKey == u"book");
        expect("currentRecordNo", e->currentRecordNo(), m_model.currentNo);
        for (int i = 0; i < 6; ++i)
            expectText(QStringLiteral("the %1 field").arg(QLatin1String(kFieldNames[i])), field(i)->text(),
                       m_model.fields.at(i));
        QWidget *focused = e->focusWidget();
        const bool onGrid = m_model.focus == Model::kGridFocus;
        if (focused != (onGrid ? static_cast<QWidget *>(grid()) : field(m_model.focus)))
            fail(QStringLiteral("the focus is on %1, the model has it %2")
                     .arg(focused ? focused->objectName() : QStringLiteral("nothing"),
                          onGrid ? QStringLiteral("on the grid")
                                 : QStringLiteral("in the %1 field").arg(QLatin1String(kFieldNames[m_model.focus]))));
        const QAbstractItemModel *cells = grid()->model();
        for (qint32 row = 0; row <= m_model.recordCount + 1; ++row) {
            for (int column = 0; column < 5; ++column)
                expectText(QStringLiteral("grid row %1, column %2").arg(row).arg(column),
                           cells->index(row, column).data().toString(),
                           m_model.grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
        }
    }

    static QString describeRecord(const QByteArray &bytes)
    {
        const ModelRecord r = decode(bytes);
        return QStringLiteral("%1 %2:%3, topic %4, hidden %5")
            .arg(quoted(shown(r.book)))
            .arg(r.chapter)
            .arg(r.verse)
            .arg(quoted(shown(r.topic)))
            .arg(r.hiddenNo);
    }
    static QString firstDifference(const QByteArray &got, const QByteArray &want)
    {
        qsizetype at = 0;
        while (at < got.size() && at < want.size() && got.at(at) == want.at(at))
            ++at;
        const qsizetype start = at / kRecordSize * kRecordSize;
        return QStringLiteral("%1 bytes, the model has %2; record %3 is %4, the model has %5")
            .arg(got.size())
            .arg(want.size())
            .arg(start / kRecordSize + 1)
            .arg(describeRecord(got.mid(start, kRecordSize)), describeRecord(want.mid(start, kRecordSize)));
    }

    quint32 m_seed;
    QRandomGenerator m_rng;
    bool m_verbose;
    std::unique_ptr<AppFixture> m_app;
    Model m_model;
    QStringList m_actions;
    QString m_failure;
    std::map<QString, int> m_tally;
};

QtMessageHandler gTestLog = nullptr;

// The offscreen platform says at every window shown that it cannot raise windows; over
// thousands of steps that note would drown the test log and use up its warning limit.
void dropRaiseNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("does not support raise()")))
        return;
    gTestLog(type, context, message);
}

class TestEditorModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        gTestLog = qInstallMessageHandler(dropRaiseNotes);
        // Each sequence rebuilds the list a dozen times, and each rebuild syncs the new
        // file and its folder to the disk. On a RAM disk those syncs cost nothing, which
        // keeps the run short on a busy machine; whether the syncs make a rebuild survive
        // a crash is the crash test's business, not this one's.
        const QFileInfo ramDisk(QStringLiteral("/dev/shm"));
        if (ramDisk.isDir() && ramDisk.isWritable())
            qputenv("TMPDIR", QByteArrayLiteral("/dev/shm"));
    }
    void cleanupTestCase() { qInstallMessageHandler(gTestLog); }

    // The model's own number rule against the table it types from.
    void theModelsNumberRuleMatchesItsTable()
    {
        for (const NumberCase &c : kNumberCases) {
            const std::optional<qint16> value = numberOf(QLatin1String(c.text));
            QVERIFY2(value.has_value() == c.value.has_value(), c.text);
            if (value)
                QCOMPARE(int(*value), *c.value);
        }
    }

    void randomSequencesMatchTheModel()
    {
        bool replay = false;
        const quint32 replaySeed = qEnvironmentVariable("MODEL_SEED").toUInt(&replay);
        bool counted = false;
        int sequences = qEnvironmentVariableIntValue("MODEL_SEQUENCES", &counted);
        if (!counted || sequences < 1)
            sequences = 500;
        bool baseChosen = false;
        const quint32 chosenBase = qEnvironmentVariable("MODEL_BASE_SEED").toUInt(&baseChosen);
        const quint32 base = replay ? replaySeed : baseChosen ? chosenBase : kBaseSeed;
        if (replay)
            sequences = 1;
        // Said before the first step, so a run that crashes has named its seeds too.
        qInfo().noquote() << QStringLiteral("%1 sequences from seed %2").arg(sequences).arg(base);

        QElapsedTimer timer;
        timer.start();
        int steps = 0;
        std::map<QString, int> tally;
        for (int i = 0; i < sequences; ++i) {
            Sequence sequence(base + static_cast<quint32>(i), replay);
            const QString failure = sequence.run();
            if (!failure.isEmpty())
                QFAIL(qPrintable(failure));
            steps += sequence.steps();
            for (const auto &[name, n] : sequence.tally())
                tally[name] += n;
        }
        QStringList kinds;
        for (const auto &[name, n] : tally)
            kinds.append(QStringLiteral("%1 %2").arg(name).arg(n));
        qInfo().noquote() << QStringLiteral("%1 sequences from seed %2, %3 steps checked (%4), in %5 ms")
                                 .arg(sequences)
                                 .arg(base)
                                 .arg(steps)
                                 .arg(kinds.join(QStringLiteral(", ")))
                                 .arg(timer.elapsed());
    }
};

QTEST_MAIN(TestEditorModel)
#include "test_editor_model.moc"
