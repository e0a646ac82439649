#pragma once

#include <QObject>
#include <QString>

// The entry of the sound module: starts a wave file playing and returns the object that
// plays it; deleting that object stops the sound. The module is found beside the program.
using PlayWaveFunction = QObject *(*)(const QString *absolutePath);
inline constexpr const char *kWaveModuleName = "morningquill_sound";
inline constexpr const char *kPlayWaveSymbol = "morningquillPlayWave";
