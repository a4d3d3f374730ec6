/*
 * Decides whether an update description may be used, by checking its Ed25519 signature and then
 * its contents. Publisher_Key() supplies the key, from the settings through Parse_Public_Key() or
 * else the built-in one, and the caller hands it to Check_Update_Info() with the two downloaded
 * byte arrays. That function runs verify() before it parses anything, then checks the file count,
 * names and hashes. Nothing is kept between calls except compiled patterns and the fixed key
 * prefix.
 */
#include "UpdateSignature.h"

#include "SettingsStore.h"

#include <QRegularExpression>
#include <openssl/evp.h>
#include <memory>

namespace UpdateSignature {

QByteArray builtInKey()
{
    // Public half only; the publisher signs with the private half, which never enters the sources.
    return QByteArray::fromHex("16661f73b577a93c1daf062e9ab82c475bf9d5753b37943c43527b0525490aff");
}

QByteArray Parse_Public_Key(const QString& text)
{
    const QString t = text.trimmed();
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (hex.match(t).hasMatch())
        return QByteArray::fromHex(t.toLatin1());
    // The PEM text or its base64 line: a SubjectPublicKeyInfo of 44 bytes whose first 12 name
    // Ed25519, the raw key after them.
    QString body;
    // Armour lines are dropped and the rest joined, so the PEM text and its bare base64 line give
    // the same 60 characters, which decode to 44 bytes.
    for (const QString& line : t.split(QLatin1Char('\n'))) {
        const QString l = line.trimmed();
        if (!l.startsWith(QLatin1String("-----")))
            body += l;
    }
    // A stray character fails the whole decoding; the default mode would skip it and accept a
    // damaged key.
    const auto decoded = QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    static const QByteArray prefix = QByteArray::fromHex("302a300506032b6570032100");
    if (!decoded || decoded.decoded.size() != 44 || !decoded.decoded.startsWith(prefix))
        return {};
    // 44 bytes less the 12 of the prefix leave the 32 of the raw key.
    return decoded.decoded.mid(12);
}

Key Publisher_Key(const SettingsStore& settings, const QString& group)
{
    Key out;
    const QString text = settings.value(group, QLatin1StringView(kKeySetting)).trimmed();
    if (text.isEmpty()) {
        out.publicKey = builtInKey();
        return out;
    }
    // An unusable setting leaves the key empty, which Check_Update_Info() refuses by its size.
    out.publicKey = Parse_Public_Key(text);
    if (out.publicKey.isEmpty())
        out.error = QStringLiteral("\"%1\" ayarı bir Ed25519 açık anahtarı değil").arg(QLatin1StringView(kKeySetting));
    return out;
}

bool verify(const QByteArray& info, const QByteArray& signature, const QByteArray& publicKey)
{
    if (signature.size() != 64 || publicKey.size() != 32)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    size_t(publicKey.size())),
        EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; OpenSSL refuses one here. For the
    // same reason the message goes in whole below, in one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match; 0 is a wrong signature and a negative value an error, so testing for
    // non-zero would accept errors.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()), size_t(signature.size()),
                            reinterpret_cast<const unsigned char*>(info.constData()), size_t(info.size()))
        == 1;
}

bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Backslash and colon are refused on every platform, so "..\x" and "C:x" fail just as "a/x"
    // does.
    for (QChar ch : name)
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.unicode() < 32 || ch == QLatin1Char(':'))
            return false;
    return true;
}

Checked Check_Update_Info(const QByteArray& info, const QByteArray& signature, const QByteArray& publicKey)
{
    Checked out;
    if (publicKey.size() != 32) {
        out.reason = QStringLiteral("güncelleme anahtarı yok");
        return out;
    }
    if (signature.isEmpty()) {
        out.reason = QStringLiteral("güncelleme bilgisi imzasız");
        return out;
    }
    // Comes before the parser, so that it only sees bytes signed with this key.
    if (!verify(info, signature, publicKey)) {
        out.reason = QStringLiteral("güncelleme bilgisinin imzası geçersiz");
        return out;
    }
    const ModuleGeneral::Update_Info parsed = ModuleGeneral::Parse_Update_Info(info);
    // An update with no file would report success having installed nothing; more than the
    // slots would install half of it.
    if (parsed.downloadLines < 1 || parsed.downloadLines > 16) {
        out.reason = QStringLiteral("güncelleme bilgisi 1 ile 16 arası dosya listelemiyor");
        return out;
    }
    // Lower-case digits only; a hash with "A" to "F" does not match.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    for (const ModuleGeneral::Update_File& f : parsed.files) {
        if (!isPlainName(f.name) || !hex.match(f.sha256).hasMatch()) {
            out.reason = QStringLiteral("güncelleme bilgisinde geçersiz dosya satırı: %1").arg(f.name);
            return out;
        }
    }
    // Copied only after the last check, so a refused result carries a reason and an empty info.
    out.info = parsed;
    out.valid = true;
    return out;
}

} // namespace UpdateSignature
