/*
 * Turns a list source into entries and tracks the chosen one, found by key in setValue or by
 * position in pick; both set key, text and index together.
 */
#include "ListSelection.h"

#include <QStringList>

std::vector<ListSelection::Entry> ListSelection::Parse_Source(const QString& source)
{
    const QStringList pieces = (source + QLatin1Char('\t')).split(QLatin1Char('\t'));
    std::vector<Entry> out;
    out.reserve(size_t(pieces.size() - 1));
    // Leaves out the last piece: "1|A" with the TAB added splits into "1|A" and "", giving one
    // entry.
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        const QStringList parts = pieces[i].split(QLatin1Char('|'));
        out.push_back(parts.size() == 2 ? Entry{parts[0], parts[1]} : Entry{});
    }
    return out;
}

void ListSelection::setSource(const QString& source)
{
    m_entries = Parse_Source(source);
    m_selected = -1;
}

void ListSelection::setValue(const QString& key)
{
    // Kept even when no entry has this key.
    m_value = key;
    m_selected = -1;
    m_text.clear();
    for (int i = 0; i < int(m_entries.size()); ++i) {
        if (m_entries[size_t(i)].key == key) {
            m_selected = i;
            m_text = m_entries[size_t(i)].text;
        }
    }
}

bool ListSelection::pick(int index)
{
    if (index < 0 || index >= int(m_entries.size()))
        return false;
    m_selected = index;
    m_value = m_entries[size_t(index)].key;
    m_text = m_entries[size_t(index)].text;
    return true;
}
