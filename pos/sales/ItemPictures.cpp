/*
 * Turns an item's stored bytes into a picture, or into one of two fallbacks made on first use. No
 * bytes give Unknown(), unreadable bytes give Empty(), and a successful load gets a picture of its
 * own.
 */
#include "ItemPictures.h"

#include "ModuleTavlo.h"
#include "c32bppDIB.h"

#include <span>

namespace {

std::shared_ptr<c32bppDIB> Empty_Picture()
{
    auto dib = std::make_shared<c32bppDIB>();
    dib->InitializeDIB(64, 64);
    return dib;
}

} // namespace

std::shared_ptr<c32bppDIB> ItemPictures::Empty()
{
    if (!m_empty)
        m_empty = Empty_Picture();
    return m_empty;
}

std::shared_ptr<c32bppDIB> ItemPictures::Unknown()
{
    if (!m_unknown) {
        // Starts as an empty picture, so the result is not null even without an icon folder.
        m_unknown = Empty_Picture();
        if (!m_iconFolder.isEmpty())
            m_unknown->LoadPicture_File(ModuleTavlo::Icon_Path(m_iconFolder, QStringLiteral("Unknown.png")).toStdString());
    }
    return m_unknown;
}

std::shared_ptr<c32bppDIB> ItemPictures::Load(const QByteArray& stored)
{
    if (stored.size() < 1)
        return Unknown();
    auto dib = Empty_Picture();
    // A failed load keeps the empty 64 x 64 picture.
    if (!dib->LoadPicture_Stream(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(stored.constData()), size_t(stored.size()))))
        return Empty();
    return dib;
}

bool ItemPictures::Is_Shared(const c32bppDIB* picture) const
{
    // Without the null test, a null picture would equal a fallback not made yet.
    return picture && (picture == m_unknown.get() || picture == m_empty.get());
}
