#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class c32bppDIB;

// The pictures of items as the point of sale shows them: the stored picture, the empty
// 64 x 64 picture when the stored one cannot be read, "Unknown.png" of the icon folder when
// the item has none. The two fallbacks are loaded once per object and shared by every item
// that takes them. Used on the UI thread.
class ItemPictures
{
public:
    explicit ItemPictures(QString iconFolder) : m_iconFolder(std::move(iconFolder)) {}

    std::shared_ptr<c32bppDIB> Load(const QByteArray& stored);
    // Whether `picture` is one of the shared fallbacks (met again by other items).
    bool Is_Shared(const c32bppDIB* picture) const;

private:
    std::shared_ptr<c32bppDIB> Empty();
    std::shared_ptr<c32bppDIB> Unknown();

    QString m_iconFolder;
    std::shared_ptr<c32bppDIB> m_unknown;
    std::shared_ptr<c32bppDIB> m_empty;
};
