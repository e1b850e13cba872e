/*
 * Suggests a bookkeeping category for an entry from its text and its activity, gives categories
 * their labels, and finds the activity that fits a chosen category. Text and keywords pass through
 * the same normalization, and suggestCategory answers only when a single category remains.
 * suggestActivityCategory and suggestExpenseItemCategory put more certain sources before that
 * search and a default after it, and activityForCategory uses them to see whether the current
 * activity already fits. The tables are built on first use and then stay constant. Their Japanese
 * keys are compared exactly, so a key must be spelled alike everywhere.
 */
#include "app/books/classifications.h"

#include <set>

#include "app/i18n/nta_names.h"
#include "app/i18n/app_language.h"
#include "core/text.h"

namespace app {

namespace {

// The key doubles as a search pattern beside the keywords. Keywords may be written with accents
// and capitals, because suggestCategory normalizes them before searching.
struct Offered {
    const char* key;
    const char* description;
    std::vector<const char*> keywords;
};

// categoriesFor returns the rows in the order written here, and the same holds for the expenses.
const std::vector<Offered>& offeredIncome() {
    static const std::vector<Offered> rows{
        {"売上（収入）金額", "Vendas e serviços",
         {"venda de mercadorias", "venda de produtos", "prestação de serviço", "prestação de serviços",
          "serviço de reparo", "serviço de guincho", "売上高"}},
        {"その他の収入", "Outras receitas da atividade", {}},
    };
    return rows;
}

// A row with an empty keyword list can still be suggested, but only when the text contains its
// key.
const std::vector<Offered>& offeredExpenses() {
    static const std::vector<Offered> rows{
        {"仕入金額", "Compras para revenda ou produção",
         {"compra para revenda", "mercadoria para revenda", "matéria prima"}},
        {"給料賃金", "Salários e remunerações",
         {"salário de funcionário", "salários de funcionários", "folha de pagamento", "bônus de funcionários"}},
        {"外注工賃", "Mão de obra terceirizada", {"serviço terceirizado", "subcontratação"}},
        {"地代家賃", "Aluguel de imóveis e terrenos", {"aluguel", "家賃"}},
        {"利子割引料", "Juros e descontos financeiros", {"juros de empréstimo comercial"}},
        {"租税公課", "Impostos e taxas",
         {"imposto veicular", "imposto do carro", "imposto sobre a atividade", "imposto sobre imóvel",
          "selo fiscal", "自動車税", "固定資産税", "印紙税"}},
        {"荷造運賃", "Embalagem e frete", {"frete", "embalagem", "envio de encomenda", "送料", "梱包"}},
        {"水道光熱費", "Água, luz e gás",
         {"conta de água", "conta de luz", "conta de gás", "energia elétrica", "conta da água", "conta da luz",
          "ガス代", "電気代", "水道代"}},
        {"旅費交通費", "Viagens e transporte",
         {"passagem de trem", "passagem de ônibus", "táxi", "pedágio", "電車代", "バス代"}},
        {"通信費", "Comunicações",
         {"internet", "telefone", "celular", "banda larga", "インターネット", "携帯電話"}},
        {"広告宣伝費", "Publicidade", {"publicidade", "propaganda", "panfleto", "チラシ"}},
        {"接待交際費", "Representação e recepção", {"recepção de clientes"}},
        {"損害保険料", "Seguro de danos", {"seguro contra incêndio", "seguro de danos"}},
        {"修繕費", "Reparos", {"reparo de equipamento", "conserto de máquina", "機械修理"}},
        {"消耗品費", "Materiais de consumo",
         {"papelaria", "material de escritório", "cartucho de tinta", "事務用品"}},
        {"福利厚生費", "Benefícios a funcionários",
         {"benefício a funcionários", "shakai hoken patronal", "shakai hoken parcela da empresa",
          "seguro desemprego patronal", "seguro desemprego parcela da empresa", "社会保険料 事業主負担分",
          "雇用保険料 事業主負担分"}},
        {"専従者給与", "Remuneração de familiar que trabalha no negócio", {}},
        {"雑費", "Despesas diversas", {}},
    };
    return rows;
}

const std::vector<Offered>& offered(bool isIncome) { return isIncome ? offeredIncome() : offeredExpenses(); }

// Keys that older entries may still carry, with the description they are
// shown under.
const CategoryMap& olderKeys(bool isIncome) {
    // These keys are read for labels alone; categoriesFor and suggestCategory do not offer them.
    // "給与所得" stands in both maps with different texts, so the direction has to be right.
    static const CategoryMap income{
        {"製造", "Fabricação"},          {"車検", "Inspeção veicular"}, {"修理", "Reparo"},
        {"板金・塗装", "Funilaria e pintura"}, {"レッカー", "Guincho"},      {"中古部品", "Peças usadas"},
        {"車販売", "Venda de veículos"},  {"木製品", "Produtos de madeira"}, {"占い", "Adivinhação"},
        {"儀式", "Rituais"},             {"お払い", "Pagamentos"},       {"給与所得", "Rendimentos salariais"},
    };
    static const CategoryMap expenses{
        {"作業費", "Custos de produção"},
        {"新聞図書費", "Jornais e livros"},
        {"外注費", "Serviços terceirizados"},
        {"給与所得", "Salários (conforme a planilha)"},
        // What the store writes on the payment entry of an asset's purchase.
        {"固定資産の取得", "Aquisição de bem do ativo fixo"},
    };
    return isIncome ? income : expenses;
}

struct FixedItem {
    std::vector<const char*> ids;
    const char* key;
};

// Ties activity ids to a category without looking at any text. An id belongs in one row only,
// since the first match wins, and each key here is also a key of offeredExpenses.
const std::vector<FixedItem>& expenseItems() {
    static const std::vector<FixedItem> rows{
        {{"internet", "telefone", "dominio-hospedagem"}, "通信費"},
        {{"energia", "agua", "gas"}, "水道光熱費"},
        {{"aluguel"}, "地代家賃"},
        {{"escritorio", "uniforme-equipe"}, "消耗品費"},
        {{"ingredientes", "materia-prima", "mercadoria-revenda"}, "仕入金額"},
        {{"transporte-pago", "pedagio-empresa", "transporte-equipe", "combustivel-empresa"}, "旅費交通費"},
        {{"salarios-equipe", "bonus-equipe"}, "給料賃金"},
        {{"shakai-patronal", "seguro-emprego", "seguro-acidente"}, "福利厚生費"},
        {{"imposto-veicular", "imposto-atividade", "imposto-imovel", "selo-fiscal", "taxas-administrativas",
          "imposto-consumo", "taxa-inspecao-veicular", "imposto-peso-veicular"},
         "租税公課"},
        {{"manutencao-veicular", "pecas-veiculo"}, "修繕費"},
        {{"seguro-obrigatorio", "seguro-veicular", "seguro-empresa"}, "損害保険料"},
        {{"anuncios", "panfletos"}, "広告宣伝費"},
        {{"terceirizados"}, "外注工賃"},
        {{"embalagem-frete"}, "荷造運賃"},
    };
    return rows;
}

std::optional<std::string> fixedItemKey(std::string_view activityId) {
    for (const auto& row : expenseItems()) {
        for (const char* id : row.ids) {
            if (activityId == id) return std::string(row.key);
        }
    }
    return std::nullopt;
}

// Expects lower case, as normalizeClassificationText lowers the text first. It handles letters
// that carry their accent in one code point; separate combining marks are dropped by the caller.
char32_t foldAccent(char32_t c) {
    switch (c) {
    case U'á': case U'à': case U'â': case U'ã': case U'ä': return U'a';
    case U'é': case U'è': case U'ê': case U'ë': return U'e';
    case U'í': case U'ì': case U'î': case U'ï': return U'i';
    case U'ó': case U'ò': case U'ô': case U'õ': case U'ö': return U'o';
    case U'ú': case U'ù': case U'û': case U'ü': return U'u';
    case U'ç': return U'c';
    default: return c;
    }
}

// Keeps a to z, digits, the repeat mark 々, kana and CJK ideographs. Everything else separates
// words, so the key "売上（収入）金額" is searched as "売上 収入 金額", and the entry's text is split in the
// same way.
bool isKept(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == 0x3005 || (c >= 0x3040 && c <= 0x30FF) ||
           (c >= 0x3400 && c <= 0x9FFF);
}

// Decides how a pattern is searched. Japanese puts no spaces between words, so such a pattern may
// match anywhere, while others must stand as whole words.
bool holdsJapanese(std::string_view text) {
    for (char32_t c : core::codePoints(text)) {
        if (c >= 0x3040 && c <= 0x9FFF) return true;
    }
    return false;
}

bool isWordByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A boundary has a word byte on exactly one side, and the ends of the text count as non-word. The
// position may equal the text's size but not exceed it.
bool isBoundary(std::string_view text, std::size_t at) {
    bool before = at > 0 && isWordByte(static_cast<unsigned char>(text[at - 1]));
    bool after = at < text.size() && isWordByte(static_cast<unsigned char>(text[at]));
    return before != after;
}

// Bytes of non-ASCII characters are never word bytes: the boundary is ASCII-only.
bool standsAsWord(std::string_view text, std::size_t at, std::size_t length) {
    return isBoundary(text, at) && isBoundary(text, at + length);
}

// Byte positions in the normalized text, with end one past the last byte. suggestCategory compares
// these ranges to find matches that lie inside longer ones.
struct Match {
    std::string key;
    std::size_t start;
    std::size_t end;
};

void findMatches(std::string_view text, const std::string& key, const std::string& needle, bool anywhere,
                 std::vector<Match>& out) {
    // An empty needle would be found at every position without moving forward, and the loop would
    // not end.
    if (needle.empty()) return;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t at = text.find(needle, from);
        if (at == std::string_view::npos) return;
        if (anywhere || standsAsWord(text, at, needle.size())) {
            out.push_back({key, at, at + needle.size()});
            from = at + needle.size();
        } else {
            // A hit inside a longer word, such as "frete" in "fretes", is passed over by one byte,
            // so a later whole word is still found.
            from = at + 1;
        }
    }
}

// Does not normalize: both arguments must already be in normalized form.
bool containsWord(std::string_view text, std::string_view word) {
    std::vector<Match> found;
    findMatches(text, "", std::string(word), false, found);
    return !found.empty();
}

} // namespace

CategoryMap categoriesFor(bool isIncome) {
    CategoryMap map;
    for (const auto& row : offered(isIncome)) map.emplace_back(row.key, row.description);
    return map;
}

// Tries the NTA label first, then the offered categories, then the older keys. A key known to none
// of them is shown as it is, so an entry with an unfamiliar category still has a label.
std::string categoryLabel(bool isIncome, std::string_view key) {
    if (auto label = ntaLabel(key)) return *label;
    std::optional<std::string> description;
    for (const auto& row : offered(isIncome)) {
        if (key == row.key) description = row.description;
    }
    if (!description) {
        for (const auto& [older, text] : olderKeys(isIncome)) {
            if (key == older) description = text;
        }
    }
    if (!description) return std::string(key);
    return bilingual(key, *description);
}

// Gives lower-case words without accents, separated by single spaces: "Conta de Água!" becomes
// "conta de agua".
std::string normalizeClassificationText(std::string_view text) {
    std::string out;
    bool pendingSpace = false;
    for (char32_t c : core::codePoints(core::toLowerUnicode(text))) {
        c = foldAccent(c);
        // A combining accent is dropped without leaving a space, so a letter followed by a
        // separate accent gives the same result as the single accented character.
        if (c >= 0x0300 && c <= 0x036F) continue;
        if (!isKept(c)) {
            pendingSpace = true;
            continue;
        }
        // The space is written only when another kept character follows, so the result has none at
        // either end and no doubles.
        if (pendingSpace && !out.empty()) out.push_back(' ');
        pendingSpace = false;
        core::appendUtf8(out, c);
    }
    return out;
}

// Gives a category only if the text points to exactly one. "conta de luz e internet" finds both
// 水道光熱費 and 通信費, so nothing is suggested and the callers move on to their next source.
std::optional<std::string> suggestCategory(std::string_view text, bool isIncome) {
    const std::string normalized = normalizeClassificationText(text);
    if (normalized.empty()) return std::nullopt;
    // An inspection is booked in its parts, never as one expense.
    if (!isIncome && (containsWord(normalized, "shaken") || normalized.find("車検") != std::string::npos)) {
        return std::nullopt;
    }
    std::vector<Match> matches;
    for (const auto& row : offered(isIncome)) {
        std::vector<std::string> patterns{row.key};
        for (const char* keyword : row.keywords) patterns.emplace_back(keyword);
        for (const auto& pattern : patterns) {
            std::string needle = normalizeClassificationText(pattern);
            findMatches(normalized, row.key, needle, holdsJapanese(needle), matches);
        }
    }
    // A set, so several keywords of one category count as a single candidate.
    std::set<std::string> keys;
    for (const auto& m : matches) {
        bool covered = false;
        for (const auto& other : matches) {
            if (other.key == m.key) continue;
            // A match lying inside a strictly longer match of another category is dropped in
            // favour of the more specific phrase. Equal ranges do not cover each other, so both
            // keys stay and the answer is none.
            if (other.start <= m.start && other.end >= m.end && (other.start < m.start || other.end > m.end)) {
                covered = true;
                break;
            }
        }
        if (!covered) keys.insert(m.key);
    }
    if (keys.size() != 1) return std::nullopt;
    return *keys.begin();
}

// A fixed activity id outweighs the text: activity "internet" gives 通信費 even when the text says
// "aluguel". Next come the text, the activity's own names and, last, 雑費, so there is always a
// result.
std::string suggestExpenseItemCategory(const Activity& activity, std::string_view text) {
    if (auto key = fixedItemKey(activity.id)) return *key;
    if (auto key = suggestCategory(text, false)) return *key;
    if (auto key = suggestCategory(activity.portuguese + " " + activity.japanese, false)) return *key;
    return "雑費";
}

// A category set on the activity itself comes before everything else. Expenses then follow their
// own path, and income that matches nothing falls to sales.
std::string suggestActivityCategory(const Activity& activity, std::string_view text) {
    if (activity.fiscalCategory) return *activity.fiscalCategory;
    if (!activity.isIncome) return suggestExpenseItemCategory(activity, text);
    if (auto key = suggestCategory(text, true)) return *key;
    if (auto key = suggestCategory(activity.classificationLabel(), true)) return *key;
    return "売上（収入）金額";
}

// Finds an activity for the chosen category, changing the current one only where needed. Without a
// key, or when the current activity already leads to that category with this text, currentId is
// returned.
std::optional<std::string> activityForCategory(const std::optional<std::string>& key,
                                               const std::optional<std::string>& currentId,
                                               const ActivityMap& activities, std::string_view text) {
    if (!key) return currentId;
    if (currentId) {
        auto current = activities.find(*currentId);
        if (current != activities.end() && suggestActivityCategory(current->second, text) == *key) return currentId;
    }
    // Several activity ids lead to this category, so the salary activity is preferred over the
    // official one when it exists.
    if (*key == "給料賃金" && activities.count("salarios-equipe")) return std::string("salarios-equipe");
    std::string official = ntaActivityId(*key);
    if (activities.count(official)) return official;
    // No activity fits, so the current one stays although its category differs; it may also be
    // empty.
    return currentId;
}

// The prefix must agree with the ids used in the activity map, or the lookup in
// activityForCategory finds nothing. For example, 雑費 gives "nta-雑費".
std::string ntaActivityId(std::string_view key) { return "nta-" + std::string(key); }

} // namespace app
