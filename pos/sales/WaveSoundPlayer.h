#pragma once
// SoundPlayer on the toolkit's sound effect. Used on the UI thread; the effect is made at the
// first Play, so a window that never rings opens no sound device.

#include "SoundPlayer.h"

#include <QObject>

class QSoundEffect;

class WaveSoundPlayer : public QObject, public SoundPlayer
{
public:
    explicit WaveSoundPlayer(QObject* parent = nullptr);
    void Play(const QString& file) override;

private:
    QSoundEffect* m_effect = nullptr;
    QString m_file;
};
