#pragma once

#include "DbError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

struct pg_conn;

// What the ways of running a statement share below Database: the texts of its failures, how a
// failure is told (busy, lost, changed schema) and the plain run of one statement through QtSql.
// Database.h includes this, so its callers have it too.
namespace Sql {
// The most prepared statements one way of running them keeps per connection; the least
// recently used goes first.
inline constexpr int kKeptStatements = 64;

// The connection's own libpq handle, or null (not a server connection, or closed).
pg_conn* serverConnection(const QSqlDatabase& db);

// What a user is told when the embedded database stayed busy with other programs' writes for
// longer than ConnectionSettings::busyTimeoutMs; the driver's text goes to DbError::detail.
inline constexpr char kBusyText[] = "Veri tabanı başka bir programın işlemi yüzünden uzun süredir meşgul; işlem yapılmadı, "
                                    "hiçbir şey kaydedilmedi. Lütfen biraz sonra yeniden deneyin.";
// What a write says when its user gave up its wait with "İptal" on the notice: nothing of it
// was begun or kept.
inline constexpr char kWaitCancelledText[] = "Bekleme iptal edildi; hiçbir şey kaydedilmedi. Lütfen biraz sonra yeniden "
                                             "deneyin.";
// What a commit says when the server had already failed the transaction (a failure caught and
// passed over inside it): the server ends it as a rollback, and nothing was stored.
inline constexpr char kFailedTransactionText[] = "İşlemin bir adımı başarısız olduğu için hiçbir şey kaydedilmedi.";
// What a statement says when the connection to the database was lost under it (the server
// ended it or went away, the database file could not be read or written). The first is for
// a statement that could not be run again (inside a transaction, which was refused whole, or
// a read whose rows were being handed out) once the connection was opened again; the second
// when it could not be opened again; the third for a statement run on the connection
// directly (qdb), which the next statement of Database opens again.
inline constexpr char kConnectionLostText[] = "Veri tabanı bağlantısı koptu; hiçbir şey kaydedilmedi. Bağlantı yeniden kuruldu, "
                                              "lütfen tekrar deneyin.";
inline constexpr char kConnectionDownText[] = "Veri tabanı bağlantısı koptu ve yeniden kurulamadı; hiçbir şey kaydedilmedi. "
                                              "Sunucuya ya da veri tabanı dosyasına yeniden ulaşılınca lütfen tekrar deneyin.";
inline constexpr char kConnectionCutText[] = "Veri tabanı bağlantısı koptu; hiçbir şey kaydedilmedi. Lütfen tekrar deneyin.";
// The same two for a read outside a transaction: it stores nothing, so it says nothing of what
// was stored (a window reading again right after a save that was stored).
inline constexpr char kReadLostText[] = "Veri tabanı bağlantısı okuma sırasında koptu; okuma tamamlanamadı. Bağlantı "
                                        "yeniden kuruldu, lütfen tekrar deneyin.";
inline constexpr char kReadDownText[] = "Veri tabanı bağlantısı koptu ve yeniden kurulamadı; okuma yapılamadı. Sunucuya "
                                        "ya da veri tabanı dosyasına yeniden ulaşılınca lütfen tekrar deneyin.";
// What a write outside a transaction says when the connection was lost after it was sent:
// it may have been stored, so it is not run again blindly.
// The same when the connection could not be opened again either.
inline constexpr char kWriteUnknownDownText[] = "Veri tabanı bağlantısı yazma sırasında koptu ve yeniden kurulamadı; yazılanın "
                                                "kaydedilip kaydedilmediği bilinmiyor. Sunucuya ya da veri tabanı dosyasına "
                                                "yeniden ulaşılınca lütfen kaydı kontrol edip gerekirse tekrar deneyin.";
inline constexpr char kWriteUnknownText[] = "Veri tabanı bağlantısı yazma sırasında koptu; yazılanın kaydedilip kaydedilmediği "
                                            "bilinmiyor. Bağlantı yeniden kuruldu; lütfen kaydı kontrol edip gerekirse "
                                            "tekrar deneyin.";

// Whether a failure says that a write may have been stored (one of the two texts above): the
// caller shows what is stored before anything is written again.
bool writeUnknown(const DbError& e);
bool writeUnknown(const QString& message);

// What a write says when the embedded database file was replaced under its path while another
// program had it open too: the log beside the path may hold that program's commits, so this
// one writes nothing until it is started again.
inline constexpr char kFileReplacedText[] = "Veri tabanı dosyası değiştirildi; hiçbir şey kaydedilmedi. Dosyayı başka programlar "
                                            "da kullanıyor: lütfen veri tabanını kullanan bütün programları kapatıp yeniden "
                                            "başlatın.";

// What a write says when the database only lets itself be read (a read-only data folder or
// file, a server in read-only mode); the driver's text goes to DbError::detail. Reads go on.
inline constexpr char kReadOnlyText[] = "Veri tabanına yazılamıyor (salt okunur); hiçbir şey kaydedilmedi. Okuma sürüyor; "
                                        "yazma izni verilince lütfen tekrar deneyin.";

// Prepares and runs one statement with bound values on a connection; the query is
// forward-only and positioned before its first row. Throws DbError (see failure).
// A query that is not forward-only holds the server's whole result, whose size is then known.
QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {}, bool forwardOnly = true);
// SQLite's "database schema has changed": the statement did nothing and is run again.
bool schemaChanged(const QSqlDatabase& db, const QSqlError& e);
// SQLite's "database is locked": the busy timeout ran out and the statement did nothing; the
// server's lock not had within lock_timeout.
bool busy(const QSqlDatabase& db, const QSqlError& e);
// The connection was lost under the statement: on the server a connection that is no longer
// good or a code of the connection classes (08, 57P01-57P03); on SQLite an error reading,
// opening or writing the file (SQLITE_IOERR, SQLITE_CANTOPEN, SQLITE_NOTADB, SQLITE_FULL).
bool connectionLost(const QSqlDatabase& db, const QSqlError& e);
// The same of a DbError, by its code (a lost server connection without a code of its own
// carries 08006).
bool connectionLost(const DbError& e);
// The error of a failed statement: the driver's text, or kBusyText for a busy database,
// kReadOnlyText for one that may only be read, or kConnectionCutText for a lost connection
// (the driver's text then goes to detail); the engine's code goes with it.
DbError failure(const QSqlDatabase& db, const QSqlError& e, const QString& sql);
// The server rolled the transaction back to break a deadlock (SQLSTATE 40P01) or a
// serialization conflict (40001): nothing of it happened, and running it again usually works.
bool conflict(const DbError& e);
} // namespace Sql
