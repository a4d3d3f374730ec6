// A Qt plugin that stands in for the person at the updater's window when the tests run the real
// PRVUpdater: loaded through QT_QPA_GENERIC_PLUGINS="updaterrobot:<file>", it writes every text
// the window and its message boxes show into <file>, one "label: …" or "box: …" entry each, and
// presses "Yükle", else "İleri >>", else "Kapat" once they are enabled, and OK on every box.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtGui/qgenericplugin.h>

namespace {

class Robot : public QObject
{
public:
    explicit Robot(const QString& file) : m_file(file)
    {
        // The application is still being built when the plugin is made: start on its first turn.
        QMetaObject::invokeMethod(
            this,
            [this] {
                connect(&m_timer, &QTimer::timeout, this, &Robot::look);
                m_timer.start(50);
            },
            Qt::QueuedConnection);
    }

private:
    void note(const QString& entry)
    {
        QFile f(m_file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(entry.toUtf8() + "\n\x1e\n");
    }

    // Presses a button on the next turn of the event loop, not inside this timer's tick: the
    // press runs nested loops (downloads, a box) in which the robot must go on looking.
    void press(QAbstractButton* button)
    {
        if (m_pending)
            return;
        m_pending = true;
        QPointer<QAbstractButton> target(button);
        QMetaObject::invokeMethod(
            this,
            [this, target] {
                m_pending = false;
                if (target && target->isEnabled() && target->isVisible())
                    target->click();
            },
            Qt::QueuedConnection);
    }

    void look()
    {
        // A box is modal: while one shows, a person reaches only the box.
        bool boxShown = false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            boxShown = true;
            if (!m_boxes.contains(box)) {
                m_boxes << box;
                note(QStringLiteral("box: ") + box->text());
            }
            if (!box->buttons().isEmpty())
                press(box->buttons().constFirst());
        }
        if (boxShown)
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || !qobject_cast<QDialog*>(w))
                continue;
            for (QLabel* label : w->findChildren<QLabel*>()) {
                if (!label->text().isEmpty() && label->wordWrap() && label->text() != m_lastLabel) {
                    m_lastLabel = label->text();
                    note(QStringLiteral("label: ") + m_lastLabel);
                }
            }
            QAbstractButton* choice = nullptr;
            for (const char* caption : {"Yükle", "İleri >>", "Kapat"}) {
                for (QPushButton* b : w->findChildren<QPushButton*>())
                    if (!choice && b->text() == QString::fromUtf8(caption) && b->isEnabled() && b->isVisible())
                        choice = b;
            }
            if (choice)
                press(choice);
        }
    }

    QString m_file;
    QTimer m_timer;
    QString m_lastLabel;
    QList<QPointer<QMessageBox>> m_boxes;
    bool m_pending = false;
};

class RobotPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "UpdaterRobot.json")
public:
    QObject* create(const QString& key, const QString& parameters) override
    {
        return key.compare(QLatin1String("updaterrobot"), Qt::CaseInsensitive) == 0 ? new Robot(parameters) : nullptr;
    }
};

} // namespace

#include "UpdaterRobot.moc"
