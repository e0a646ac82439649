#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;

// Tells when the time of day jumps: the system clock is set, or the time zone the desktop
// runs in changes. A clock that wakes once a minute would otherwise show the old time
// until its next tick. The base class never fires on its own; a test emits changed().
class WallClockEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

// The system's own: a timer on the real-time clock that the kernel cancels when the clock
// is set (timerfd's TFD_TIMER_CANCEL_ON_SET), and a watch on the file that names the local
// time zone, which the desktop's settings replace when the user picks another zone. Both
// are file descriptors the event loop waits on, so nothing polls.
class SystemClockWatch final : public WallClockEvents {
    Q_OBJECT
public:
    explicit SystemClockWatch(QString zoneFile = QStringLiteral("/etc/localtime"), QObject *parent = nullptr);
    ~SystemClockWatch() override;

private:
    void armClockSetTimer();
    void clockSet();
    void zoneFileChanged();

    int m_timerFd = -1;
    QSocketNotifier *m_clockSetNotifier = nullptr;
    QFileSystemWatcher *m_zoneWatcher = nullptr;
    QString m_zoneFile;
};
