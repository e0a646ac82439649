#pragma once

#include "ui/form.h"

#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
struct PickedVerse;

// The main window: today's date, one verse of the user's list picked at random, a clock,
// the credits and the artwork. It loads afresh at every start and every return from the
// editor, so each time brings a new verse and the start-up sound.
//
// Its controls keep the object names of the window's layout, and each handler is named
// after its control and event (Command1_Click is the click of Command1):
//   Label4       the banner with today's date      txtcalendar  the verse text
//   Info         the verse's reference             time         the clock
//   Topic        the verse's topic                 Picture1     the artwork
//   Credits      the credit lines                  frmAbout     the "Help" button
//   GotoEdit     the "Edit" button                 Command1     the "Next Verse" button
//   Command2     the "EXIT" button                 Timer1       the clock's timer
class Calendar final : public Form {
    Q_OBJECT
public:
    explicit Calendar(FormContext &context);

    void Form_Load() override;
    // Picks another verse from the records counted when the window loaded.
    void ShowRandomVerse();

    // The three credit lines; with an empty list they stand where the verse would.
    static QString creditLine(int line);

private:
    void createControls();
    void Command1_Click();
    void GotoEdit_Click();
    void frmAbout_Click();
    void Command2_Click();
    void Timer1_Timer();
    // Tells the user the data file cannot be used and ends the program with an error.
    void failStart(const QString &message);
    // 1 to `count`, or 1 when there are no records.
    qint32 randomRecordNo(qint32 count);
    // The reference, the text and the topic of the start-up's verse.
    void showStartVerse(const PickedVerse &entry);

    qint32 m_verseCount = 0;
    // The minute of the day the clock shows, -1 before the first tick.
    int m_shownMinute = -1;

    QLabel *m_banner = nullptr;
    QPlainTextEdit *m_verseText = nullptr;
    QLabel *m_info = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_topic = nullptr;
    QLabel *m_picture = nullptr;
    QLabel *m_credits = nullptr;
    QPushButton *m_help = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_nextVerse = nullptr;
    QPushButton *m_exit = nullptr;
    QTimer *m_timer = nullptr;
};
