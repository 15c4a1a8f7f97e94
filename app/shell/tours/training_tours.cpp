/*
 * Holds the guided tours as plain data: six training tours and three what's-new tours. Small
 * builders make a GuideTarget, tap and manual turn it into a step, and wrappers such as evidence,
 * gone and skipWhen each fill one more field, so a step reads from the inside out. The quoted
 * labels and keys are the link to the screens: matchGuideTarget compares them character by
 * character, so a label changed on screen has to be changed here too. The catalogue functions
 * build new lists on each call, while whatsNewGuide keeps one controller for the whole process.
 */
#include "shell/tours/training_tours.h"

#include <utility>

namespace nurv {
namespace {

using F = NurvGuideFrame;

// Matches the whole trimmed text, not a part of it: "Выбрать" does not match "Выбрать велосипеды".
// The default frame grows from the label to the button or box around it.
GuideTarget text(std::string words, F frame = F::button) {
    GuideTarget t;
    t.text = std::move(words);
    t.frame = frame;
    return t;
}
// For labels that go on with a changing value, such as an amount or a count after the colon.
GuideTarget starting(std::string words, F frame = F::button) {
    GuideTarget t = text(std::move(words), frame);
    t.prefix = true;
    return t;
}
// For labels whose fixed part comes last. Do not combine it with a prefix: matchGuideTarget tests
// `prefix` first and would then ignore `suffix`.
GuideTarget ending(std::string words, F frame = F::button) {
    GuideTarget t = text(std::move(words), frame);
    t.suffix = true;
    return t;
}
// Takes the label just where it or one of its ancestors is a button. That keeps a heading or a
// sentence with the same words from being matched, as when a window title repeats the name of the
// button that opened it.
GuideTarget inButton(std::string words, F frame = F::button) {
    GuideTarget t = text(std::move(words), frame);
    t.buttonOnly = true;
    return t;
}
// Matches by the view's key alone, whatever text it shows, so the step survives a control whose
// label changes.
GuideTarget keyed(std::string key, F frame = F::button) {
    GuideTarget t;
    t.key = std::move(key);
    t.frame = frame;
    return t;
}
// The label may be the field's label or its hint text; matchGuideTarget accepts either.
GuideTarget field(std::string label) {
    GuideTarget t;
    t.fieldLabel = std::move(label);
    t.frame = F::field;
    return t;
}
// The icon repeats in the rows of a list. scanTourTargets goes through the tree in order and
// frames the first one that is in view and not disabled, so the step points at one row although
// the user may open another. The frame is left at the default of GuideTarget.
GuideTarget rowMenu() {
    GuideTarget t;
    t.icon = kRowMenuIcon;
    return t;
}
// The list frame outlines the scroll area around the checkboxes rather than one box, as any of
// them may be ticked. The scan passes over a checkbox that has no clipping ancestor.
GuideTarget anyCheckbox() {
    GuideTarget t;
    t.anyCheckbox = true;
    t.frame = F::list;
    return t;
}

GuidedTourStep tap(std::string title, std::string words, GuideTarget target) {
    GuidedTourStep s;
    s.title = std::move(title);
    s.text = std::move(words);
    s.target = std::move(target);
    s.advance = NurvGuideAdvance::tap;
    return s;
}
// Built on tap so that the common fields are filled in one place; just the way of advancing
// differs. It suits steps where the user reads, types or picks several things, so that no single
// press means the step is finished.
GuidedTourStep manual(std::string title, std::string words, GuideTarget target) {
    GuidedTourStep s = tap(std::move(title), std::move(words), std::move(target));
    s.advance = NurvGuideAdvance::manual;
    return s;
}
// The wrappers take the step by value, set one field and hand it on, so they can be nested in any
// order. Using the same wrapper twice keeps the outer value. The target given here is often the
// target of the following step, and then both have to be changed together.
GuidedTourStep evidence(GuidedTourStep s, GuideTarget next) {
    s.nextEvidence = std::move(next);
    return s;
}
// Used where success shows as something disappearing: a window title, a prompt such as "Выберите
// клиента", or the pressed button itself.
GuidedTourStep gone(GuidedTourStep s, GuideTarget target) {
    s.doneWhenGone = std::move(target);
    return s;
}
// Names something that shows the step's work is already done, for example "Закрыть смену" in the
// steps that open a shift.
GuidedTourStep skipWhen(GuidedTourStep s, GuideTarget target) {
    s.skipWhenPresent = std::move(target);
    return s;
}
// Marks steps whose target depends on the case at hand, such as a deposit or an extra payment that
// many rentals do not have.
GuidedTourStep optionalStep(GuidedTourStep s) {
    s.optional = true;
    return s;
}
// In this catalogue each hint sits on a tap step, the kind for which scanTourTargets reports a
// grey control apart from a usable one. The words should say what is still to be filled in.
GuidedTourStep hint(GuidedTourStep s, std::string words) {
    s.disabledHint = std::move(words);
    return s;
}

// The first step of both rental tours.
GuidedTourStep openRentalSection() {
    // The evidence is the button that issueRental uses as its next target. returnRental goes on
    // with "Активные" instead, so the button has to stand for the section as a whole and not just
    // for one tour.
    return evidence(tap("Откройте раздел «Прокат»", "Разделы программы — слева.", keyed("nurv3-nav-grp_rental")),
                    inButton("Новый прокат"));
}

GuidedTour openShift() {
    // The menu offers "Закрыть смену" while a shift is open, so its presence lets the later steps
    // be skipped when there is nothing left to open.
    const GuideTarget closeShift = text("Закрыть смену");
    GuidedTourStep look = skipWhen(manual("Посмотрите, сколько должно быть в кассе",
                                          "Столько наличных осталось с прошлой смены. В настоящей работе их "
                                          "пересчитывают перед началом дня.",
                                          starting("По системе:")),
                                   closeShift);
    // Both answers to the cash count are named, because the text of the last step explains the
    // two. keepVisible has no wrapper, so it is set on a named step before the list below copies
    // that step.
    look.keepVisible = {inButton("В кассе расхождение"), inButton("Сумма сходится")};
    // The values go in order: id, title, subtitle, steps, closing text. The last step has the same
    // button as target and as doneWhenGone: the window closing takes the button away. The exact
    // match also keeps "Сумма сходится" apart from "Сумма сходится — закрыть" in closeShift.
    return {"open_shift",
            "Открыть смену",
            "С этого начинается рабочий день.",
            {
                evidence(tap("Нажмите на свой значок",
                             "Он справа вверху. В его меню — ваша точка, смена и выход из программы.",
                             keyed("nurv3-account")),
                         keyed("nurv3-shift-toggle")),
                skipWhen(evidence(tap("Выберите «Открыть смену»",
                                      "Пока смена не открыта, программа не принимает деньги и не выдаёт прокат.",
                                      text("Открыть смену")),
                                  inButton("Сумма сходится")),
                         closeShift),
                look,
                skipWhen(gone(tap("Нажмите «Сумма сходится»",
                                  "Смена откроется. Если в кассе другая сумма, нажимают «В кассе расхождение» — "
                                  "программа запишет разницу.",
                                  inButton("Сумма сходится")),
                              inButton("Сумма сходится")),
                         closeShift),
            },
            "Смена открыта: теперь можно выдавать прокат, принимать ремонт и продавать. Оплаты будут попадать в "
            "кассу сами."};
}

GuidedTour issueRental() {
    // "Добавить клиента" belongs to the rental form: it is the evidence here that the form has
    // opened, and the last step waits for it to go, which means the form has closed.
    GuidedTourStep newRental =
        evidence(tap("Нажмите «Новый прокат»", "Откроется окно оформления. Смена при этом должна быть открыта.",
                     inButton("Новый прокат")),
                 inButton("Добавить клиента"));
    // Covers the case where the press brings up a refusal instead of the form. The text sends the
    // user back to the tour that opens a shift, so it has to quote that tour's title as openShift
    // spells it.
    newRental.blockTarget = text("Операция не выполнена");
    newRental.blockText =
        "Смена ещё не открыта. Нажмите «Понятно», затем вернитесь «К списку» и пройдите «Открыть смену».";
    // The bicycle picker is tracked by its title "Выбор инвентаря": evidence that it opened in one
    // step, gone once the choice is confirmed. In between, "Выбрано: " ends in a space, so a
    // number has to follow before it matches. The row step is manual because several bicycles may
    // be marked. Group frames climb from a heading such as "Тариф" to a column of at least two
    // views, so the heading is outlined with its content.
    return {"issue_rental",
            "Выдать прокат",
            "Клиент, велосипед, тариф, оплата — и кнопка «Выдать».",
            {
                openRentalSection(),
                newRental,
                gone(manual("Нажмите на клиента в списке",
                            "Чтобы найти нужного, введите телефон или фамилию в поле «Поиск по телефону или ФИО» — "
                            "список под ним сократится. Человеку, который пришёл впервые, — кнопка «Добавить "
                            "клиента».",
                            text("Клиент", F::group)),
                     text("Выберите клиента")),
                evidence(tap("Нажмите «Выбрать велосипеды»",
                             "Откроется список свободной техники этой точки, с ценой. Постоянному клиенту программа "
                             "сама подставляет велосипед из его прошлого проката или похожий — в списке он уже "
                             "отмечен.",
                             inButton("Выбрать велосипеды")),
                         text("Выбор инвентаря")),
                evidence(manual("Нажмите на строку велосипеда",
                                "Справа в строке появится галочка. Можно отметить несколько единиц — они уйдут в "
                                "один прокат.",
                                text("Доступен", F::list)),
                         starting("Выбрано: ")),
                hint(gone(tap("Нажмите «Выбрать»",
                              "Отмеченная техника — строки с галочкой справа — перейдёт в окно проката.",
                              inButton("Выбрать")),
                          text("Выбор инвентаря")),
                     "Кнопка серая, пока ничего не отмечено. Нажмите на строку велосипеда — справа в ней появится "
                     "галочка."),
                manual("Проверьте тариф",
                       "Программа подставила тариф по категории велосипеда. Другой выбирают в этом же списке.",
                       text("Тариф", F::group)),
                gone(manual("Выберите способ оплаты",
                            "Раскройте список «Оплата»: наличные, карта или перевод. Без этого прокат не выдать.",
                            text("Оплата", F::group)),
                     text("Выберите оплату")),
                manual("Проверьте время и стоимость",
                       "Старт и финиш можно поправить. Сколько заплатит клиент, программа считает сама — сумма стоит "
                       "в этом же блоке.",
                       text("Время и стоимость", F::group)),
                optionalStep(manual("Отметьте залог, если клиент его оставляет",
                                    "Нажмите на эту строку — появится галочка и поле «Сумма залога»: впишите сумму. "
                                    "Программа напомнит о залоге при возврате. Залога нет — переходите к следующему "
                                    "шагу.",
                                    text("Клиент оставил денежный залог", F::card))),
                hint(gone(tap("Нажмите «Выдать»", "После этого велосипед занят, а оплата попадает в кассу.",
                              inButton("Выдать")),
                          inButton("Добавить клиента")),
                     "Кнопка серая, пока в окне заполнено не всё. Чего не хватает, написано слева внизу, под словом "
                     "«Итого»."),
            },
            "Прокат выдан: он в списке, велосипед занят, оплата учтена в смене. Записывать отдельно ничего не "
            "нужно."};
}

GuidedTour returnRental() {
    // The target is the first row although the text says the second one is preselected: the step
    // explains a choice between two rows, and alsoHighlight below adds the other.
    GuidedTourStep sum = manual("Выберите, по какой сумме закрыть",
                                "Выбрана вторая строка — сумма по изначальному расчёту. Если клиент катался дольше "
                                "или меньше оплаченного, нажмите на первую строку, «По фактическому времени»: "
                                "программа пересчитает сумму.",
                                starting("По фактическому времени", F::row));
    // Of these, the extra payment and the refund depend on how long the client rode, so they may
    // be missing from the window. The first is framed as a row to match the main target; the
    // amounts keep the default frame.
    sum.alsoHighlight = {starting("По изначальному расчету", F::row), starting("Доплата к получению"),
                         starting("Возврат клиенту")};
    // The optional steps follow the layout of one window but cover different outcomes: unpaid,
    // underpaid, overpaid, with a deposit. "Тип оплаты" and "Тип оплаты доплаты" must stay exact
    // matches, since a prefix match on the first would also take the second. In the same way
    // "Закрыть" does not match "Закрыть прокат". The targets spell "расчету" with "е" while the
    // explanations use "ё"; to the matcher these are different letters, so do not unify them.
    return {
        "return_rental",
        "Принять возврат",
        "Закрыть прокат, взять доплату и решить, что с залогом.",
        {
            openRentalSection(),
            tap("Нажмите «Активные»", "В списке останутся только те, кто сейчас катается.", inButton("Активные")),
            evidence(tap("Нажмите три точки у проката",
                         "Они справа в строке. В меню — всё, что можно сделать с прокатом.", rowMenu()),
                     text("Закрыть прокат")),
            evidence(tap("Выберите «Закрыть прокат»", "Откроется окно возврата с расчётом.", text("Закрыть прокат")),
                     starting("По изначальному расчету")),
            sum,
            optionalStep(manual("Выберите тип оплаты", "Прокат ещё не оплачен: наличные, карта или перевод.",
                                text("Тип оплаты", F::group))),
            optionalStep(manual("Выберите способ доплаты",
                                "Доплату клиент вносит наличными, картой или переводом — раскройте список.",
                                text("Тип оплаты доплаты", F::group))),
            optionalStep(manual("Выберите, как вернуть разницу",
                                "Клиент заплатил больше, чем вышло: раскройте список и выберите способ возврата.",
                                text("Способ возврата", F::group))),
            optionalStep(manual("Решите, что с залогом",
                                "Клиент оставлял денежный залог. Раскройте список «Что сделать с залогом»: "
                                "«Вернуть клиенту» или «Удержать залог». Если удерживаете, ниже впишите причину.",
                                starting("У клиента денежный залог", F::group))),
            hint(gone(tap("Нажмите «Закрыть»", "Велосипед снова свободен, а деньги учтены в кассе.",
                          inButton("Закрыть")),
                      starting("По изначальному расчету")),
                 "Кнопка серая, пока в окне выбрано не всё: способ оплаты или доплаты, способ возврата, что "
                 "сделать с залогом."),
        },
        "Прокат закрыт: велосипед снова свободен, деньги учтены в кассе."};
}

GuidedTour repair() {
    // The button is both target and doneWhenGone, as the form closes when the repair is created.
    // The hint sends the user back to the client field, whose label it quotes, so it changes
    // together with the field target below.
    GuidedTourStep create =
        hint(gone(tap("Нажмите «Создать ремонт»", "Ремонт появится в списке, его статус видят все сотрудники точки.",
                      inButton("Создать ремонт")),
                  inButton("Создать ремонт")),
             "Кнопка серая, пока не выбран клиент. Вернитесь к полю «Поиск клиента "
             "(телефон/ФИО)» вверху формы.");
    // The total is named so that the price of the order can be seen next to the button that
    // creates it.
    create.keepVisible = {field("Итого")};
    // The same row menu is opened twice, once to set the status and once to hand the bicycle over;
    // what differs is the evidence, a different menu entry each time. The suffix "выбрано: 0"
    // means that no service is ticked. It does not match a text ending in "выбрано: 10", because
    // the 1 stands between the space and the 0. "Выберите клиента перед созданием ремонта." is
    // matched whole, with its full stop.
    return {
        "repair",
        "Принять в ремонт и выдать",
        "Заказ с работами и запчастями — от приёма до выдачи.",
        {
            evidence(tap("Откройте раздел «Мастерская»", "Разделы программы — слева.", keyed("nurv3-nav-grp_workshop")),
                     inButton("Новый ремонт")),
            evidence(tap("Нажмите «Новый ремонт»", "Откроется форма заказа.", inButton("Новый ремонт")),
                     field("Поиск клиента (телефон/ФИО)")),
            gone(manual("Найдите клиента",
                        "Нажмите на это поле, начните вводить телефон или фамилию и выберите клиента в списке, "
                        "который раскроется под ним.",
                        field("Поиск клиента (телефон/ФИО)")),
                 text("Выберите клиента перед созданием ремонта.")),
            manual("Запишите, что принимаете",
                   "Что за техника: марка и модель, а если их не видно — хотя бы вид: горный, детский, электро. "
                   "По этим словам ремонт потом легко найти в списке.",
                   field("Велосипед")),
            manual("Запишите, на что жалуется клиент",
                   "Своими словами: что не так и что просили сделать. Мастер увидит это в заказе.",
                   field("Комментарий")),
            evidence(tap("Нажмите «Выбрать услуги»", "Работы берутся из списка услуг, цена у каждой уже стоит.",
                         inButton("Выбрать услуги")),
                     text("Выбор услуг")),
            gone(manual("Отметьте работы",
                        "Поставьте галочку у каждой работы, которую нужно сделать. Количество меняют в той же "
                        "строке справа.",
                        anyCheckbox()),
                 ending("выбрано: 0")),
            gone(tap("Нажмите «Готово»", "Отмеченные работы перейдут в заказ, стоимость сложится сама.",
                     inButton("Готово")),
                 text("Выбор услуг")),
            create,
            evidence(tap("Работа сделана: три точки у ремонта",
                         "Они справа в строке ремонта. Статус меняется в этом меню.", rowMenu()),
                     text("Статус: Готов")),
            tap("Выберите «Статус: Готов»", "Готовый ремонт ещё не выдан: выдача — отдельное действие.",
                text("Статус: Готов")),
            evidence(tap("Клиент пришёл: снова три точки", "Теперь выдаём велосипед — через то же меню.", rowMenu()),
                     text("Выдать велосипед")),
            hint(evidence(
                     tap("Выберите «Выдать велосипед»", "Откроется окно с суммой к доплате.", text("Выдать велосипед")),
                     starting("Дата выдачи:")),
                 "Пункт серый, пока программа отправляет прошлое действие. Закройте меню и откройте его снова "
                 "через пару секунд."),
            optionalStep(manual("Укажите, как клиент платит",
                                "Вся сумма «К доплате» стоит в первом способе. Если клиент платит частями — "
                                "впишите, сколько наличными, картой и переводом: «Выдать» станет доступна, когда "
                                "суммы сойдутся с остатком.",
                                field("Наличными"))),
            gone(tap("Нажмите «Выдать»", "Программа примет оплату и закроет ремонт.", inButton("Выдать")),
                 starting("Дата выдачи:")),
        },
        "Ремонт выдан: деньги в кассе, а работы и запчасти остались в истории заказа."};
}

GuidedTour shopSale() {
    // The sale window has no title to watch here, so the disappearance of the button itself marks
    // the sale as done.
    GuidedTourStep sell =
        gone(tap("Нажмите «Продать»", "Программа примет оплату и спишет товар со склада.", inButton("Продать")),
             inButton("Продать"));
    sell.keepVisible = {starting("Итого:")};
    // Each evidence up to the payment window is something the next stage needs: the category, a
    // button to add goods, the way to payment, the sell button. "Аксессуары ·" is a prefix because
    // more text follows the dot. Every priced product has its own "В корзину", so the step frames
    // the first one in view.
    return {"shop_sale",
            "Продать товар",
            "Корзина, оплата и остаток, который уменьшается сам.",
            {
                evidence(
                    tap("Откройте раздел «Магазин и склад»", "Разделы программы — слева.", keyed("nurv3-nav-grp_shop")),
                    starting("Аксессуары ·")),
                evidence(tap("Выберите «Аксессуары»",
                             "В списке останутся товары с ценой — у каждого есть кнопка «В корзину».",
                             starting("Аксессуары ·")),
                         inButton("В корзину")),
                evidence(tap("Нажмите «В корзину»",
                             "Кнопка есть у каждого товара с ценой. Так можно набрать несколько товаров.",
                             inButton("В корзину")),
                         inButton("Перейти к оплате")),
                evidence(
                    tap("Нажмите «Перейти к оплате»", "Корзина с суммой — внизу экрана.", inButton("Перейти к оплате")),
                    inButton("Продать")),
                manual("Проверьте способ оплаты",
                       "В списке «Оплата» стоят наличные. Карту или перевод выбирают здесь же.", field("Оплата")),
                sell,
            },
            "Товар продан: остаток на складе уменьшился сам, а продажа попала в кассу и в отчёт."};
}

GuidedTour closeShift() {
    // The mirror of openShift: "Открыть смену" in the menu means that the shift is already closed,
    // so the steps after the first can be skipped.
    const GuideTarget openShiftText = text("Открыть смену");
    GuidedTourStep count = skipWhen(manual("Сверьте наличные",
                                           "Сверху — сколько программа ждёт в кассе. В настоящей работе наличные "
                                           "пересчитывают; если сумма другая, её вписывают в поле «Фактически "
                                           "пересчитано в кассе».",
                                           field("Фактически пересчитано в кассе")),
                                    openShiftText);
    // The expected amount is highlighted along with the input, because the step asks the user to
    // compare the two.
    count.alsoHighlight = {starting("Ожидается:")};
    // The first step leads to the same keyed menu entry as in openShift. A key fits there because
    // the entry's text depends on the state of the shift, while the steps that follow go by that
    // text.
    return {
        "close_shift",
        "Закрыть смену и посмотреть отчёт",
        "Сверка наличных вечером и итог дня.",
        {
            evidence(tap("Нажмите на свой значок", "Смена закрывается там же, где открывалась, — справа вверху.",
                         keyed("nurv3-account")),
                     keyed("nurv3-shift-toggle")),
            skipWhen(evidence(tap("Выберите «Закрыть смену»",
                                  "Программа покажет, сколько наличных должно быть в кассе.", text("Закрыть смену")),
                              inButton("Сумма сходится — закрыть")),
                     openShiftText),
            count,
            skipWhen(gone(tap("Нажмите «Сумма сходится — закрыть»",
                              "Смена закроется, и откроется вечерний отчёт. Если в кассе другая сумма, нажимают «В "
                              "кассе расхождение».",
                              inButton("Сумма сходится — закрыть")),
                          inButton("Сумма сходится — закрыть")),
                     openShiftText),
        },
        "Смена закрыта. Вечерний отчёт открылся сам: выручка, расходы, прокаты, ремонты и продажи за день уже "
        "собраны."};
}

// The four steps every what's-new tour begins with: to the workshop list and
// the menu of one repair.
std::vector<GuidedTourStep> toRepairMenu() {
    // This button stands for the open repair list: the first two steps end on it or are skipped
    // when it is already there.
    const GuideTarget newRepair = inButton("Новый ремонт");
    // The steps shorten themselves to fit where the user starts. In another section all of them
    // may apply; on the list with rows in view, the first three are skipped and just the menu step
    // is left. The filter step is for a list that shows no rows, hence rowMenu as both its
    // evidence and its skip condition. The last step has no skip condition, since the steps added
    // by whatsNewTour point at entries of the menu it opens.
    return {
        skipWhen(evidence(tap("Откройте «Мастерская»", "Раздел слева, в нём список ремонтов.",
                              keyed("nurv3-nav-grp_workshop")),
                          keyed("nurv3-screen-workshop")),
                 newRepair),
        skipWhen(evidence(tap("Откройте вкладку «Мастерская»", "Здесь ремонты точки: принятые, в работе и готовые.",
                              keyed("nurv3-screen-workshop")),
                          newRepair),
                 newRepair),
        skipWhen(
            evidence(tap("Нажмите «Сброс фильтров»", "В списке не видно ремонтов из-за фильтров: так появятся все.",
                         inButton("Сброс фильтров")),
                     rowMenu()),
            rowMenu()),
        evidence(tap("Откройте меню ремонта",
                     "Нажмите «⋮» в строке ремонта — или правой кнопкой мыши по самой строке. Нужен хотя бы один "
                     "ремонт в списке.",
                     rowMenu()),
                 text("Отменить ремонт")),
    };
}

GuidedTour whatsNewTour(std::string id, std::string title, std::string subtitle, std::vector<GuidedTourStep> own,
                        std::string completion) {
    // The shared steps have to come first, as the tour's own ones need the repair menu open. `own`
    // is a copy belonging to this call, so its steps can be moved out.
    std::vector<GuidedTourStep> steps = toRepairMenu();
    for (GuidedTourStep& step : own) steps.push_back(std::move(step));
    return {std::move(id), std::move(title), std::move(subtitle), std::move(steps), std::move(completion)};
}

}  // namespace

std::vector<GuidedTour> whatsNewTourCatalogue() {
    // The own steps are all manual: they explain menu entries without asking for them to be
    // pressed, which would close the menu or start a real operation. Their texts must equal the
    // menu entries to the last character, including the "…" in "Принять предоплату…". The receipt
    // step is optional because that entry exists just where the cash register is connected.
    return {
        whatsNewTour(
            "3.0.41.prepayment", "Предоплата за ремонт", "Деньги до выдачи закрепляются за ремонтом.",
            {manual("Пункт «Принять предоплату…»",
                    "Откроет окно: сумма — не больше остатка, и способ — наличные, карта или перевод. Где касса "
                    "подключена к NURV, карта проходит через терминал, а на наличные сразу пробивается чек. Пункт "
                    "серый, если ремонт уже оплачен целиком, гарантийный или без клиента.",
                    text("Принять предоплату…")),
             manual("Если клиент передумал",
                    "«Отменить ремонт» вернёт предоплату тем же путём — наличными, на карту или переводом. На баланс "
                    "клиента предоплата не возвращается.",
                    text("Отменить ремонт"))},
            "Предоплату можно принимать несколько раз, каждая уменьшает остаток. Работы и запчасти в карточке можно "
            "менять дальше — предоплата остаётся, а сумма ремонта не может стать меньше неё. Принять предоплату можно "
            "только на компьютере."),
        whatsNewTour(
            "3.0.41.issue_split", "Выдача ремонта: наличные, карта, перевод",
            "Остаток можно принять несколькими способами сразу.",
            {manual("Пункт «Выдать велосипед»",
                    "В окне выдачи видно, сколько «Предоплачено» и сколько «К доплате». Впишите, сколько "
                    "наличными, сколько картой и сколько переводом: «Выдать» включится, когда суммы сойдутся "
                    "с остатком.",
                    text("Выдать велосипед"))},
            "Карта проходит через терминал, на наличные пробивается чек, перевод — без чека. С телефона "
            "(Android 3.0.25) ремонт с предоплатой тоже выдаётся: окно покажет предоплату и остаток к оплате."),
        whatsNewTour("3.0.41.receipt_again", "Пробить чек ещё раз", "Если чек через кассу не пробился.",
                     {optionalStep(manual("Пункт «Пробить чек ещё раз»",
                                          "Если чек по оплате или возврату через кассу не пробился — нажмите его: NURV "
                                          "пробьёт непробитые чеки этого ремонта.",
                                          text("Пробить чек ещё раз")))},
                     "Пункт есть там, где касса точки подключена к NURV. Он есть и в меню проката, а в магазине — "
                     "кнопка на карточке продажи. NURV покажет, какие чеки не пробиты, и пробьёт их по очереди."),
    };
}

GuidedTourController makeWhatsNewController(bool available) {
    // The availability comes in as a parameter, so a controller can be built with either value
    // without touching the shared one below. The release named in this heading also appears in the
    // tour ids above, so a new release means changing both.
    return GuidedTourController(whatsNewTourCatalogue(), available, "Что нового в 3.0.41",
                                "Покажу на экране, где новые кнопки, и объясню рядом. Ничего не нажимается за вас и "
                                "ничего не записывается. Шаг можно пропустить. Вернуться к списку — «Быстрые "
                                "действия» (молния вверху) → «Что нового».",
                                "Не показывать");
}

GuidedTourController& whatsNewGuide() {
    // Created on the first call and kept until the process ends; whatsNewEnabled is read at that
    // moment, and a later change to it would have no effect. Callers share this object through the
    // reference, so progress made through one is seen by the others.
    static GuidedTourController guide = makeWhatsNewController(whatsNewEnabled);
    return guide;
}

std::vector<GuidedTour> trainingTourCatalogue() {
    // The order follows a working day. The shift comes first because issuing a rental needs an
    // open one, as the text in issueRental says, and closing comes last because its report sums up
    // what the tours in between have done.
    return {openShift(), issueRental(), returnRental(), repair(), shopSale(), closeShift()};
}

}  // namespace nurv
