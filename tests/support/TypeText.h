#pragma once

#include <QString>
#include <QWidget>
#include <QtTest/QTest>

// Types a text key by key into a widget; letters outside ASCII go as key events carrying
// their text (QTest::keyClicks asserts on them).
inline void Type_Text(QWidget* widget, const QString& text)
{
    for (QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClick(widget, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}
