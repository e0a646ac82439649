/*
 * Keeps a label on the current minute. The constructor only makes the connections; the first
 * start() shows the time and arms the timer, and each timeout or wall clock change runs start()
 * again.
 */
#include "minute_clock.h"

#include "clock_text.h"
#include "controls.h"
#include "host/host.h"
#include "host/wall_clock_watch.h"

#include <QLabel>
#include <QTimer>

namespace {

constexpr int kMinute = 60 * 1000;

} // namespace

MinuteClock::MinuteClock(Host &host, QLabel *label, QObject *window, const char *timerName)
    : QObject(window)
    , m_host(host)
    , m_label(label)
    , m_timer(new QTimer(window))
{
    m_timer->setObjectName(QLatin1String(timerName));
    m_timer->setSingleShot(true);
    // A coarse timer may fire a little before the minute it waits for.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &MinuteClock::start);
    connect(&host.wallClockEvents(), &WallClockEvents::changed, this, &MinuteClock::start);
}

void MinuteClock::start()
{
    const QTime now = m_host.now().time();
    showText(m_label, timeText(now));
    // At 42.5 seconds past the minute this waits 17,500 ms; exactly on the minute it waits the
    // full 60,000, never zero.
    m_timer->start(kMinute - now.msecsSinceStartOfDay() % kMinute);
}
