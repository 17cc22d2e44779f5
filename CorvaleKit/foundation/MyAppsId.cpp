/*
 * Backs MyAppsId with one constant table. Each per-product method finds its row by a linear search
 * and reads a column, giving empty, standard or nullopt for unset or any value not in the table.
 * Subtitle and feature texts go through one function-local static per row and role, reached by row
 * index through a table of getter pointers, so each is looked up once. allCases and fromRawValue
 * derive from the same table.
 */
#include "CorvaleKit/foundation/MyAppsId.h"

#include <array>

#include "CorvaleKit/foundation/KitLocalizedString.h"

namespace corvale {

namespace {

// The order of rows sets the order of allCases and the index of each product's cached texts.
struct Row {
    MyAppsId::Value id;
    const char* word;  // the case's word; names its icon and screenshots
    const char* name;
    const char* emoji;
    int screenshotCount;
    MyAppsCardForm form;
    MyAppsIssue::Value issue;
};

// The catalogue's eight products, in declaration order.
constexpr std::array<Row, 8> kRows{{
    {MyAppsId::lumeno, "lumeno", "Lumeno", "🖼️", 3, MyAppsCardForm::standard, MyAppsIssue::lumeno},
    {MyAppsId::quillet, "quillet", "Quillet", "📝", 3, MyAppsCardForm::standard, MyAppsIssue::quillet},
    {MyAppsId::pavisto, "pavisto", "Pavisto", "🎬", 2, MyAppsCardForm::standard, MyAppsIssue::pavisto},
    {MyAppsId::tessary, "tessary", "Tessary", "🧩", 3, MyAppsCardForm::standard, MyAppsIssue::tessary},
    {MyAppsId::ondrell, "ondrell", "Ondrell", "🔊", 2, MyAppsCardForm::standard, MyAppsIssue::ondrell},
    {MyAppsId::marquin, "marquin", "Marquin", "📐", 1, MyAppsCardForm::singleScreenshot,
     MyAppsIssue::marquin},
    {MyAppsId::velloq, "velloq", "Velloq", "🗂️", 2, MyAppsCardForm::standard, MyAppsIssue::velloq},
    {MyAppsId::nimbrel, "nimbrel", "Nimbrel", "☁️", 3, MyAppsCardForm::standard, MyAppsIssue::nimbrel},
}};

// Linear search; null for unset, which has no row.
const Row* rowOf(MyAppsId id) {
    for (const auto& row : kRows)
        if (row.id == id) return &row;
    return nullptr;
}

// One text per product and role, each resolved at its first read.
template <std::size_t Index, bool Subtitle>
const std::string& productText() {
    // Initialised on first call, so the text keeps the language of that first read.
    static const std::string text = [] {
        const MyAppsId id(kRows[Index].id);
        return kitLocalizedString(Subtitle ? id.subtitleKey() : id.featuresKey());
    }();
    return text;
}

template <bool Subtitle, std::size_t... I>
const std::string& productTextAt(std::size_t index, std::index_sequence<I...>) {
    using Getter = const std::string& (*)();
    // One getter per row index, so a runtime index selects a distinct static text; the index is
    // always below kRows.size() because it comes from a row found in kRows.
    static constexpr Getter getters[] = {&productText<I, Subtitle>...};
    return getters[index]();
}

template <bool Subtitle>
const std::string& productText(MyAppsId id) {
    static const std::string none;
    const Row* row = rowOf(id);
    // unset and unknown values share one empty text instead of a lookup.
    if (!row) return none;
    return productTextAt<Subtitle>(static_cast<std::size_t>(row - kRows.data()),
                                   std::make_index_sequence<kRows.size()>{});
}

}  // namespace

std::optional<MyAppsId> MyAppsId::fromRawValue(std::int64_t rawValue) {
    // Checked first, since unset has no row.
    if (rawValue == 0) return MyAppsId(unset);
    // A raw value matching no product, e.g. 5, finds no row and gives nullopt.
    if (const Row* row = rowOf(static_cast<Value>(rawValue))) return MyAppsId(row->id);
    return std::nullopt;
}

const std::vector<MyAppsId>& MyAppsId::allCases() {
    static const std::vector<MyAppsId> all = [] {
        std::vector<MyAppsId> cases;
        for (const auto& row : kRows) cases.emplace_back(row.id);
        // unset goes after the eight rows, making nine cases.
        cases.emplace_back(unset);
        return cases;
    }();
    return all;
}

std::string MyAppsId::description() const {
    const Row* row = rowOf(*this);
    // E.g. quillet gives "📝 Quillet".
    return row ? std::string(row->emoji) + " " + row->name : "⚠️ Unset";
}

std::string MyAppsId::cardName() const {
    const Row* row = rowOf(*this);
    return row ? row->name : "";
}

std::string MyAppsId::icon() const {
    const Row* row = rowOf(*this);
    return row ? std::string("appIcon_") + row->word : "";
}

std::vector<std::string> MyAppsId::screenshots() const {
    std::vector<std::string> names;
    if (const Row* row = rowOf(*this))
        for (int n = 1; n <= row->screenshotCount; ++n)
            names.push_back(std::string("md-") + row->word + "-" + std::to_string(n));
    return names;
}

std::string MyAppsId::subtitleKey() const {
    const Row* row = rowOf(*this);
    // Built from the display name, not the word, e.g. "maTextQuilletSubTitle".
    return row ? std::string("maText") + row->name + "SubTitle" : "";
}

std::string MyAppsId::featuresKey() const {
    const Row* row = rowOf(*this);
    return row ? std::string("maText") + row->name + "Features" : "";
}

const std::string& MyAppsId::subtitleText() const { return productText<true>(*this); }
const std::string& MyAppsId::featuresText() const { return productText<false>(*this); }

MyAppsCardForm MyAppsId::cardForm() const {
    const Row* row = rowOf(*this);
    return row ? row->form : MyAppsCardForm::standard;
}

std::optional<MyAppsIssue> MyAppsId::issue() const {
    const Row* row = rowOf(*this);
    // The issue case comes from the row, not the product's position; the two enums list products
    // in different orders.
    return row ? std::optional<MyAppsIssue>(row->issue) : std::nullopt;
}

}  // namespace corvale
