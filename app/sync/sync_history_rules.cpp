/*
 * Turns a stored sync conflict into the texts that describe it: title, origin, date, field lines
 * and the question asked before recovering it. The functions share no state; those that need the
 * record parse it afresh through recordOf, and the wording follows the selected app language.
 * Missing or unreadable data gives a neutral label or an empty result. recoverQuestion combines
 * the title, origin and date of the others into one message.
 */
#include "app/sync/sync_history_rules.h"

#include <array>
#include <cstdio>

#include "app/i18n/app_language.h"
#include "core/civil_time.h"
#include "core/json.h"
#include "core/log.h"
#include "core/text.h"

namespace app::sync {

namespace {

// The result is an object in every case, so callers look up keys and iterate without checking.
// Valid JSON of another type, such as an array, also ends as an empty object, but without a log
// entry.
core::Json recordOf(const SyncConflict& conflict) {
    try {
        core::Json record = core::parseJson(conflict.contents);
        if (record.is_object()) return record;
    } catch (const std::exception&) {
        // A conflict whose text is no record shows as an empty one.
        core::logCaught("tolvek.sync", "reading the record of a sync conflict");
    }
    return core::Json::object();
}

// Each label is its own tr call, so the translation check sees every one.
std::optional<std::string> fieldLabel(const std::string& key) {
    if (key == "amount") return tr("Valor em ienes");
    if (key == "date") return tr("Data");
    if (key == "contact") return tr("Cliente ou fornecedor");
    if (key == "category") return tr("Classificação fiscal");
    if (key == "portuguese") return tr("Descrição em português");
    if (key == "japanese") return tr("Descrição em japonês");
    if (key == "opening") return tr("Saldo inicial");
    if (key == "wifiDeleted") return tr("Excluído");
    if (key == "usage") return tr("Modo de uso");
    // Having no label matters to fieldLines, which then skips the field or, for a fiscal record,
    // shows its raw key.
    return std::nullopt;
}

std::string usageText(const std::string& value) {
    const std::string language = AppLanguage::selected();
    // The three arrays run in parallel, so a new language goes into each at the same position. For
    // "ja" the index is 3, and "commercial" gives "事業用". An unlisted language or another value
    // falls through to the stored text.
    static const std::array<const char*, 6> codes = {"pt", "es", "en", "ja", "vi", "zh"};
    static const std::array<const char*, 6> commercial = {"Comercial", "Comercial", "Commercial", "事業用", "Kinh doanh", "经营"};
    static const std::array<const char*, 6> personal = {"Doméstico", "Personal", "Personal", "家庭用", "Gia đình", "家庭"};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (language != codes[i]) continue;
        if (value == "commercial") return commercial[i];
        if (value == "personal") return personal[i];
    }
    return value;
}

// Strings appear without JSON quotes; everything else is shown as compact JSON, so a null reads
// "null".
std::string plain(const core::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    return core::compactJson(value);
}

std::string two(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

} // namespace

std::string conflictTitle(const SyncConflict& conflict) {
    // A description wins over a name, and the id is consulted only when the record has neither.
    const core::Json record = recordOf(conflict);
    if (auto description = core::stringAt(record, "description")) return *description;
    if (auto name = core::stringAt(record, "name")) return *name;
    // "fiscal-" is 7 characters long, so "fiscal-2024" gives "2024". An id that ends at the prefix
    // gives an empty year, since substr accepts a position equal to the length.
    if (core::startsWith(conflict.id, "fiscal-")) return tr("Dados fiscais {0}", {conflict.id.substr(7, 4)});
    if (core::startsWith(conflict.id, "declaracao-")) return tr("Declaração {0}", {conflict.id.substr(11, 4)});
    return tr("Cadastro");
}

std::string platformLabel(const std::optional<std::string>& platform) {
    // Lower-casing lets "Windows" match "windows"; a missing platform becomes an empty key and
    // gets the label for unidentified devices.
    const std::string key = core::toLowerUnicode(platform.value_or(""));
    if (key == "windows") return tr("Windows (PC)");
    if (key == "android") return tr("Android (Celular)");
    if (key == "pwa") return tr("Web (Navegador)");
    if (key == "ios") return tr("iOS (Celular)");
    if (key == "macos") return tr("macOS (PC)");
    if (key == "linux") return tr("Linux (PC)");
    return tr("Aparelho não identificado");
}

// The known names bypass tr and read the same in every language, unlike those of platformLabel. A
// new platform key has to be added to both functions.
std::string platformBadge(const std::optional<std::string>& platform) {
    const std::string key = core::toLowerUnicode(platform.value_or(""));
    if (key == "windows") return "PC Windows";
    if (key == "android") return "Android";
    if (key == "pwa") return "PWA / Web";
    if (key == "ios") return "iOS";
    if (key == "macos") return "PC macOS";
    if (key == "linux") return "PC Linux";
    return tr("Aparelho não identificado");
}

std::string originText(const SyncConflict& conflict) {
    // The platform is shown only beside a known origin; with any other value it is ignored, even
    // when present.
    if (conflict.origin == "local" || conflict.origin == "remote") {
        return tr("Origem: {0} · {1}", {platformLabel(conflict.platform),
                                        conflict.origin == "local" ? tr("Este aparelho") : tr("Outro aparelho")});
    }
    return tr("Origem: não registrada (versão antiga)");
}

std::string formatConflictDate(const std::optional<std::string>& date) {
    // A missing date and one that does not parse end in the same label.
    const std::optional<core::DateTime> moment = date ? core::DateTime::tryParse(*date) : std::nullopt;
    if (!moment) return tr("Data não registrada");
    const core::DateTime local = moment->toLocal();
    const std::string time = two(local.hour()) + ":" + two(local.minute());
    const std::string language = AppLanguage::selected();
    const std::string year = std::to_string(local.year());
    // For 5 March 2024 at 9:07 local time, Japanese and Chinese give "2024年3月5日 09:07", English
    // "2024-03-05 09:07" and the other languages "05/03/2024 09:07".
    if (language == "ja" || language == "zh") {
        return year + "年" + std::to_string(local.month()) + "月" + std::to_string(local.day()) + "日 " + time;
    }
    if (language == "en") return year + "-" + two(local.month()) + "-" + two(local.day()) + " " + time;
    return two(local.day()) + "/" + two(local.month()) + "/" + year + " " + time;
}

int itemCount(const SyncConflict& conflict) {
    int count = 0;
    // Kept in a variable because items() only refers to the object; a temporary could be gone
    // before the loop's first pass.
    const core::Json record = recordOf(conflict);
    for (const auto& item : record.items()) {
        // Only arrays directly in the record count, by their length: one of two entries and one of
        // three give 5, and an array nested inside them counts as a single entry.
        if (item.value().is_array()) count += int(item.value().size());
    }
    return count;
}

std::vector<std::string> fieldLines(const SyncConflict& conflict) {
    const bool fiscal = core::startsWith(conflict.id, "fiscal-");
    std::vector<std::string> lines;
    const core::Json record = recordOf(conflict);
    for (const auto& item : record.items()) {
        std::optional<std::string> label = fieldLabel(item.key());
        // Fiscal records show every key, labelled or not; other records show only the fields
        // fieldLabel knows.
        if (!label && !fiscal) continue;
        const std::string value = item.key() == "usage" && item.value().is_string()
                                      ? usageText(item.value().get<std::string>())
                                      : plain(item.value());
        lines.push_back(label.value_or(item.key()) + ": " + value);
    }
    return lines;
}

std::string recoverQuestion(const SyncConflict& conflict) {
    std::string origin = originText(conflict);
    // The translated origin may use an ASCII or a full-width colon. npos is the largest value, so
    // the minimum picks the first colon present, or npos when there is none.
    const std::size_t colon = std::min(origin.find(':'), origin.find("："));
    // Drops the label, so "Origem: Linux (PC) · Este aparelho" becomes "Linux (PC) · Este
    // aparelho". The full-width colon takes three bytes in UTF-8; skipping one would leave a
    // broken character at the front.
    if (colon != std::string::npos) origin = core::trimLeft(origin.substr(origin.compare(colon, 3, "：") == 0 ? colon + 3 : colon + 1));
    return tr("O registro “{0}” será atualizado com os valores desta cópia.", {conflictTitle(conflict)}) + "\n\n" +
           tr("Vai prevalecer a versão de: {0}, de {1}.", {origin, formatConflictDate(conflict.date)}) + "\n" +
           tr("A outra versão será substituída e a alteração será enviada aos aparelhos vinculados.");
}

} // namespace app::sync
