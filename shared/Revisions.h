#pragma once

#include <QtGlobal>
#include <atomic>

// A number no model object took before: a model made or loaded anew gets its own, so that what
// was built from the old one (kept pages, tiles) is never taken for the new one's, even where
// the new one sits in the same storage. A copy keeps the number of what it copies. Any thread.
inline quint64 Next_Revision()
{
    static std::atomic<quint64> last{0};
    return ++last;
}
