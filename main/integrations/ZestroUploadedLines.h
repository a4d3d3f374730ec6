#pragma once
// The lines last uploaded: what the web ordering service holds of an order's lines. An upload
// gives it the lines' ORDDTL requests; a change it sends back is applied only while the order's
// stored lines are still those, and the lines the change leaves are what it holds next. They are
// kept as a digest of the requests (from the order's number on: the member number is the
// sender's, not the lines') beside the order in CROSSREFS: token type 4, the order's number as
// the external code, the digest as the internal sub-sequence. Every writer that gives the
// service an order's lines, or takes its lines from it, records them here.

#include <QStringList>
#include <optional>

class Database;

class ZestroUploadedLines
{
public:
    static constexpr int kTokenType = 4;

    // The digest of lines as an upload sends them (ORDDTL requests in the order's line order).
    static qint32 Digest(const QStringList& detailRequests);
    // The order's stored lines now, as an upload would send them.
    static qint32 Stored_Digest(Database& db, qint32 order);

    // An upload sent the service these requests of the order's lines.
    static void Record_Uploaded(Database& db, qint32 order, const QStringList& detailRequests);
    // The service holds the order's stored lines now (its change was applied, or they were
    // given to it as they are).
    static void Record_Stored(Database& db, qint32 order);
    // The same when the caller has the stored lines' digest (Digest of their requests).
    static void Record_Digest(Database& db, qint32 order, qint32 storedDigest);

    // The digest recorded for the order; nothing when none was.
    static std::optional<qint32> Recorded(Database& db, qint32 order);
    // Whether the order's stored lines are those the service holds: the recorded digest is
    // theirs; an order never uploaded only while it has no lines. DbError passes to the caller.
    static bool Stored_Are_Uploaded(Database& db, qint32 order);
    // The same when the caller has the stored lines' digest.
    static bool Are_Uploaded(Database& db, qint32 order, qint32 storedDigest);
};
