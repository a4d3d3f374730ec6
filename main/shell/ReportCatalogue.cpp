/*
 * Holds the fixed tree of the report centre: a root title and groups of reports, each report a
 * number with its Turkish title. Nothing is computed or loaded; callers read the table through a
 * reference and can tell reports apart by number, as no number occurs in two places.
 */
#include "ReportCatalogue.h"

namespace ReportCatalogue {

QString Root_Title()
{
    return QStringLiteral("Raporlar ve Analizler");
}

// The table is built on the first call and lives until the program ends, so references into it
// stay valid. The order of groups and reports is kept as written and does not follow the numbers:
// 107 stands before 106, and 504 before 501, so sorting by number would change the sequence
// callers receive.
const std::vector<Group>& Groups()
{
    // Titles as the report centre shows them.
    static const std::vector<Group> kGroups = {
        {QStringLiteral("Cari Hesap Raporları"),
         {{201, QStringLiteral("Cari Hesap Listeleri")},
          {202, QStringLiteral("Cari Hesap Hareketleri")},
          {203, QStringLiteral("Depozito Raporu")}}},
        {QStringLiteral("Sipariş Listeleri"),
         {{111, QStringLiteral("Sipariş Fiş Listesi")},
          {112, QStringLiteral("Ürün Detaylı Sipariş Fiş Listesi")},
          {113, QStringLiteral("Ürün Sipariş Detayları Listesi")}}},
        {QStringLiteral("Sipariş Analizleri"),
         {{107, QStringLiteral("Sipariş/Satış Toplam Raporları")},
          {106, QStringLiteral("Ürün Sipariş/Satış Dağılımları")},
          {301, QStringLiteral("Müşteri Sipariş Eğilimi Analizleri")},
          {302, QStringLiteral("Çapraz Satış Analizi")}}},
        {QStringLiteral("Teslimat Planları"),
         {{150, QStringLiteral("Ayrıntılı Teslimat Planı")}, {151, QStringLiteral("İcmal Teslimat Planı")}}},
        {QStringLiteral("Stok Raporları"),
         {{504, QStringLiteral("Stok Fiş Listesi")},
          {503, QStringLiteral("Stok Hareket Raporu")},
          {501, QStringLiteral("Stok Envanteri (Depo Durum Raporu)")},
          {502, QStringLiteral("Stok Maliyet/Karlılık Analizi")}}},
        {QStringLiteral("Kasa Raporları"),
         {{401, QStringLiteral("Kasa defteri dökümü")},
          {402, QStringLiteral("Kasa Hareket Raporu")},
          {403, QStringLiteral("Gün İcmali")}}},
        {QStringLiteral("KDV Raporları"),
         {{410, QStringLiteral("KDV Raporu (Hesaplanan KDV/İndirilecek KDV)")},
          {411, QStringLiteral("KDV Toplamları")},
          {412, QStringLiteral("Oran Bazında Satışlar ve KDV Tahakkukları")}}},
    };
    return kGroups;
}

} // namespace ReportCatalogue
