/*
 * With Qt Multimedia, returns a function that plays a wave file, keeping one sound effect per path
 * while the owner lives.
 */
#include "WavePlayer.h"

#ifdef ORDOLIN_HAVE_MULTIMEDIA
#include <QHash>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>
#include <memory>
#endif

std::function<void(const QString&)> Wave_Player(QObject* owner)
{
#ifdef ORDOLIN_HAVE_MULTIMEDIA
    auto sounds = std::make_shared<QHash<QString, QPointer<QSoundEffect>>>();
    return [owner = QPointer<QObject>(owner), sounds](const QString& path) {
        if (!owner)
            return;
        QPointer<QSoundEffect>& effect = (*sounds)[path];
        if (!effect) {
            effect = new QSoundEffect(owner);
            effect->setSource(QUrl::fromLocalFile(path));
        }
        effect->play();
    };
#else
    Q_UNUSED(owner);
    // An empty function: calling it throws, so callers must test it first.
    return {};
#endif
}
