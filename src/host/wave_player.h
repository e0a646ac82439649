#pragma once

#include <QObject>
#include <QString>

// The entry of the sound module: starts a wave file playing and returns the object that
// plays it; deleting that object stops the sound. Qt Multimedia and the sound server's
// libraries it pulls in take several milliseconds to load, which linked into the windows
// would come before the main window's first paint; the module loads at the first sound.
using PlayWaveFunction = QObject *(*)(const QString *absolutePath);
inline constexpr const char *kWaveModuleName = "morningquill_sound.so";
inline constexpr const char *kPlayWaveSymbol = "morningquillPlayWave";
