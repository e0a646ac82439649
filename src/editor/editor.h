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
class QTimer;
class VerseGridModel;

// The verse editor: every record of the list in a grid, and one record at a time in six
// edit fields. The window always opens, and comes back after a sort, an add or a delete,
// on the blank entry slot one past the last record; to change a record the user clicks
// its row first.
//
// Its controls keep the object names of the window's layout, and each handler is named
// after its control and event (Sort_Book_Click is the click of Sort_Book):
//   Label1       the column titles above the grid  Grid1        the grid of every record
//   Get          the "Show" button                 Label4       the hint beside it
//   label3       the "Topic:" title                Label2       the clock
//   AddRecord    the "Add" button                  DeleteRecord the "Delete" button
//   Sort_topic   the "Sort Topic" button           Sort_Book    the "Sort Book" button
//   Next         the "Next" button                 Previous     the "Previous" button
//   Print        the "Print" button                frmAbout     the "Help" button
//   ExitButton   the "Return" button               Timer1       the clock's timer
// The six edit fields form one array, as the record's fields do. Field i has the object
// name "Fieldboxes<i>" and carries its index in the "Index" property:
//   0 hidden number (hidden and disabled), 1 book, 2 chapter, 3 verse, 4 text, 5 topic.
class Editor final : public Form {
    Q_OBJECT
public:
    enum Field { HiddenField = 0, BookField, ChapterField, VerseField, TextField, TopicField };

    explicit Editor(FormContext &context);

    void Form_Load() override;

    // The record number the edit fields belong to; it may lie past the last record.
    qint32 CurrentNo() const { return m_currentNo; }
    VerseGridModel *gridModel() const { return m_model; }

    // Fills CurrentRecord from the six fields, in their order. A chapter, verse or hidden
    // number that is no whole number in range, and a book, text or topic holding a
    // character the list cannot store, are refused: the user is told, that field gets the
    // focus and false comes back, CurrentRecord left as it was. A line break in a text is
    // stored as a blank. A text the user left as it was shown keeps the bytes it was read
    // with, so a record is never changed in a field nobody touched.
    bool FieldsToRecord();
    // Reads record CurrentNo and shows it in the fields, each text from its start; past
    // the end that is the empty record. The fields as shown become SavedRecord.
    void ShowCurrentRecord();
    // Writes the fields as record CurrentNo when they differ from SavedRecord. False when
    // the action that asked must stop: a number was refused or the write failed.
    bool SaveIfChanged();
    // Rewrites grid rows 1 to RecordCount from the file and leaves CurrentNo on the entry
    // slot, RecordCount + 1.
    void FillGrid();
    // Reads the counted records into the grid's rows and nothing else.
    MaybeError loadGridRows();
    // After a sort, add or delete: the new list in the grid, or the error reported.
    void showRebuilt(const MaybeError &error);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();

    void Get_Click();
    void Next_Click();
    void Previous_Click();
    void ExitButton_Click();
    void frmAbout_Click();
    void Sort_Book_Click();
    void Sort_topic_Click();
    void AddRecord_Click();
    void DeleteRecord_Click();
    void Print_Click();
    void Grid1_Click(const QModelIndex &index);
    // Another program cut the list shorter under the grid: the user is told, and the list
    // is read again with the fields as they are.
    void Grid1_RecordsLost();
    void Fieldboxes_GotFocus(int index);
    void Fieldboxes4_ContextMenu(const QPoint &position);
    void Timer1_Timer();

    // For the actions that rebuild the file: the fields as an edit of record CurrentNo,
    // when they changed. False when a number was refused.
    bool takePendingEdit(std::optional<RecordEdit> &edit);
    void sortBy(const QString &sortKey);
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

    qint32 m_currentNo = 0;
    // The record as read when it was last shown, the texts its fields were shown with, and
    // whether it lies wholly in the file; past the end there are no stored bytes to keep.
    VerseRecord m_shownRecord;
    std::array<QString, 6> m_shownTexts;
    bool m_shownIsStored = false;

    std::array<QLineEdit *, 6> m_fields{};
    QLabel *m_titles = nullptr;
    QTableView *m_grid = nullptr;
    VerseGridModel *m_model = nullptr;
    QPushButton *m_get = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_topicLabel = nullptr;
    QLabel *m_clock = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_sortTopic = nullptr;
    QPushButton *m_return = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_sortBook = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_help = nullptr;
    QTimer *m_timer = nullptr;
};
