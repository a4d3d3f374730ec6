#include "WaveSoundPlayer.h"

#include <QSoundEffect>
#include <QUrl>

WaveSoundPlayer::WaveSoundPlayer(QObject* parent) : QObject(parent)
{
}

void WaveSoundPlayer::Play(const QString& file)
{
    if (!m_effect)
        m_effect = new QSoundEffect(this);
    // The same file stays loaded; play() waits for the load by itself, never for the sound.
    if (file != m_file) {
        m_file = file;
        m_effect->setSource(QUrl::fromLocalFile(file));
    }
    m_effect->stop();
    m_effect->play();
}
