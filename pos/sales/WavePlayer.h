#pragma once
// The point of sale's sounds: wave files played without waiting. Silent when the program is
// built without Qt Multimedia or the machine has no audio output.

#include <QObject>
#include <QString>
#include <functional>

// A player whose sound objects live as children of `owner` (one per file, loaded once).
std::function<void(const QString& wavePath)> Wave_Player(QObject* owner);
