#include "wall_clock_watch.h"

#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <sys/timerfd.h>
#include <unistd.h>

SystemClockWatch::SystemClockWatch(QString zoneFile, QObject *parent)
    : WallClockEvents(parent)
    , m_zoneFile(std::move(zoneFile))
{
    m_timerFd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timerFd >= 0) {
        armClockSetTimer();
        m_clockSetNotifier = new QSocketNotifier(m_timerFd, QSocketNotifier::Read, this);
        connect(m_clockSetNotifier, &QSocketNotifier::activated, this, &SystemClockWatch::clockSet);
    }

    m_zoneWatcher = new QFileSystemWatcher(this);
    m_zoneWatcher->addPath(m_zoneFile);
    connect(m_zoneWatcher, &QFileSystemWatcher::fileChanged, this, &SystemClockWatch::zoneFileChanged);
}

SystemClockWatch::~SystemClockWatch()
{
    delete m_clockSetNotifier;
    if (m_timerFd >= 0)
        ::close(m_timerFd);
}

// The timer is set to expire at the end of time, so it never fires for its own sake; the
// kernel wakes it only to say the clock was set.
void SystemClockWatch::armClockSetTimer()
{
    itimerspec never{};
    never.it_value.tv_sec = std::numeric_limits<time_t>::max();
    ::timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr);
}

void SystemClockWatch::clockSet()
{
    // A read of a cancelled timer fails with ECANCELED and clears its readiness; the timer
    // must then be armed again to hear of the next change.
    std::uint64_t expirations = 0;
    while (::read(m_timerFd, &expirations, sizeof expirations) < 0 && errno == EINTR) {
    }
    armClockSetTimer();
    emit changed();
}

void SystemClockWatch::zoneFileChanged()
{
    // The zone file is replaced rather than written (a new link or file renamed over the
    // old), which ends the watch on the old one: watch the name again.
    if (!m_zoneWatcher->files().contains(m_zoneFile))
        m_zoneWatcher->addPath(m_zoneFile);
    emit changed();
}
