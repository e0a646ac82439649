#include "fake_host.h"

#include <QCoreApplication>

FakeHost::FakeHost() = default;

int FakeHost::messageBox(const QString &prompt, int buttons, const QString &title)
{
    Message message{prompt, buttons, title.isEmpty() ? programTitle() : title};
    messages.append(message);
    if (onMessage)
        onMessage(message);
    if (answers.empty())
        return Ok;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

float FakeHost::rnd()
{
    if (randomNumbers.empty())
        return 0.0f;
    const float r = randomNumbers.front();
    randomNumbers.pop_front();
    return r;
}

void FakeHost::playSound(const QString &fileName)
{
    sounds.append(fileName);
    if (onSound)
        onSound(fileName);
}

void FakeHost::setBusy(QWidget *window, bool busy)
{
    Q_UNUSED(window);
    busyWindows += busy ? 1 : -1;
}

void FakeHost::processPendingEvents()
{
    QCoreApplication::processEvents();
    if (pendingEvent) {
        auto event = std::move(pendingEvent);
        pendingEvent = nullptr;
        event();
    }
}
