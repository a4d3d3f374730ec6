#pragma once
// The SOAP client's service aimed at a test peer, with credentials set.

#include "ModuleYemekSepeti.h"
#include "SoapPeer.h"

inline ModuleYemekSepeti::Service Peer_Service(const SoapPeer& peer)
{
    ModuleYemekSepeti::Service s;
    s.endpoint = peer.url();
    s.serviceNamespace = QLatin1String(SoapPeer::kNamespace);
    s.webDomain = QStringLiteral("platform.test");
    s.timeoutMs = 60000; // a minute for the peer's answer, however busy the machine
    s.userName = QStringLiteral("kullanıcı");
    s.password = QStringLiteral("parola");
    return s;
}
