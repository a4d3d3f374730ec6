#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

struct PravikContext;
class QWidget;
class UCRouter;

// The services host with its routers (web ordering, e-mail, FTP settings, SMS status
// messages), set up from the run's context. The main window hosts it on its services panel;
// the order-services instance hosts it in its own window, with no main window at all.
namespace ServicesHost {

struct Environment {
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // Where the routers' notices go (the health panel, or the order-services window's log).
    std::function<void(quint8 type, quint8 id, const QString& caption, const QString& text)> Notice;
};

// The host, a child of `parent`; its routers and their adapters are its children.
UCRouter* Make(PravikContext& ctx, Environment env, QWidget* parent = nullptr);

} // namespace ServicesHost
