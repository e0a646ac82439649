#include "editor.h"

#include "verse_grid_model.h"

#include "bible/bible_choice.h"
#include "bible/bible_library.h"
#include "host/host.h"
#include "print/print_list.h"
#include "store/cp1252.h"
#include "store/numeric_field.h"
#include "store/store.h"
#include "ui/controls.h"
#include "ui/layout.h"
#include "ui/minute_clock.h"

#include <QActionGroup>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTableView>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace {

const QColor kLightGrey = QColor(224, 224, 224);
const QColor kBlue = QColor(0, 0, 255);

constexpr std::array<int, VerseGridModel::ColumnCount> kColumnTwips = {800, 375, 375, 5900, 900};

// Shows the busy pointer over the editor for as long as an action runs, whichever way
// the action ends.
class BusyPointer {
public:
    BusyPointer(Host &host, QWidget *window)
        : m_host(host)
        , m_window(window)
    {
        m_host.setBusy(m_window, true);
    }
    ~BusyPointer() { m_host.setBusy(m_window, false); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;

private:
    Host &m_host;
    QWidget *m_window;
};

// The number columns are 25 pixels wide, and the style's margin of 3 pixels on each side
// of a cell's text leaves too little for a three-digit chapter of the Psalms, which then
// shows as a lone ellipsis. One pixel each side lets "150" fit.
class NarrowCellMargins final : public QProxyStyle {
public:
    NarrowCellMargins()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // An item view's text margin is this metric plus one.
        if (metric == PM_FocusFrameHMargin)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// A list up to this size (2,226 records) is read, sorted and written in a few
// milliseconds.
constexpr qint64 kQuickListBytes = 1024 * 1024;

// Rewriting a long list takes seconds, so it runs as the host's long work, with its
// progress shown and the windows painted meanwhile; the rewrite asks the progress whether
// the user has cancelled. A short list is rewritten at once. Callers check first that no
// other long work runs.
MaybeError rewriteList(Host &host, const Store &store, const QString &label,
                       const std::function<MaybeError(const CancelQuestion &)> &rewrite)
{
    const qint64 bytes = static_cast<qint64>(store.recordCount()) * VerseRecord::Size;
    MaybeError error;
    host.runLongWork(label, bytes <= kQuickListBytes ? Host::WorkLength::Milliseconds : Host::WorkLength::Seconds,
                     [&](WorkProgress &progress) { error = rewrite([&progress] { return progress.cancelled(); }); });
    return error;
}

// Selects a field's whole text from its end back to its start, so the cursor stands at the
// start and a text wider than its field shows its beginning.
void selectWholeText(QLineEdit *field)
{
    const int length = static_cast<int>(field->text().size());
    field->setSelection(length, -length);
}

// Joined into a message, a count of 0 or more gets one leading blank.
QString countText(qint32 count)
{
    return count >= 0 ? QStringLiteral(" %1").arg(count) : QString::number(count);
}

} // namespace

Editor::Editor(FormContext &context)
    : Form(context, FormId::Editor)
{
    createControls();
}

void Editor::createControls()
{
    setObjectName(QStringLiteral("Editor"));
    setWindowTitle(QStringLiteral("Favorite Morningquill Changes"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    sizeTwips(this, 9105, 4845);
    setColours(this, kLightGrey, kBlue);

    m_columnTitles = makeLabel(this, "Label1",
                         QStringLiteral(" Book      Chp  Vrs                                      Text"
                                        "                                                         Topic"),
                         240, 120, 8655, 255, 8.25);
    m_columnTitles->setAccessibleName(QStringLiteral("Book, Chp, Vrs, Text, Topic"));
    // The titles are placed over the grid's columns by runs of blanks, measured in the
    // font they were made for, whose blank is 60 twips wide; a narrower blank here would
    // leave "Text" and "Topic" far left of their columns. Word spacing would widen a run
    // of blanks only once, so every character gets the difference; the few letters barely
    // move.
    QFont titleFont = m_columnTitles->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing,
                               twipsToPixels(60) - QFontMetrics(titleFont).horizontalAdvance(u' '));
    m_columnTitles->setFont(titleFont);
    setColours(m_columnTitles, QColor(0, 0, 192), QColor(255, 255, 255));

    m_model = new VerseGridModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setAccessibleName(QStringLiteral("Verses"));
    m_grid->setModel(m_model);
    markCurrentRow(m_grid);
    // A widget does not own its style. The window does, and as the style is made after the
    // grid, the grid goes first when the window is discarded.
    auto *cellStyle = new NarrowCellMargins;
    cellStyle->setParent(this);
    m_grid->setStyle(cellStyle);
    m_grid->setFont(hostFont(QStringLiteral("MS Sans Serif"), 9.75));
    setColours(m_grid, kLightGrey, QColor(0, 0, 0));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    // Fixed row heights let the view lay out tens of thousands of rows without measuring
    // each one.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The header raises a row's height to its own smallest, which it takes from the
    // desktop's font at first; a larger desktop font would pad every row, so the smallest
    // is set to the row's height too.
    const int rowHeight = QFontMetrics(m_grid->font()).height() + 4;
    m_grid->verticalHeader()->setMinimumSectionSize(rowHeight);
    m_grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setWordWrap(false);
    m_grid->setTabKeyNavigation(false);
    m_grid->setFocusPolicy(Qt::StrongFocus);
    m_grid->installEventFilter(this);
    for (int column = 0; column < VerseGridModel::ColumnCount; ++column)
        m_grid->setColumnWidth(column, twipsToPixels(kColumnTwips[static_cast<std::size_t>(column)]));
    placeTwips(m_grid, 240, 360, 8655, 2055);

    static constexpr std::array<const char *, 6> kFieldNames = {"Hidden number", "Book",       "Chapter",
                                                                "Verse",         "Verse text", "Topic"};
    static constexpr std::array<std::array<int, 4>, 6> kFieldPlaces = {{{0, 2880, 240, 360},
                                                                        {240, 2520, 2055, 360},
                                                                        {2520, 2520, 375, 360},
                                                                        {3120, 2520, 375, 360},
                                                                        {120, 3000, 8895, 360},
                                                                        {6720, 2520, 2175, 360}}};
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        auto *field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("Fieldboxes%1").arg(i));
        field->setProperty("Index", static_cast<int>(i));
        field->setAccessibleName(QLatin1String(kFieldNames[i]));
        field->setFont(hostFont(QStringLiteral("MS Sans Serif"), 9.75));
        setColours(field, kLightGrey, QColor(0, 0, 0));
        const auto &place = kFieldPlaces[i];
        placeTwips(field, place[0], place[1], place[2], place[3]);
        field->installEventFilter(this);
        m_fields[i] = field;
    }
    m_fields[BookField]->setAlignment(Qt::AlignRight);
    m_fields[TextField]->setContextMenuPolicy(Qt::CustomContextMenu);
    m_fields[ChapterField]->setText(QStringLiteral(" "));
    setColours(m_fields[HiddenField], QColor(255, 255, 255), QColor(0, 0, 0));
    m_fields[HiddenField]->setEnabled(false);
    m_fields[HiddenField]->setVisible(false);

    m_hint = makeLabel(this, "Label4", QStringLiteral("To Edit existing, click item above."), 3840, 2520, 1815,
                       375, 8.25);
    m_hint->setWordWrap(true);
    m_topicLabel = makeLabel(this, "label3", QStringLiteral("Topic:"), 5760, 2520, 855, 255, 8.25);
    m_topicLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);

    m_addButton = makeButton(this, "AddRecord", QStringLiteral("Add"), 360, 3480, 855, 375);
    m_deleteButton = makeButton(this, "DeleteRecord", QStringLiteral("Delete"), 1560, 3480, 855, 375);
    m_sortTopicButton = makeButton(this, "Sort_topic", QStringLiteral("Sort Topic"), 2760, 3480, 1215, 375);

    m_clock = makeLabel(this, "Label2", QString(), 4200, 3480, 2055, 375, 13.5);
    m_clock->setAccessibleDescription(QStringLiteral("Clock"));
    m_clock->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setColours(m_clock, kLightGrey, QColor(255, 0, 0));

    m_returnButton = makeButton(this, "ExitButton", QStringLiteral("Return"), 6720, 3480, 1455, 1095);
    m_returnButton->setFont(hostFont(QStringLiteral("MS Sans Serif"), 18));
    setColours(m_returnButton, QColor(255, 0, 0), QColor(0, 0, 0));

    m_nextButton = makeButton(this, "Next", QStringLiteral("Next"), 360, 4200, 855, 375);
    m_previousButton = makeButton(this, "Previous", QStringLiteral("Previous"), 1560, 4200, 855, 375);
    m_previousButton->setFont(hostFont(QStringLiteral("MS Serif"), 8.25));
    m_sortBookButton = makeButton(this, "Sort_Book", QStringLiteral("Sort Book"), 2760, 4200, 1215, 375);
    m_printButton = makeButton(this, "Print", QStringLiteral("Print"), 4320, 4200, 855, 375);
    m_helpButton = makeButton(this, "frmAbout", QStringLiteral("Help"), 5520, 4200, 855, 375);

    m_minuteClock = new MinuteClock(host(), m_clock, this, "Timer1");

    // The first line of fields left to right, then the full-width text line, then the
    // buttons in the window's own order.
    const std::array<QWidget *, 15> tabOrder = {
        m_fields[BookField], m_fields[ChapterField], m_fields[VerseField], m_fields[TopicField],
        m_fields[TextField], m_returnButton, m_addButton, m_deleteButton, m_nextButton, m_previousButton,
        m_printButton, m_sortTopicButton, m_helpButton, m_grid, m_sortBookButton};
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(m_nextButton, &QPushButton::clicked, this, &Editor::nextClicked);
    connect(m_previousButton, &QPushButton::clicked, this, &Editor::previousClicked);
    connect(m_returnButton, &QPushButton::clicked, this, &Editor::returnClicked);
    connect(m_helpButton, &QPushButton::clicked, this, &Editor::helpClicked);
    connect(m_sortBookButton, &QPushButton::clicked, this, &Editor::sortBookClicked);
    connect(m_sortTopicButton, &QPushButton::clicked, this, &Editor::sortTopicClicked);
    connect(m_addButton, &QPushButton::clicked, this, &Editor::addClicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &Editor::deleteClicked);
    connect(m_printButton, &QPushButton::clicked, this, &Editor::printClicked);
    // Only the user's click runs row selection; the editor's own changes of the current
    // row go through the selection model and leave the fields alone.
    connect(m_grid, &QTableView::clicked, this, &Editor::rowClicked);
    // The model finds a lost row while the grid paints; the message waits for the paint.
    connect(m_model, &VerseGridModel::recordsLost, this, &Editor::gridRecordsLost, Qt::QueuedConnection);
    connect(m_fields[TextField], &QLineEdit::customContextMenuRequested, this, &Editor::textFieldContextMenu);
    // A verse filled in whole may be longer than a record holds; the field says so.
    connect(m_fields[TextField], &QLineEdit::textChanged, this, [this](const QString &text) {
        m_fields[TextField]->setToolTip(
            static_cast<std::size_t>(text.size()) > decltype(VerseRecord::text)::Width
                ? QStringLiteral("The list keeps the first 400 characters of this text.")
                : QString());
    });
}

void Editor::load()
{
    centreOnScreen();
    m_currentRecordNo = 1;
    countRecordsAndFillGrid();
    forms().unload(FormId::Calendar);
    host().setBusy(this, false);
    forms().show(FormId::Editor);
    m_minuteClock->start();
    showCurrentRecord();
}

bool Editor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        const QVariant index = watched->property("Index");
        if (index.isValid() && watched->parent() == this)
            fieldFocused(index.toInt());
    } else if (watched == m_grid && event->type() == QEvent::KeyPress) {
        // Enter or Space on a row picks it, as a click does, for those who use the keys.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            rowClicked(m_grid->currentIndex());
            return true;
        }
        // The grid is a list of rows, so Home and End go to its first and last row, where
        // a table would take them to the first and last column.
        if (key == Qt::Key_Home || key == Qt::Key_End) {
            const int row = key == Qt::Key_Home ? 0 : m_model->rowCount() - 1;
            const QModelIndex index = m_model->index(row, std::max(m_grid->currentIndex().column(), 0));
            m_grid->setCurrentIndex(index);
            m_grid->scrollTo(index);
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

void Editor::report(const StoreError &error)
{
    if (!RecordFile::stale(error)) {
        host().messageBox(error.message());
        return;
    }
    // The list under the name is not the one the grid shows: another program replaced,
    // restored or cut it shorter. Nothing was written; the user sees the list as it now is
    // and keeps what was typed, which now stands in the entry slot, so no record of the
    // new list is overwritten by the next save.
    host().messageBox(error.message()
                      + QStringLiteral(" The list has been read again; what you typed is still in the fields."));
    reloadList();
}

void Editor::reportNotice()
{
    if (MaybeError notice = store().takeNotice())
        host().messageBox(notice->message());
}

void Editor::reloadList()
{
    if (MaybeError error = store().open()) {
        host().messageBox(error->message());
        return;
    }
    fillGrid();
}

void Editor::refuse(Field field, const QString &message)
{
    host().messageBox(message);
    QLineEdit *box = m_fields[field];
    if (box->isVisible())
        box->setFocus();
}

template <std::size_t N>
bool Editor::textToRecord(Field field, const char *name, FixedText<N> &into, const FixedText<N> &stored)
{
    const QString typed = m_fields[field]->text();
    // A text left as it was shown keeps the bytes it was read with: the fields show texts
    // trimmed and only up to a NUL byte, and storing them again would cut the record.
    if (m_shownIsStored && typed == m_shownTexts[field]) {
        into = stored;
        return true;
    }
    if (const std::optional<cp1252::Unencodable> bad = cp1252::firstUnencodable(typed)) {
        refuse(field, QStringLiteral("%1 cannot be stored: the list keeps Western European letters and signs "
                                     "only, and \u201C%2\u201D (U+%3) is not one of them.")
                          .arg(QLatin1String(name), typed.mid(bad->position, bad->length()),
                               QStringLiteral("%1").arg(static_cast<uint>(bad->codePoint), 4, 16, QLatin1Char('0'))
                                   .toUpper()));
        // The character is marked, so it can be found in a long text.
        m_fields[field]->setSelection(static_cast<int>(bad->position), static_cast<int>(bad->length()));
        return false;
    }
    into.assign(fixedtext::oneLine(typed));
    return true;
}

bool Editor::fieldsToRecord()
{
    const auto number = [this](Field field, const char *name, qint16 &into) {
        const std::optional<qint16> value = fieldNumber(m_fields[field]->text());
        if (!value) {
            refuse(field, QStringLiteral("%1 must be a whole number from -32768 to 32767.").arg(QLatin1String(name)));
            return false;
        }
        into = *value;
        return true;
    };
    // Filled aside, so a refused action leaves the fields' record as it was.
    VerseRecord record;
    const VerseRecord &shown = m_shownRecord;
    if (!(number(HiddenField, "The hidden number", record.hiddenNo)
          && textToRecord(BookField, "Book", record.book, shown.book)
          && number(ChapterField, "Chapter", record.chapter) && number(VerseField, "Verse", record.verse)
          && textToRecord(TextField, "Text", record.text, shown.text)
          && textToRecord(TopicField, "Topic", record.topic, shown.topic)))
        return false;
    m_fieldsRecord = record;
    return true;
}

void Editor::showCurrentRecord()
{
    m_shownIsStored = false;
    const Expected<VerseRecord> read = store().read(m_currentRecordNo);
    if (!read) {
        report(read.error());
        m_shownRecord = VerseRecord();
    } else {
        m_shownRecord = *read;
        const Expected<qint32> stored = store().storedCount();
        m_shownIsStored = m_currentRecordNo >= 1 && stored && m_currentRecordNo <= *stored;
    }
    const VerseRecord &record = m_shownRecord;
    m_fields[HiddenField]->setText(QString::number(record.hiddenNo));
    m_fields[BookField]->setText(fixedtext::shownText(record.book.trimmed()));
    m_fields[ChapterField]->setText(QString::number(record.chapter));
    m_fields[VerseField]->setText(QString::number(record.verse));
    m_fields[TextField]->setText(fixedtext::shownText(record.text.trimmed()));
    m_fields[TopicField]->setText(fixedtext::shownText(record.topic.trimmed()));
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_shownTexts[i] = m_fields[i]->text();
    // The long texts show their start, not the end where setting the text leaves the cursor.
    m_fields[TextField]->setCursorPosition(0);
    m_fields[TopicField]->setCursorPosition(0);
    // The numbers were just written from numbers and the texts are as shown, so this
    // cannot refuse.
    fieldsToRecord();
    m_savedRecord = m_fieldsRecord;
    m_fields[BookField]->setFocus();
}

bool Editor::saveIfChanged()
{
    if (!fieldsToRecord())
        return false;
    if (m_fieldsRecord == m_savedRecord)
        return true;
    if (MaybeError error = store().write(m_currentRecordNo, m_fieldsRecord)) {
        report(*error);
        return false;
    }
    return true;
}

bool Editor::takePendingEdit(std::optional<RecordEdit> &edit)
{
    if (!fieldsToRecord())
        return false;
    if (!(m_fieldsRecord == m_savedRecord))
        edit = RecordEdit{m_currentRecordNo, m_fieldsRecord};
    return true;
}

MaybeError Editor::loadGridRows()
{
    // The grid reads the records where the file holds them: opening a long list copies
    // none of it, and the grid reads and decodes only the rows it shows.
    ShownRecords records;
    if (MaybeError error = store().showCounted(records))
        return error;
    m_model->setRecords(std::move(records));
    return std::nullopt;
}

void Editor::fillGrid()
{
    if (MaybeError error = loadGridRows())
        report(*error);
    for (int column = 0; column < VerseGridModel::ColumnCount; ++column)
        m_grid->setColumnWidth(column, twipsToPixels(kColumnTwips[static_cast<std::size_t>(column)]));
    m_currentRecordNo = store().recordCount() + 1;
    resetGridRow();
}

void Editor::showRebuilt(const MaybeError &error)
{
    if (error) {
        // The list is as it was: the grid shows it again, or stays blank if even that read
        // fails, and the rebuild's error is the one reported. A rebuild the user cancelled
        // has nothing to report, and the fields keep what was typed.
        [[maybe_unused]] const MaybeError shown = loadGridRows();
        if (!error->wasCancelled())
            report(*error);
        return;
    }
    fillGrid();
    showCurrentRecord();
    reportNotice();
}

void Editor::resetGridRow()
{
    m_grid->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::Clear);
    m_grid->scrollToTop();
}

void Editor::countRecordsAndFillGrid()
{
    if (MaybeError error = store().countAgain()) {
        report(*error);
        return;
    }
    if (store().recordCount() <= 0) {
        // A new list gets its first record from the fields as the window defines them,
        // so it can be shown and clicked like every later one.
        if (fieldsToRecord()) {
            m_savedRecord = m_fieldsRecord;
            addClicked();
        }
    }
    fillGrid();
}

void Editor::nextClicked()
{
    if (!saveIfChanged())
        return;
    const qint32 count = store().recordCount();
    if (m_currentRecordNo == count)
        host().messageBox(QStringLiteral("There are no records greater than ") + countText(count)
                          + QStringLiteral("."));
    else
        ++m_currentRecordNo;
    showCurrentRecord();
}

void Editor::previousClicked()
{
    if (!saveIfChanged())
        return;
    if (m_currentRecordNo == 1)
        host().messageBox(QStringLiteral("There are no records less than 1."));
    else
        --m_currentRecordNo;
    showCurrentRecord();
}

void Editor::returnClicked()
{
    if (!saveIfChanged())
        return;
    store().close();
    host().setBusy(this, true);
    forms().show(FormId::Calendar);
}

void Editor::helpClicked()
{
    forms().show(FormId::About);
}

void Editor::rowClicked(const QModelIndex &index)
{
    const qint32 row = index.isValid() ? index.row() : 0;
    m_currentRecordNo = row <= 0 ? 1 : row;
    showCurrentRecord();
}

void Editor::gridRecordsLost()
{
    // The list may have been read again, or the window closed, since the row was lost.
    if (!m_model->recordsAreLost() || !isVisible())
        return;
    report(RecordFile::changedElsewhere(QStringLiteral("show the list in"), store().listPath()));
}

void Editor::fieldFocused(int index)
{
    QLineEdit *field = m_fields.at(static_cast<std::size_t>(index));
    if (index == TextField && fixedtext::trimBlanks(field->text()).isEmpty()) {
        if (BibleLibrary *library = bibles())
            fillVerseText(chosenBible(library->bibles()));
    }
    selectWholeText(field);
}

void Editor::textFieldContextMenu(const QPoint &position)
{
    QLineEdit *field = m_fields[TextField];
    std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
    BibleLibrary *library = bibles();
    const QList<BibleInfo> installed = library ? library->bibles() : QList<BibleInfo>();
    if (!installed.isEmpty()) {
        menu->addSeparator();
        QMenu *fillFrom = menu->addMenu(QStringLiteral("Fill in from"));
        fillFrom->setObjectName(QStringLiteral("FillInFrom"));
        auto *choices = new QActionGroup(fillFrom);
        const QString chosen = chosenBible(installed);
        for (const BibleInfo &bible : installed) {
            QAction *action = fillFrom->addAction(bible.description.isEmpty() ? bible.name : bible.description);
            action->setCheckable(true);
            action->setChecked(bible.name == chosen);
            choices->addAction(action);
            connect(action, &QAction::triggered, this, [this, name = bible.name] {
                chooseBible(name);
                fillVerseText(name);
            });
        }
    }
    menu->exec(field->mapToGlobal(position));
}

void Editor::fillVerseText(const QString &bibleName)
{
    BibleLibrary *library = bibles();
    const std::optional<qint16> chapter = fieldNumber(m_fields[ChapterField]->text());
    const std::optional<qint16> verse = fieldNumber(m_fields[VerseField]->text());
    if (!library || bibleName.isEmpty() || !chapter || !verse)
        return;
    if (const std::optional<QString> text = library->verseText(bibleName, m_fields[BookField]->text(), *chapter, *verse)) {
        m_fields[TextField]->setText(*text);
        selectWholeText(m_fields[TextField]);
    }
}

void Editor::sortBy(SortField order)
{
    if (host().workRunning())
        return;
    BusyPointer busy(host(), this);
    const SortField previousOrder = store().sortOrder();
    store().setSortOrder(order);
    std::optional<RecordEdit> edit;
    if (!takePendingEdit(edit))
        return;
    // The grid lets go of the list while the rebuild replaces it.
    m_model->releaseRecords();
    const MaybeError error
        = rewriteList(host(), store(), QStringLiteral("Sorting the list..."),
                      [&](const CancelQuestion &cancelled) { return sortList(store(), edit, cancelled); });
    // A sort the user stopped put nothing in order, so the next add keeps the order before.
    if (error && error->wasCancelled())
        store().setSortOrder(previousOrder);
    showRebuilt(error);
}

void Editor::sortBookClicked()
{
    sortBy(SortField::Book);
}

void Editor::sortTopicClicked()
{
    sortBy(SortField::Topic);
}

void Editor::addClicked()
{
    if (host().workRunning())
        return;
    BusyPointer busy(host(), this);
    // The fields become a new entry, and the entry they were loaded from stays as it was
    // stored. Loading a verse and changing it is the usual way to add its neighbour; were
    // the changes stored into the loaded entry as well, as every other action stores them,
    // the list would hold the new entry twice and the one it started from not at all.
    if (!fieldsToRecord())
        return;
    // The grid lets go of the list while the rebuild replaces it.
    m_model->releaseRecords();
    showRebuilt(rewriteList(host(), store(), QStringLiteral("Adding the verse..."),
                            [&](const CancelQuestion &cancelled) {
                                return addRecord(store(), m_fieldsRecord, std::nullopt, cancelled);
                            }));
}

void Editor::deleteClicked()
{
    if (host().workRunning())
        return;
    BusyPointer busy(host(), this);
    Store &list = store();
    // The last record goes with the whole file, whichever position the fields show.
    if (list.recordCount() == 1) {
        const QString prompt = QStringLiteral("This is the last record in the file.  Deleting it will DESTROY")
            + QStringLiteral(" the whole file.") + QStringLiteral(" Record Editor will also be closed.")
            + QStringLiteral(" Choose OK to DESTROY file!");
        if (host().messageBox(prompt, MessageButtons::OkCancel, QStringLiteral("About to DELETE file!"))
            == MessageAnswer::Ok) {
            // Only the list the user was shown may be destroyed, not one another program
            // put under its name or added to meanwhile; the store checks that first.
            if (MaybeError error = list.deleteList()) {
                report(*error);
                return;
            }
        }
        forms().endProgram(0);
        return;
    }
    // Only a record the user chose is deleted; on the entry slot, or past it, there is
    // none, and the list and the fields stay as they are. The focus goes to the list,
    // where the verse is chosen.
    if (m_currentRecordNo < 1 || m_currentRecordNo > list.recordCount()) {
        host().messageBox(QStringLiteral("Click the verse you want to delete in the list above first."));
        m_grid->setFocus(Qt::OtherFocusReason);
        return;
    }

    // The grid lets go of the list while the rebuild replaces it.
    m_model->releaseRecords();
    showRebuilt(rewriteList(host(), store(), QStringLiteral("Deleting the verse..."),
                            [&](const CancelQuestion &cancelled) {
                                return deleteRecord(list, m_currentRecordNo, cancelled);
                            }));
}

void Editor::printClicked()
{
    // Printing reads the list as stored; what is typed in the fields stays there, unsaved.
    printVerseList(host(), printers(), store());
}
