// Copying, sizing and swapping members of c32bppDIB.
#include "c32bppDIB.h"

#include "DrawingBridge.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

std::int32_t FloorToSize(double v)
{
    return v >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(std::floor(v));
}

} // namespace

void c32bppDIB::ScaleImage(std::int32_t destWidth, std::int32_t destHeight, std::int32_t& newWidth,
                           std::int32_t& newHeight, std::int32_t ScaleMode) const
{
    if (!m_pixels)
        return;
    if (ScaleMode == 0 || ScaleMode == 1) {
        // The ratios are computed in double precision and kept in single precision.
        float xRatio = static_cast<float>(static_cast<double>(destWidth) / m_width);
        float yRatio = static_cast<float>(static_cast<double>(destHeight) / m_height);
        if (ScaleMode == 1 && xRatio > 1.0f && yRatio > 1.0f)
            xRatio = yRatio = 1.0f;
        const float ratio = std::min(xRatio, yRatio);
        newWidth = FloorToSize(static_cast<double>(m_width) * ratio);
        newHeight = FloorToSize(static_cast<double>(ratio) * m_height);
    } else if (ScaleMode == 2) {
        newWidth = destWidth;
        newHeight = destHeight;
    } else {
        newWidth = m_width;
        newHeight = m_height;
    }
}

void c32bppDIB::CopyImageTo(std::unique_ptr<c32bppDIB>& cDIBclass, std::int32_t newWidth, std::int32_t newHeight,
                            bool CopyOriginalFormat)
{
    if (!m_pixels)
        return;
    if (!cDIBclass) {
        auto target = std::make_unique<c32bppDIB>();
        target->m_gdiToken = m_gdiToken;
        target->setGDIplusEnabled(isGDIplusEnabled());
        target->m_highQuality = m_highQuality;
        cDIBclass = std::move(target);
    }
    CopyImageTo(*cDIBclass, newWidth, newHeight, CopyOriginalFormat);
}

void c32bppDIB::CopyImageTo(c32bppDIB& cDIBclass, std::int32_t newWidth, std::int32_t newHeight,
                            bool CopyOriginalFormat)
{
    // Initialising the target would discard the source when they are one instance.
    if (!m_pixels || &cDIBclass == this || newWidth == INT32_MIN || newHeight == INT32_MIN)
        return;
    if (newWidth == 0)
        newWidth = m_width;
    if (newHeight == 0)
        newHeight = m_height;
    const std::int32_t width = std::abs(newWidth), height = std::abs(newHeight);
    cDIBclass.m_gdiToken = m_gdiToken;
    if ((cDIBclass.Width() != width || cDIBclass.Height() != height) && !cDIBclass.InitializeDIB(width, height))
        return;
    if (newWidth == m_width && newHeight == m_height)
        std::memcpy(cDIBclass.BitsPointer(), m_pixels.get(), static_cast<std::size_t>(scanWidth()) * m_height);
    else
        drawInto(cDIBclass, newWidth, newHeight, isGDIplusEnabled(), true);
    cDIBclass.m_alpha = m_alpha;
    cDIBclass.m_imageType = m_imageType;
    if (CopyOriginalFormat)
        cDIBclass.SetSourceBytes(m_sourceBytes);
}

bool c32bppDIB::drawInto(c32bppDIB& target, std::int32_t newWidth, std::int32_t newHeight, bool throughBridge,
                         bool smooth)
{
    if (throughBridge) {
        // The bridge draws over what the target holds, so that is cleared first (its kind and
        // alpha switch stay).
        const bool alpha = target.m_alpha;
        const std::int32_t imageType = target.m_imageType;
        target.EraseDIB();
        target.m_alpha = alpha;
        target.m_imageType = imageType;
        const SelectedInDC selected(this);
        if (paintThroughBridge(nullptr, &target, 0, 100, 0, 0, newWidth, newHeight, 0, 0, m_width, m_height, smooth,
                               -1, 0))
            return true;
    }
    WorkImage none, flipped;
    float lightness = 0;
    std::int32_t srcX = 0, srcY = 0, width = newWidth, height = newHeight;
    if (newWidth < 0 || newHeight < 0) {
        if (std::abs(newWidth) == m_width && std::abs(newHeight) == m_height)
            return MirrorPixels(srcX, srcY, m_width, m_height, width, height, none, &target, lightness);
        // The mirroring stage does not scale: flip first, then scale the flipped copy.
        if (!MirrorPixels(srcX, srcY, m_width, m_height, width, height, flipped, nullptr, lightness))
            return false;
    }
    return StretchPixels(none, flipped, &target, 0, 0, m_width, m_height, 0, 0, width, height, lightness);
}

bool c32bppDIB::Resize(std::int32_t newWidth, std::int32_t newHeight)
{
    if (!m_pixels || newWidth == INT32_MIN || newHeight == INT32_MIN)
        return false;
    if (newWidth == 0)
        newWidth = m_width;
    if (newHeight == 0)
        newHeight = m_height;
    if (newWidth == m_width && newHeight == m_height)
        return true;

    // Drawn into a new bitmap first, so that a failure keeps the picture.
    c32bppDIB work;
    if (!work.InitializeDIB(std::abs(newWidth), std::abs(newHeight)))
        return false;

    // The bridge draws, smoothly only with HighQualityInterpolation; without it a mirrored
    // picture, or one the blending path cannot take, is left to the own stages.
    const bool throughBridge = isGDIplusEnabled()
        && (m_highQuality || (newWidth > 0 && newHeight > 0 && isAlphaBlendFriendly()));
    const bool drawn = drawInto(work, newWidth, newHeight, throughBridge, m_highQuality);
    if (!drawn)
        return false;
    const bool selected = DCSelected();
    adoptPixels(work);
    if (selected)
        LoadDIBinDC(true);
    return true;
}

void c32bppDIB::adoptPixels(c32bppDIB& from)
{
    // The contexts stay with their instances, so neither bitmap may stay selected.
    LoadDIBinDC(false);
    from.LoadDIBinDC(false);
    m_keptBridge.reset();
    from.m_keptBridge.reset();
    m_pixels.swap(from.m_pixels);
    std::swap(m_width, from.m_width);
    std::swap(m_height, from.m_height);
}

void c32bppDIB::SwapDIBs(c32bppDIB* SwapFromDIB)
{
    if (SwapFromDIB == nullptr || SwapFromDIB == this)
        return;
    adoptPixels(*SwapFromDIB);
    std::swap(m_imageType, SwapFromDIB->m_imageType);
    std::swap(m_alpha, SwapFromDIB->m_alpha);
    m_sourceBytes.swap(SwapFromDIB->m_sourceBytes);
}
