// The labour time estimated from a service's words, and the stored minutes
// that win over it.

#include "repairs/operations/catalog/service_labour_minutes.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

TEST(ServiceLabourMinutes, EstimateFromTheWords) {
    struct Case {
        const char* text;
        std::int64_t minutes;
    };
    for (const Case& c :
         {Case{"ТО лайт", 90}, Case{"Сезонное ТО", 240}, Case{"Полное техобслуживание", 240}, Case{"ТО", 90},
          Case{"Tune-up basic", 90}, Case{"Лёгкое то велосипеда", 90}, Case{"Диагностика", 15},
          Case{"Замена камеры ножной", 35}, Case{"Замена покрышки", 25}, Case{"Камера 26", 25}, Case{"Спицы", 35},
          Case{"Правка колеса", 45}, Case{"Прокачка тормоза гидравлика", 60}, Case{"Тормозные колодки", 20},
          Case{"Тормоз", 25}, Case{"Настройка переключателей", 30}, Case{"Цепь", 25}, Case{"Кассета", 30},
          Case{"Каретка", 45}, Case{"Рулевая колонка", 60}, Case{"Педали", 30}, Case{"Крылья", 45},
          Case{"Сборка велосипеда", 90}, Case{"Прочее", 30},
          // "то" inside a word is no maintenance.
          Case{"Работа с тормозом", 25}, Case{"Установка фото", 30}, Case{"", 30}}) {
        EXPECT_EQ(estimateServiceLaborMinutes(c.text), c.minutes) << c.text;
    }
}

TEST(ServiceLabourMinutes, StoredMinutesWinOverTheEstimate) {
    ServiceRecord service;
    service.name = "Сезонное ТО";
    service.labor_minutes = 20;
    EXPECT_EQ(serviceLaborMinutes(service), 20);
    service.labor_minutes = 0;
    EXPECT_EQ(serviceLaborMinutes(service), 240);
    // The description and the category count as words too.
    service.name = "Работа";
    service.description = "замена";
    service.category = "Камеры";
    service.labor_minutes = -5;
    EXPECT_EQ(serviceLaborMinutes(service), 25);
}

}  // namespace
}  // namespace nurv::testing
