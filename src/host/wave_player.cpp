#include "wave_player.h"

#include <QSoundEffect>
#include <QUrl>

// Built as a module of its own and loaded at the first sound: Qt Multimedia and the
// sound server's libraries it pulls in would otherwise be loaded and linked before the
// main window's first paint, which they have no part in.
extern "C" Q_DECL_EXPORT QObject *morningquillPlayWave(const QString *absolutePath)
{
    auto *sound = new QSoundEffect;
    sound->setSource(QUrl::fromLocalFile(*absolutePath));
    sound->play();
    return sound;
}

// The function is looked up by name, so its type is checked here once.
[[maybe_unused]] static constexpr PlayWaveFunction kPlayWaveCheck = &morningquillPlayWave;
