#pragma once

#include <QString>
#include <vector>

// The choice of a list selector, apart from its window: a list source ("key|text" entries
// joined by TAB) and the chosen key and text. QtCore only.
class ListSelection
{
public:
    struct Entry {
        QString key;
        QString text;
    };

    // A TAB is appended and the text split at TABs, so a trailing TAB adds an empty entry and
    // an empty source gives one empty entry. A piece without exactly one "|" becomes an empty
    // entry in its place.
    static std::vector<Entry> Parse_Source(const QString& source);

    // Replaces the entries; nothing stays selected, Value and Text are kept.
    void setSource(const QString& source);
    // Selects the last entry whose key equals `key` exactly. With no such entry nothing is
    // selected and Text is empty, like the caption.
    void setValue(const QString& key);
    // The operator's pick of entry `index`; false (and nothing changes) when out of range.
    bool pick(int index);

    const std::vector<Entry>& entries() const { return m_entries; }
    QString Value() const { return m_value; }
    QString Text() const { return m_text; }
    // Index of the selected entry, -1 when none.
    int selected() const { return m_selected; }

private:
    std::vector<Entry> m_entries;
    QString m_value;
    QString m_text;
    int m_selected = -1;
};
