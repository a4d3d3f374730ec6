#pragma once
// Plays a wave file without waiting. The windows hold one through this interface so that tests
// can listen instead of the sound card.

#include <QString>

class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    // `file`: the wave file's path. A missing file or no sound device stays silent.
    virtual void Play(const QString& file) = 0;
};
