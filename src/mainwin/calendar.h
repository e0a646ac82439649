#pragma once

#include "ui/form.h"

#include <QFont>
#include <QList>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class MinuteClock;
struct PickedVerse;

// The main window: today's date, one verse of the user's list picked at random, a clock,
// the credits and the artwork. It loads afresh at every start and every return from the
// editor, so each time brings a new verse and the start-up sound.
class Calendar final : public Form {
    Q_OBJECT
public:
    explicit Calendar(FormContext &context);

    void load() override;
    // Picks another verse from the records counted when the window loaded.
    void showRandomVerse();

    // The three credit lines; with an empty list they stand where the verse would.
    static QString creditLine(int line);
    // Every font the window draws with.
    static QList<QFont> fonts();

private:
    void createControls();
    void nextVerseClicked();
    void editClicked();
    void helpClicked();
    void exitClicked();
    // Tells the user the data file cannot be used and ends the program with an error.
    void failStart(const QString &message);
    // 1 to `count`, or 1 when there are no records.
    qint32 randomRecordNo(qint32 count);
    // The reference, the text and the topic of the start-up's verse.
    void showStartVerse(const PickedVerse &entry);

    qint32 m_verseCount = 0;

    // The controls, each with its object name of the window's layout.
    QLabel *m_banner = nullptr;             // Label4
    QPlainTextEdit *m_verseText = nullptr;  // txtcalendar
    QLabel *m_reference = nullptr;          // Info
    QLabel *m_clock = nullptr;              // time
    QLabel *m_topic = nullptr;              // Topic
    QLabel *m_artwork = nullptr;            // Picture1
    QLabel *m_credits = nullptr;            // Credits
    QPushButton *m_helpButton = nullptr;    // frmAbout
    QPushButton *m_editButton = nullptr;    // GotoEdit
    QPushButton *m_nextVerseButton = nullptr; // Command1
    QPushButton *m_exitButton = nullptr;    // Command2
    MinuteClock *m_minuteClock = nullptr;   // its timer is Timer1
};
