#include "calendar.h"

#include "host/host.h"
#include "store/store.h"
#include "store/verse_pick.h"
#include "ui/clock_text.h"
#include "ui/controls.h"
#include "ui/layout.h"
#include "ui/minute_clock.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include <optional>

namespace {

const QColor kLightGrey = QColor(224, 224, 224);
const QColor kDarkGreyText = QColor(64, 64, 64);

// The main window's labels wrap their text at blanks to fit their width, from the top left.
QLabel *makeWrappingLabel(QWidget *parent, const char *name, int left, int top, int width, int height,
                          double pointSize, LabelBackground background = LabelBackground::WholeLabel)
{
    QLabel *label = makeLabel(parent, name, QString(), left, top, width, height, pointSize, background);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The sound "pellan.wav" in `folder`. The help text tells the user to name their own
// sound "Pellan.wav", and both may lie in one folder: the user's is the one they asked to
// hear. Names differ by case on Linux, so after the two exact names any spelling is taken.
std::optional<QString> soundIn(const QDir &folder)
{
    const QString usersName = QStringLiteral("Pellan.wav");
    const QString installedName = QStringLiteral("pellan.wav");
    for (const QString &name : {usersName, installedName}) {
        if (QFileInfo::exists(folder.filePath(name)))
            return folder.filePath(name);
    }
    // Name filters match without regard to case unless told otherwise.
    const QStringList found = folder.entryList({installedName}, QDir::Files, QDir::Name);
    if (found.isEmpty())
        return std::nullopt;
    return folder.filePath(found.first());
}

// The user's own sound lies beside the list; without one, the chime that came with the
// program plays. Where the list lies in the program's folder the two are one.
QString startUpSoundFile(const QString &listFolder, const QString &soundFolder)
{
    if (std::optional<QString> own = soundIn(QDir(listFolder)))
        return *own;
    return soundIn(QDir(soundFolder)).value_or(QDir(soundFolder).filePath(QStringLiteral("pellan.wav")));
}

} // namespace

Calendar::Calendar(FormContext &context)
    : Form(context, FormId::Calendar)
{
    createControls();
}

QString Calendar::creditLine(int line)
{
    switch (line) {
    case 1:
        return QStringLiteral("     Morningquill version 1.1");
    case 2:
        return QStringLiteral("        by the Morningquill");
    default:
        return QStringLiteral("        authors, free to share");
    }
}

QList<QFont> Calendar::fonts()
{
    return {programFont(), hostFont(QStringLiteral("MS Sans Serif"), 13.5),
            hostFont(QStringLiteral("MS Sans Serif"), 18), hostFont(QStringLiteral("MS Sans Serif"), 24),
            hostFont(QStringLiteral("Verdana"), 14.25)};
}

void Calendar::createControls()
{
    setObjectName(QStringLiteral("Calendar"));
    setWindowTitle(QStringLiteral(" Morningquill  v1.1  32bit"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    sizeTwips(this, 9105, 4845);
    setColours(this, kLightGrey, kDarkGreyText);

    m_banner = makeWrappingLabel(this, "Label4", 0, 0, 8895, 435, 18);
    m_banner->setWordWrap(false);
    m_banner->setAlignment(Qt::AlignCenter);
    m_banner->setText(QStringLiteral("Morningquill"));
    setColours(m_banner, QColor(255, 0, 0), QColor(255, 255, 255));
    m_banner->adjustSize();

    m_verseText = new QPlainTextEdit(this);
    m_verseText->setObjectName(QStringLiteral("txtcalendar"));
    m_verseText->setAccessibleName(QStringLiteral("Verse text"));
    m_verseText->setFrameShape(QFrame::NoFrame);
    m_verseText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_verseText->setTabChangesFocus(true);
    m_verseText->setFont(hostFont(QStringLiteral("Verdana"), 14.25));
    m_verseText->setPlainText(QStringLiteral("Text1"));
    setColours(m_verseText, kLightGrey, kDarkGreyText);
    placeTwips(m_verseText, 240, 600, 8655, 1695);

    // The reference's box reaches into the clock's; its background covers its text alone,
    // so a short reference leaves the clock whole and a long one hides the clock's left end.
    m_reference = makeWrappingLabel(this, "Info", 240, 2400, 3855, 375, 13.5, LabelBackground::TextOnly);
    m_reference->setAccessibleDescription(QStringLiteral("Reference"));
    showText(m_reference, QStringLiteral("Label1"));
    m_clock = makeWrappingLabel(this, "time", 3480, 2400, 2175, 375, 13.5);
    m_clock->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_clock->setAccessibleDescription(QStringLiteral("Clock"));
    // The reference lies in front of the clock where the two overlap.
    m_clock->stackUnder(m_reference);
    m_topic = makeWrappingLabel(this, "Topic", 6000, 2400, 2895, 495, 13.5);
    m_topic->setAccessibleDescription(QStringLiteral("Topic"));
    showText(m_topic, QStringLiteral("Topic"));

    m_artwork =
        makePicture(this, "Picture1", programPicture(QStringLiteral(":/artwork.png")), 360, 3120, 2535, 1455);
    m_artwork->setAccessibleName(QStringLiteral("Artwork"));

    m_credits = makeWrappingLabel(this, "Credits", 3480, 3120, 2415, 615, 8.25);

    m_helpButton = makeButton(this, "frmAbout", QStringLiteral("Help"), 6480, 3000, 975, 495);
    m_editButton = makeButton(this, "GotoEdit", QStringLiteral("Edit"), 7800, 3000, 975, 495);
    m_nextVerseButton = makeButton(this, "Command1", QStringLiteral("Next Verse"), 3960, 3960, 1335, 255);
    m_exitButton = makeButton(this, "Command2", QStringLiteral("EXIT"), 6600, 3720, 2055, 735);
    m_exitButton->setFont(hostFont(QStringLiteral("MS Sans Serif"), 24));
    // White reads better on the dark red face than the window's dark grey.
    setColours(m_exitButton, QColor(192, 0, 0), QColor(255, 255, 255));

    setTabOrder(m_exitButton, m_editButton);
    setTabOrder(m_editButton, m_artwork);
    setTabOrder(m_artwork, m_helpButton);
    setTabOrder(m_helpButton, m_nextVerseButton);
    setTabOrder(m_nextVerseButton, m_verseText);

    m_minuteClock = new MinuteClock(host(), m_clock, this, "Timer1");

    connect(m_nextVerseButton, &QPushButton::clicked, this, &Calendar::nextVerseClicked);
    connect(m_editButton, &QPushButton::clicked, this, &Calendar::editClicked);
    connect(m_helpButton, &QPushButton::clicked, this, &Calendar::helpClicked);
    connect(m_exitButton, &QPushButton::clicked, this, &Calendar::exitClicked);
}

qint32 Calendar::randomRecordNo(qint32 count)
{
    host().seedRandomFromClock();
    return pickFrom(count, host().randomFraction());
}

void Calendar::failStart(const QString &message)
{
    host().messageBox(message);
    forms().endProgram(1);
}

void Calendar::load()
{
    centreOnScreen();

    Store &list = store();
    // The main window coming back means the editor is done with the list.
    list.releaseEditLock();
    if (MaybeError error = list.open()) {
        failStart(error->message());
        return;
    }
    m_verseCount = list.recordCount();

    const qint32 pickNo = randomRecordNo(m_verseCount);

    forms().show(FormId::Calendar);
    m_exitButton->setFocus();

    // With an empty list no record is picked, and the credits stay where the verse,
    // the book and the chapter would go.
    PickedVerse entry;
    entry.text = creditLine(1);
    entry.book = creditLine(2);
    entry.chapter = creditLine(3);
    showText(m_credits, creditLine(1) + creditLine(2) + creditLine(3));

    // Only the picked record is read, however long the list; a record that cannot be
    // read leaves the credits in its place.
    if (MaybeError error = readPicked(list, m_verseCount, pickNo, entry))
        host().messageBox(error->message());

    host().setBusy(this, false);
    forms().unload(FormId::Editor);

    showStartVerse(entry);
    m_banner->setText(QStringLiteral("  Your Bible Verse for....") + dateText(host().now().date()));
    m_banner->adjustSize();
    m_minuteClock->start();

    // Let the window paint before the sound starts. A click handled here may already
    // have replaced this window or ended the program; then there is nothing left to do.
    host().processPendingEvents();
    if (!stillLoaded())
        return;
    host().playSound(startUpSoundFile(list.folder(), host().soundFolder()));
}

void Calendar::showStartVerse(const PickedVerse &entry)
{
    showText(m_reference, fixedtext::shownText(entry.book + entry.chapter + QStringLiteral(" : ") + entry.verse));
    m_verseText->setPlainText(fixedtext::shownText(entry.text));
    showText(m_topic, fixedtext::shownText(entry.topic));
}

void Calendar::showRandomVerse()
{
    const qint32 pick = randomRecordNo(m_verseCount);

    PickedVerse entry;
    if (MaybeError error = readPicked(store(), m_verseCount, pick, entry))
        host().messageBox(error->message());
    // "Next Verse" sets two more blanks between the book and the chapter than the start-up.
    if (entry.picked)
        entry.book += QStringLiteral("  ");
    showText(m_reference, fixedtext::shownText(entry.book + entry.chapter + QStringLiteral(" : ") + entry.verse));
    m_verseText->setPlainText(fixedtext::shownText(entry.text));
    showText(m_topic, fixedtext::shownText(entry.topic));
}

void Calendar::nextVerseClicked()
{
    showRandomVerse();
}

void Calendar::editClicked()
{
    // The main window only reads the list; the editor writes it, so it opens only where
    // the list may be written and no other copy of the program is editing it.
    Store &list = store();
    if (list.readOnly()) {
        host().messageBox(StoreError{QStringLiteral("edit"), list.listPath(),
                                     QStringLiteral("you may read this list but not change it, so the editor "
                                                    "stays closed")}
                              .message());
        return;
    }
    if (MaybeError error = list.takeEditLock()) {
        if (!EditLock::heldElsewhere(*error))
            host().messageBox(error->message());
        else if (EditLock::holderIn(list.folder()) == EditLock::Holder::Import)
            host().messageBox(QStringLiteral("An import is adding to the verse list. Press Edit again once it has "
                                             "finished."));
        else
            host().messageBox(EditLock::heldElsewhereMessage());
        return;
    }
    host().setBusy(this, true);
    forms().show(FormId::Editor);
}

void Calendar::helpClicked()
{
    forms().hide(FormId::Calendar);
    forms().show(FormId::About);
}

void Calendar::exitClicked()
{
    forms().endProgram(0);
}
