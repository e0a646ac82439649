#include "qt_host.h"

#include "print/printer.h"
#include "print/print_module.h"
#include "wall_clock_watch.h"
#include "wave_file.h"
#include "wave_player.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QLibrary>
#include <QWidget>

QtHost::QtHost(BibleLibrary *bibles, QString moduleFolder)
    : m_bibles(bibles)
    , m_moduleFolder(moduleFolder.isEmpty() ? QCoreApplication::applicationDirPath() : std::move(moduleFolder))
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
    if (!m_playWave) {
        QLibrary module(m_moduleFolder + u'/' + QLatin1String(kWaveModuleName));
        m_playWave = reinterpret_cast<PlayWaveFunction>(module.resolve(kPlayWaveSymbol));
        // Without the module there is nothing to play with; the default sound stands in,
        // as it does for a missing file.
        if (!m_playWave) {
            QApplication::beep();
            return;
        }
    }
    // The sound plays on the event loop and stays silent without a sound server, which is
    // what a desktop without sound should get.
    m_sound.reset(m_playWave(&path));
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

std::unique_ptr<Printer> QtHost::openPrinter(const QString &pdfPath)
{
    if (!m_openPageSurface) {
        QLibrary module(m_moduleFolder + u'/' + QLatin1String(kPrintModuleName));
        m_openPageSurface = reinterpret_cast<OpenPageSurfaceFunction>(module.resolve(kOpenPageSurfaceSymbol));
        if (!m_openPageSurface) {
            messageBox(QStringLiteral("The list cannot be printed: the print module cannot be loaded (%1).")
                           .arg(module.errorString()),
                       MessageButtons::Ok, QString());
            return nullptr;
        }
    }
    // Without a printer the list goes into the PDF file, and the user is told so.
    return std::make_unique<Printer>(std::unique_ptr<PageSurface>(m_openPageSurface(&pdfPath)));
}
