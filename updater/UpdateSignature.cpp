/*
 * Decides whether a downloaded update description may be acted on. Check_Update_Info parses the
 * text, has verify test the Ed25519 signature over the raw bytes, then checks the file count, the
 * names and the hashes. A failed test returns early with `valid` still false, so the flag is set
 * in one place, after the last test.
 */
#include "UpdateSignature.h"

#include <QRegularExpression>
#include <openssl/evp.h>
#include <memory>

namespace UpdateSignature {

QByteArray builtInKey()
{
    // Public half only; the publisher signs with the private half, which never enters the sources.
    return QByteArray::fromHex("16661f73b577a93c1daf062e9ab82c475bf9d5753b37943c43527b0525490aff");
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
    // The digest argument is null because Ed25519 does its own hashing; OpenSSL refuses a separate
    // digest for it.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // The result is 1 for a match, while a mismatch or an error gives another value, possibly
    // negative, hence the comparison with 1.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()), size_t(signature.size()),
                            reinterpret_cast<const unsigned char*>(info.constData()), size_t(info.size()))
        == 1;
}

bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // "lib/a.so" and "c:a.so" are refused, while "a..so" passes, since dots matter only when they
    // are the whole name.
    for (QChar ch : name)
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.unicode() < 32 || ch == QLatin1Char(':'))
            return false;
    return true;
}

Checked Check_Update_Info(const QByteArray& info, const QByteArray& signature, const QByteArray& publicKey)
{
    Checked out;
    // Parsed before the signature test so that the early returns carry the info too; callers must
    // look at `valid` before using it.
    out.info = ModuleGeneral::Parse_Update_Info(info);
    if (!verify(info, signature, publicKey))
        return out;
    // An update with no file would report success having installed nothing; more than the
    // slots would install half of it.
    if (out.info.downloadLines < 1 || out.info.downloadLines > 16)
        return out;
    // Lower-case digits only: one upper-case hash makes the whole info invalid.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    for (const ModuleGeneral::Update_File& f : out.info.files)
        if (!isPlainName(f.name) || !hex.match(f.sha256).hasMatch())
            return out;
    out.valid = true;
    return out;
}

} // namespace UpdateSignature
