#pragma once

#include "store/sort_file.h"
#include "store/verse_record.h"
#include "ui/form.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

class QLabel;
class QPoint;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableView;
class MinuteClock;
class VerseGridModel;

// The verse editor: every record of the list in a grid, and one record at a time in six
// edit fields. The window always opens, and comes back after a sort, an add or a delete,
// on the blank entry slot one past the last record; to change a record the user clicks
// its row first.
//
// The six edit fields form one array, as the record's fields do. Field i has the object
// name "Fieldboxes<i>" and carries its index in the "Index" property:
//   0 hidden number (hidden and disabled), 1 book, 2 chapter, 3 verse, 4 text, 5 topic.
class Editor final : public Form {
    Q_OBJECT
public:
    enum Field { HiddenField = 0, BookField, ChapterField, VerseField, TextField, TopicField };

    explicit Editor(FormContext &context);

    void load() override;

    // The record number the edit fields belong to; it may lie past the last record.
    qint32 currentRecordNo() const { return m_currentRecordNo; }
    VerseGridModel *gridModel() const { return m_model; }

    // Fills the fields' record from the six fields, in their order. A chapter, verse or
    // hidden number that is no whole number in range, and a book, text or topic holding a
    // character the list cannot store, are refused: the user is told, that field gets the
    // focus and false comes back, the fields' record left as it was. A line break in a text is
    // stored as a blank. A text the user left as it was shown keeps the bytes it was read
    // with, so a record is never changed in a field nobody touched.
    bool fieldsToRecord();
    // Reads record currentRecordNo() and shows it in the fields, each text from its start;
    // past the end that is the empty record. The fields as shown become the saved record.
    void showCurrentRecord();
    // Writes the fields as record currentRecordNo() when they differ from the saved record.
    // False when the action that asked must stop: a number was refused or the write failed.
    bool saveIfChanged();
    // Rewrites grid rows 1 to recordCount() from the file and leaves currentRecordNo() on
    // the entry slot, recordCount() + 1.
    void fillGrid();
    // Reads the counted records into the grid's rows and nothing else.
    MaybeError loadGridRows();
    // After a sort, add or delete: the new list in the grid, or the error reported.
    void showRebuilt(const MaybeError &error);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();

    // Counts the records again, gives an empty list its first record from the fields, and
    // fills the grid; the window runs it as it loads.
    void countRecordsAndFillGrid();
    void nextClicked();
    void previousClicked();
    void returnClicked();
    void helpClicked();
    void sortBookClicked();
    void sortTopicClicked();
    void addClicked();
    void deleteClicked();
    void printClicked();
    void rowClicked(const QModelIndex &index);
    // Another program cut the list shorter under the grid: the user is told, and the list
    // is read again with the fields as they are.
    void gridRecordsLost();
    void fieldFocused(int index);
    void textFieldContextMenu(const QPoint &position);

    // For the sorts, which store the fields as they rebuild the file: the fields as an edit
    // of record currentRecordNo(), when they changed. False when a number was refused.
    bool takePendingEdit(std::optional<RecordEdit> &edit);
    void sortBy(SortField order);
    // Makes row 0 current without running row selection, which answers the user alone.
    void resetGridRow();
    // Tells the user what went wrong; for a list another program replaced or changed, the
    // list is then read again into the grid, and the fields stay as they are.
    void report(const StoreError &error);
    // Tells what the last rebuild could not keep of the old file's owner or permissions.
    void reportNotice();
    void reloadList();
    // Tells the user why the fields cannot be stored and puts the focus in `field`.
    void refuse(Field field, const QString &message);
    // Stores the text of `field` into `into`, unless it holds a character the list cannot
    // store; `stored` is the field as read when the record was last shown.
    template <std::size_t N>
    bool textToRecord(Field field, const char *name, FixedText<N> &into, const FixedText<N> &stored);
    // Fills the verse-text field with the verse Book, Chapter and Verse name, from the
    // installed Bible `bibleName`; leaves it alone when that Bible holds no such verse.
    void fillVerseText(const QString &bibleName);

    qint32 m_currentRecordNo = 0;
    // The record as read when it was last shown, the texts its fields were shown with, and
    // whether it lies wholly in the file; past the end there are no stored bytes to keep.
    VerseRecord m_shownRecord;
    std::array<QString, 6> m_shownTexts;
    bool m_shownIsStored = false;
    // The fields as a record, as fieldsToRecord() last took them, and the fields as they
    // were when the record was shown, which a save compares them with.
    VerseRecord m_fieldsRecord;
    VerseRecord m_savedRecord;

    // The controls, each with its object name of the window's layout.
    std::array<QLineEdit *, 6> m_fields{};     // Fieldboxes0 to Fieldboxes5
    QLabel *m_columnTitles = nullptr;          // Label1
    QTableView *m_grid = nullptr;              // Grid1
    VerseGridModel *m_model = nullptr;
    QLabel *m_hint = nullptr;                  // Label4
    QLabel *m_topicLabel = nullptr;            // label3
    QLabel *m_clock = nullptr;                 // Label2
    QPushButton *m_addButton = nullptr;        // AddRecord
    QPushButton *m_deleteButton = nullptr;     // DeleteRecord
    QPushButton *m_sortTopicButton = nullptr;  // Sort_topic
    QPushButton *m_returnButton = nullptr;     // ExitButton
    QPushButton *m_nextButton = nullptr;       // Next
    QPushButton *m_previousButton = nullptr;   // Previous
    QPushButton *m_sortBookButton = nullptr;   // Sort_Book
    QPushButton *m_printButton = nullptr;      // Print
    QPushButton *m_helpButton = nullptr;       // frmAbout
    MinuteClock *m_minuteClock = nullptr;      // its timer is Timer1
};
