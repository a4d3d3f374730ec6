/*
 * Makes and checks the entries that let a PIN be searched by a keyed HMAC instead of a slow hash.
 * Store hashes the password, gets the key from Installation_Key and has Entry join two MACs, one
 * over the password and one over the slow hash. Entry_Current and Entry_Matches take an entry
 * apart with split and check one half each. No key is cached here, so each Store reads it from the
 * database.
 */
#include "PinIndex.h"

#include "Database.h"
#include "PasswordHash.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace PinIndex {

namespace {

constexpr int kKeyBytes = 32;
constexpr int kTagBytes = 12;
const QLatin1StringView kKeyName("PIN");

// The two uses of the key are told apart by a prefix, so a tag can never stand for a PIN.
QByteArray mac(const QByteArray& key, QByteArrayView use, const QString& text)
{
    QMessageAuthenticationCode m(QCryptographicHash::Sha256, key);
    m.addData(use.data(), use.size());
    m.addData(text.toUtf8());
    return m.result();
}

QByteArray tagOf(const QByteArray& key, const QString& slowHash)
{
    // Blanks around the slow hash don't change the tag, since it is trimmed first. Of the 32 HMAC
    // bytes 12 are kept, which is 16 base64 characters.
    return mac(key, "tag\x1f", slowHash.trimmed()).left(kTagBytes);
}

QByteArray fromBase64(QStringView text)
{
    // Decoding is strict: one bad character gives an empty array, which then fails the length
    // checks in split and readKey.
    const QByteArray::FromBase64Result r =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors | QByteArray::OmitTrailingEquals);
    return r ? r.decoded : QByteArray();
}

QString toBase64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::OmitTrailingEquals));
}

// The two halves of an entry ("<HMAC>$<tag>", base64); empty when it is not one.
bool split(const QString& entry, QByteArray& code, QByteArray& tag)
{
    // '$' is not a base64 character, so the first one found is the separator.
    const qsizetype sep = entry.indexOf(QLatin1Char('$'));
    if (sep < 0)
        return false;
    code = fromBase64(QStringView(entry).left(sep));
    tag = fromBase64(QStringView(entry).mid(sep + 1).trimmed());
    // Both outputs are written even when the lengths are wrong, so they count only after a true
    // result. A whole entry has 43 + 1 + 16 = 60 characters.
    return code.size() == 32 && tag.size() == kTagBytes;
}

QByteArray readKey(Database& db)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT IK_Value FROM %1 WHERE IK_Name = ?").arg(QLatin1StringView(kKeyTable)),
                                 {kKeyName});
    const QByteArray key = v.isNull() ? QByteArray() : fromBase64(v.toString().trimmed());
    // A key of the wrong length is reported like a missing one, which makes Installation_Key
    // replace it.
    return key.size() == kKeyBytes ? key : QByteArray();
}

} // namespace

QByteArray Installation_Key(Database& db)
{
    const QString table = QLatin1StringView(kKeyTable);
    // The usual case: a key that is already there is returned without taking the lock.
    if (db.tableExists(table))
        if (QByteArray key = readKey(db); !key.isEmpty())
            return key;
    // Made under a lock of its own, so two programs that find it missing agree on one key.
    TransactionScope tx(db, QStringLiteral("ordolin-install-keys"));
    // Table and key are both looked for again under the lock, because another program may have
    // made them since the first look.
    if (!db.tableExists(table))
        db.execute(QStringLiteral("CREATE TABLE %1 (IK_Name VARCHAR(32) NOT NULL PRIMARY KEY, IK_Value VARCHAR(128) NOT NULL)")
                       .arg(table));
    QByteArray key = readKey(db);
    if (key.isEmpty()) {
        key.resize(kKeyBytes);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), kKeyBytes / 4);
        // A damaged value is replaced: the entries made with it then count as missing.
        db.execute(QStringLiteral("DELETE FROM %1 WHERE IK_Name = ?").arg(table), {kKeyName});
        db.execute(QStringLiteral("INSERT INTO %1 (IK_Name, IK_Value) VALUES (?, ?)").arg(table), {kKeyName, toBase64(key)});
    }
    tx.commit();
    return key;
}

QByteArray Pin_Code(const QByteArray& key, const QString& pin)
{
    return mac(key, "pin\x1f", pin);
}

QString Entry(const QByteArray& key, const QString& password, const QString& slowHash)
{
    return toBase64(Pin_Code(key, password)) + QLatin1Char('$') + toBase64(tagOf(key, slowHash));
}

bool Entry_Current(const QByteArray& key, const QString& entry, const QString& slowHash)
{
    QByteArray code, tag;
    // An empty slow hash is refused first, because a tag could be computed for empty text too.
    return !slowHash.trimmed().isEmpty() && split(entry, code, tag) && PasswordHash::equalConstantTime(tag, tagOf(key, slowHash));
}

bool Entry_Matches(const QString& entry, const QByteArray& pinCode)
{
    QByteArray code, tag;
    return split(entry, code, tag) && PasswordHash::equalConstantTime(code, pinCode);
}

Stored_Password Store(Database& db, const QString& password)
{
    Stored_Password s;
    s.hash = PasswordHash::hash(password);
    // The tag covers exactly this hash text. Each call of hash() draws a new salt, so the entry
    // must be made from s.hash and not from a second hash of the password.
    s.entry = Entry(Installation_Key(db), password, s.hash);
    return s;
}

} // namespace PinIndex
