#pragma once

#include "host.h"

// Long work on the desktop: the work on a thread of its own, the windows' thread in an
// event loop that keeps painting them but drops their input, and after half a second a
// progress dialog over the active window. Work of a few milliseconds runs at once.
class LongWork {
public:
    // As Host::runLongWork.
    bool run(const QString &label, Host::WorkLength length, const std::function<void(WorkProgress &)> &work);
    bool running() const { return m_running; }

    // The time the work may take before its progress is shown.
    static constexpr int kQuietMilliseconds = 500;

private:
    bool m_running = false;
};
