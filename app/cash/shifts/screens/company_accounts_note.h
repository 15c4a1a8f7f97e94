#pragma once
// The note on the company's bank accounts: their balances belong to the
// whole company, so they do not follow the chosen point. A rounded box with
// a bank pictogram, the bold title and one line of text; it holds no state.

#include <QFrame>

namespace nurv {

inline constexpr const char* kCompanyAccountsTitle = "Общие счета компании";
inline constexpr const char* kCompanyAccountsText = "СберБизнес и Т-Бизнес не зависят от выбранной точки.";

class CompanyAccountsNote : public QFrame {
public:
    explicit CompanyAccountsNote(QWidget* parent = nullptr);
};

}  // namespace nurv
