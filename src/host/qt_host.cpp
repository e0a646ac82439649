#include "qt_host.h"

#include "wall_clock_watch.h"
#include "wave_file.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

QtHost::QtHost(StartSound startSound)
    : m_startSound(std::move(startSound))
{
}
QtHost::~QtHost() = default;

MessageAnswer QtHost::messageBox(const QString &prompt, MessageButtons buttons, const QString &title)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title.isEmpty() ? programTitle() : title);
    box.setText(prompt);
    if (buttons == MessageButtons::OkCancel) {
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

QDateTime QtHost::now()
{
    return QDateTime::currentDateTime();
}

WallClockEvents &QtHost::wallClockEvents()
{
    if (!m_clockWatch)
        m_clockWatch = std::make_unique<SystemClockWatch>();
    return *m_clockWatch;
}

void QtHost::seedRandomFromClock()
{
    m_random.seedFromClock();
}

float QtHost::randomFraction()
{
    return m_random.next();
}

void QtHost::playSound(const QString &fileName)
{
    // A file the player could not read, or one too large to read, would play nothing at
    // all; it gets the default sound, as a missing file does.
    const QString path = playableWave(fileName);
    if (path.isEmpty()) {
        QApplication::beep();
        return;
    }
    // Without a player there is nothing to play with; the default sound stands in, as it
    // does for a missing file.
    std::unique_ptr<QObject> sound = m_startSound ? m_startSound(path) : nullptr;
    if (!sound) {
        QApplication::beep();
        return;
    }
    // The sound plays on the event loop and stays silent without a sound server, which is
    // what a desktop without sound should get.
    m_sound = std::move(sound);
}

void QtHost::setBusy(QWidget *window, bool busy)
{
    if (window) {
        if (busy)
            window->setCursor(Qt::WaitCursor);
        else
            window->unsetCursor();
        return;
    }
    if (busy) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_screenBusy;
    } else if (m_screenBusy > 0) {
        QGuiApplication::restoreOverrideCursor();
        --m_screenBusy;
    }
}

QString QtHost::soundFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" MORNINGQUILL_SOUND_FROM_PROGRAM));
}

void QtHost::processPendingEvents()
{
    QCoreApplication::processEvents();
}

QSize QtHost::screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1024, 768);
}
