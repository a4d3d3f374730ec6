/*
 * Turns a page number into its Turkish title through a fixed array; the number is the index, so
 * the array must keep the order of the Page enum.
 */
#include "SettingsHost.h"

namespace SettingsHost {

QString Page_Title(int page)
{
    static const char* const titles[kPages] = {"Araçlar, Çalışanlar, Teslimatçılar ve Program Kullanıcıları",
                                               "Bölgeler ve Müşteri Kategorileri",
                                               "Ürün ve Hizmet Departmanları",
                                               "Salon ve Masa Tanımları",
                                               "Ayarlar ve Tercihler",
                                               "Ürün ve Hizmet Tanımları",
                                               "Ambar ve Depo Tanımları",
                                               "Toplu Sevkiyat Grupları"};
    // The range test guards the array: 7 gives the last title, 8 and -1 an empty string.
    return page >= 0 && page < kPages ? QString::fromUtf8(titles[page]) : QString();
}

} // namespace SettingsHost
