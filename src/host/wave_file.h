#pragma once

#include <QString>

// The sound player reads a whole wave file into memory before it plays, and says nothing
// when it cannot read one; so the file is looked at first. A sound of a few seconds takes
// some hundred kilobytes, and this is enough for three quarters of a minute of CD-quality
// stereo.
inline constexpr qint64 kLargestSound = 8 * 1024 * 1024;

// The file to hand to the player for `fileName`: its absolute path when it is a regular
// file of at most kLargestSound bytes that holds a PCM wave (a RIFF "WAVE" with a sound
// format the player reads and sound data that lies inside the file). An empty result
// means the default sound, as for a missing file.
QString playableWave(const QString &fileName);
