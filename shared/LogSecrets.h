#pragma once
// Passwords kept out of the logs of the outside services. A service that echoes the request
// sends the password back in whatever form it was carried or escaped: each form is masked.
// Plain functions, any thread.

#include <QString>
#include <QStringList>

namespace LogSecrets {

inline constexpr char kMask[] = "********";

// `text` with every secret masked as itself, XML-escaped, percent-encoded, in Base64 and as
// hex digits (either case) of its UTF-8 or Windows-1254 bytes. Empty secrets are skipped.
QString Hidden(const QString& text, const QStringList& secrets);

} // namespace LogSecrets
