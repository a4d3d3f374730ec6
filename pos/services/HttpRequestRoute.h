#pragma once

#include <QByteArray>
#include <QString>

// From a request's method, protocol version and raw target (as it came on the request line,
// nothing decoded) to what the handheld server does with it. Pure.
namespace HttpRequestRoute {

enum class Kind {
    NotImplemented, // not an HTTP/1.x GET or HEAD: the 501 header alone
    Page,           // a command of the table: its handler builds the page
    StaticFile,     // a picture or script of the icon folder
    NoReply,        // nothing is sent; `logLine` says whether the window logs it
};

struct Route {
    Kind kind = Kind::NoReply;
    QString target;          // the full target, for the retry link of the problem page
    QString path;            // the target before "?"
    QString query;           // after the first "?", at most the query limit, not decoded
    QString command;         // "/" and the leading letters and "-" of the path, upper-cased
    QString fileName;        // StaticFile: the name inside the icon folder
    QByteArray contentType;  // StaticFile: "image/png" or "text/javascript"
    bool logLine = false;    // NoReply: the window logs "PAGE CAN'T PREPARED"
    QString refusal;         // NoReply of a path that may not be served: why (for the log)
};

// The commands that have a page handler.
bool Is_Page_Command(const QString& command);

// `queryLimit` characters of the query are kept.
Route Route_Request(const QByteArray& method, const QByteArray& version, const QByteArray& target,
                    int queryLimit = 512);

// A fixed-width value: the `width` characters right after the first `key` ("USER=", 3), or
// `fallback` when the key is missing. A value cut short by the end of the query is returned
// as it is, so callers that need digits check it.
QString Fixed_Value(const QString& query, const QString& key, int width, const QString& fallback);
// A variable-width value: after the first `key` up to the next "&" (or the end), at most
// `maxLength` characters; empty when the key is missing.
QString Variable_Value(const QString& query, const QString& key, int maxLength);

} // namespace HttpRequestRoute
