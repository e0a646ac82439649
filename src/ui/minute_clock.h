#pragma once

#include <QObject>

class Host;
class QLabel;
class QTimer;

// A label showing the time of day, "h:nn AM/PM", as the host's clock tells it. The label
// changes once a minute, so the clock wakes once a minute instead of polling: at every
// tick the wall clock is read afresh and a single-shot timer is armed to the start of its
// next minute. A clock set forward or back, or a change of time zone, shows at once: the
// host tells of it, and the clock then reads the time afresh and arms its timer again.
class MinuteClock final : public QObject {
    Q_OBJECT
public:
    // The timer is a child of `window` named `timerName`.
    MinuteClock(Host &host, QLabel *label, QObject *window, const char *timerName);

    // Shows the time now and arms the timer for the next minute.
    void start();

private:
    Host &m_host;
    QLabel *m_label;
    QTimer *m_timer;
};
