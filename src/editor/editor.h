#pragma once

#include "host/form.h"
#include "sort_file.h"

#include <QtGlobal>

#include <array>
#include <optional>

class QLabel;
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

    // Fills CurrentRecord from the six fields. A chapter, verse or hidden number that is
    // no whole number in range is refused: the user is told, that field gets the focus
    // and false comes back.
    bool FieldsToRecord();
    // Reads record CurrentNo and shows it in the fields; past the end that is the empty
    // record. The fields as shown become SavedRecord.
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
    void Fieldboxes_GotFocus(int index);
    void Timer1_Timer();

    // For the actions that rebuild the file: the fields as an edit of record CurrentNo,
    // when they changed. False when a number was refused.
    bool takePendingEdit(std::optional<RecordEdit> &edit);
    void sortBy(const QString &sortKey);
    // Makes row 0 current without running row selection, which answers the user alone.
    void resetGridRow();
    void report(const StoreError &error);

    qint32 m_currentNo = 0;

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
