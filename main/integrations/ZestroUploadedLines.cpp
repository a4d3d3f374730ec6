/*
 * Condenses an order's ORDDTL requests into a 32-bit number and keeps one such number per order in
 * CROSSREFS, so that a later call can tell whether the stored lines still match the recorded ones.
 * The recording methods all end in Record_Digest, and the comparisons read the row back through
 * Recorded. The class holds no state of its own; everything lives in the database passed in.
 */
#include "ZestroUploadedLines.h"

#include "Database.h"
#include "ZestroDetailRequests.h"

#include <QCryptographicHash>
#include <QVariant>
#include <algorithm>

qint32 ZestroUploadedLines::Digest(const QStringList& detailRequests)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& request : detailRequests) {
        // A request without this field gives -1, which becomes 0 below, so the whole request is
        // hashed.
        const qsizetype from = request.indexOf(u"{sx_ord_order_sequence=");
        hash.addData(request.mid(std::max<qsizetype>(from, 0)).toUtf8());
        // Marks where a request ends: "ab","c" and "a","bc" would otherwise hash alike.
        hash.addData(QByteArrayView("\n"));
    }
    const QByteArray d = hash.result();
    // The first four hash bytes, highest first: 00 00 01 02 gives 258. A first byte of 0x80 or
    // more gives a negative number.
    return qint32((quint32(quint8(d[0])) << 24) | (quint32(quint8(d[1])) << 16) | (quint32(quint8(d[2])) << 8)
                  | quint32(quint8(d[3])));
}

qint32 ZestroUploadedLines::Stored_Digest(Database& db, qint32 order)
{
    return Digest(ZestroDetailRequests::Stored(db, order));
}

void ZestroUploadedLines::Record_Uploaded(Database& db, qint32 order, const QStringList& detailRequests)
{
    Record_Digest(db, order, Digest(detailRequests));
}

void ZestroUploadedLines::Record_Stored(Database& db, qint32 order)
{
    Record_Digest(db, order, Stored_Digest(db, order));
}

std::optional<qint32> ZestroUploadedLines::Recorded(Database& db, qint32 order)
{
    const QVariant digest = db.scalar(QStringLiteral("SELECT CRF_Internal_SubSequence FROM CROSSREFS WHERE "
                                                     "CRF_Token_Type = ? AND CRF_External_Code = ?"),
                                      {kTokenType, QString::number(order)});
    if (!digest.isValid() || digest.isNull())
        return std::nullopt;
    return qint32(digest.toLongLong());
}

bool ZestroUploadedLines::Stored_Are_Uploaded(Database& db, qint32 order)
{
    return Are_Uploaded(db, order, Stored_Digest(db, order));
}

bool ZestroUploadedLines::Are_Uploaded(Database& db, qint32 order, qint32 storedDigest)
{
    const std::optional<qint32> recorded = Recorded(db, order);
    return recorded ? *recorded == storedDigest : storedDigest == Digest({});
}

void ZestroUploadedLines::Record_Digest(Database& db, qint32 order, qint32 digest)
{
    const QVariantList key{kTokenType, QString::number(order)};
    // A result of 0 means the order has no row yet, so one is inserted. The key binds last here
    // and first in the INSERT, following the placeholders.
    if (db.execute(QStringLiteral("UPDATE CROSSREFS SET CRF_Internal_Sequence = ?, CRF_Internal_SubSequence = ? "
                                  "WHERE CRF_Token_Type = ? AND CRF_External_Code = ?"),
                   QVariantList{order, digest} + key)
        == 0)
        db.execute(QStringLiteral("INSERT INTO CROSSREFS (CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence, "
                                  "CRF_Internal_SubSequence) VALUES (?, ?, ?, ?)"),
                   key + QVariantList{order, digest});
}
