#include "qt_host.h"

#include "printer.h"
#include "qt_page_surface.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QScreen>
#include <QSoundEffect>
#include <QUrl>
#include <QWidget>

QtHost::QtHost() = default;
QtHost::~QtHost() = default;

int QtHost::messageBox(const QString &prompt, int buttons, const QString &title)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title.isEmpty() ? programTitle() : title);
    box.setText(prompt);
    if (buttons == OkCancelInformation) {
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? Ok : Cancel;
}

QDateTime QtHost::now()
{
    return QDateTime::currentDateTime();
}

void QtHost::randomize()
{
    m_random.seed(static_cast<std::mt19937::result_type>(QDateTime::currentMSecsSinceEpoch()));
}

float QtHost::rnd()
{
    // 24 random bits fill a float's mantissa exactly, so the result is never 1.
    return static_cast<float>(m_random() >> 8) / static_cast<float>(1 << 24);
}

void QtHost::playSound(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (!file.isFile()) {
        QApplication::beep();
        return;
    }
    // QSoundEffect plays on the event loop and stays silent without a sound server,
    // which is what a desktop without sound should get.
    m_sound = std::make_unique<QSoundEffect>();
    m_sound->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    m_sound->play();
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

QString QtHost::programFolder()
{
    return QCoreApplication::applicationDirPath();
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

std::unique_ptr<Printer> QtHost::openPrinter()
{
    // Without a printer a plain QPrinter would quietly turn into a PDF writer somewhere
    // the user never looks; the list goes beside the program instead, and says so.
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull())
        return std::make_unique<Printer>(QtPageSurface::toPdf(QDir(programFolder()).filePath(QStringLiteral("Pellan.pdf"))));
    return std::make_unique<Printer>(QtPageSurface::toPrinter(printer));
}
