/*
 * Loads a tax return's XML, rejects documents that break its rules, and turns elements into the
 * texts shown to the user. The constructor checks the raw text, parses it, indexes the ids and
 * then checks the references against that index, which resolved() later uses. Lookups go by local
 * name, so namespace prefixes do not matter, and run through walk(), which visits elements in
 * document order. display() joins split values such as dates and phone numbers, and fields() uses
 * it to list the values of the known forms.
 */
#include "app/forms/etax_document.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_set>

#include "app/i18n/formats.h"
#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"

namespace app {
namespace {

// Works on the raw text before parsing, so such a word inside a comment or a CDATA section counts
// as well. The words have to be listed in capitals, because only the document's letters are
// converted.
bool hasDeclaration(std::string_view text) {
    // "<!DOCTYPE" and "<!ENTITY" in any letter case, wherever they stand.
    constexpr std::array<std::string_view, 2> words{"DOCTYPE", "ENTITY"};
    for (std::size_t at = text.find("<!"); at != std::string_view::npos; at = text.find("<!", at + 1)) {
        const std::string_view rest = text.substr(at + 2);
        for (std::string_view word : words) {
            // Too little text left for this word; the test also keeps rest[i] within range below.
            if (rest.size() < word.size()) continue;
            bool same = true;
            for (std::size_t i = 0; i < word.size() && same; ++i) {
                const char c = rest[i];
                same = (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) == word[i];
            }
            if (same) return true;
        }
    }
    return false;
}

// "ID" wins over "id". A null result means that neither is there, which differs from an id that is
// present but empty.
const char* idOf(pugi::xml_node element) {
    if (const auto id = element.attribute("ID")) return id.value();
    if (const auto id = element.attribute("id")) return id.value();
    return nullptr;
}

// Depth first, parent before children; the start node itself is left out.
template <class Visit>
bool walk(pugi::xml_node start, Visit&& visit) {
    // Goes by links between nodes instead of recursion, so deep nesting does not use up the stack.
    // A visit that returns false ends the whole walk, and walk then returns false too.
    pugi::xml_node node = start.first_child();
    while (node) {
        if (node.type() == pugi::node_element && !visit(node)) return false;
        if (node.type() == pugi::node_element && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && node != start && !node.next_sibling()) node = node.parent();
        // The climb came back to the start node, so nothing below it is left; siblings of the
        // start are not visited.
        if (!node || node == start) break;
        node = node.next_sibling();
    }
    return true;
}

// Accepts one sign and then digits only: "-120" passes, while "", "+", "1,200" and "12.0" do not.
// Length is not limited, so a match may still be too large for an integer.
bool isWholeNumber(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An unknown code gives "", and display() then shows the date without an era name.
std::string eraName(std::string_view code) {
    if (code == "1") return "明治";
    if (code == "2") return "大正";
    if (code == "3") return "昭和";
    if (code == "4") return "平成";
    if (code == "5") return "令和";
    return {};
}

constexpr std::array<std::string_view, 15> formCodes{"KOA020", "KOA080", "KOA090", "KOC080", "KOA110",
                                                     "KOA130", "KOA210", "KOA220", "KOB560", "KOC020",
                                                     "KOB570", "KOB575", "KOB890", "KOB900", "KOC050"};
// Parts that display() joins into the value of their parent. fields() skips them, or a date would
// be listed once whole and again in pieces.
constexpr std::array<std::string_view, 11> componentNames{"era",      "yy",       "mm",   "dd",   "kubun_CD", "kubun_NM",
                                                          "tel1",     "tel2",     "tel3", "zip1", "zip2"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

// "gen:era" gives "era". The result is a view into the argument, which has to outlive it.
std::string_view localName(std::string_view qualified) {
    const std::size_t colon = qualified.find(':');
    // A colon first or last leaves no prefix or no local part: the name is kept whole.
    const bool prefixed = colon != std::string_view::npos && colon != 0 && colon + 1 < qualified.size();
    return prefixed ? qualified.substr(colon + 1) : qualified;
}

// Joins the text and CDATA of all descendants in document order, with nothing between them and
// without trimming: <a>1<b>2</b>3</a> gives "123". References are not followed; that is left to
// resolved().
std::string innerText(pugi::xml_node element) {
    std::string text;
    for (pugi::xml_node node = element.first_child(); node;) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) text += node.value();
        if (node.type() == pugi::node_element && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != element && !node.next_sibling()) node = node.parent();
        // The climb stops at the element itself, so text that follows it in its parent is not
        // picked up.
        if (node == element) break;
        node = node.next_sibling();
    }
    return text;
}

// Reads the labels and money names, and throws on a wrong type instead of skipping the entry, so a
// mistake in the table shows at load time. Other keys are ignored.
FiscalFieldTable FiscalFieldTable::fromText(std::string_view text) {
    const core::Json json = core::parseObject(text);
    const auto labels = json.find("labels");
    const auto money = json.find("money");
    if (labels == json.end() || !labels->is_object() || money == json.end() || !money->is_array())
        throw core::FormatException("Review field table: \"labels\" must be an object and \"money\" a list");
    FiscalFieldTable table;
    for (const auto& [name, label] : labels->items()) {
        if (!label.is_string()) throw core::FormatException("Review field table: label of " + name + " is not a text");
        table.labels.emplace(name, label.get<std::string>());
    }
    for (const auto& name : *money) {
        if (!name.is_string()) throw core::FormatException("Review field table: a money name is not a text");
        table.money.push_back(name.get<std::string>());
    }
    return table;
}

FiscalDocument::FiscalDocument(std::string_view xml) : root_(std::make_shared<pugi::xml_document>()) {
    // Cheap guards on the raw text first, so nothing refused is ever parsed.
    if (core::utf16Length(xml) > maxLength || hasDeclaration(xml) ||
        xml.find("export_ready=false") == std::string_view::npos)
        throw Refusal("Documento inválido.");

    // Only the predefined entities and numeric references are expanded;
    // no document type is ever read.
    const pugi::xml_parse_result parsed =
        root_->load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    // The parser's message is passed on with the offset where it stopped, to help find the place
    // in the text.
    if (!parsed)
        throw core::FormatException(std::string("XML: ") + parsed.description() + " at offset " +
                                    std::to_string(parsed.offset));
    std::size_t elements = 0;
    for (pugi::xml_node top : root_->children()) {
        if (top.type() == pugi::node_element) ++elements;
        if (top.type() == pugi::node_pcdata || top.type() == pugi::node_cdata) {
            const std::string_view value = top.value();
            if (value.find_first_not_of(" \t\r\n") != std::string_view::npos)
                throw core::FormatException("XML: text outside the root element");
        }
    }
    if (elements != 1) throw core::FormatException("XML: the document must have exactly one root element");

    // The index has to be complete before references are checked, since an IDREF may point to an
    // element further down; hence two walks. emplace reports an id that is already there, which
    // refuses the document.
    walk(root(), [&](pugi::xml_node element) {
        if (const char* id = idOf(element); id && !ids_.emplace(id, element).second) throw Refusal("ID duplicado.");
        return true;
    });
    walk(root(), [&](pugi::xml_node element) {
        if (const auto ref = element.attribute("IDREF"); ref && !ids_.contains(ref.value()))
            throw Refusal("Referência fiscal ausente.");
        // Compared by local name, so a prefixed "about" or "resource" is held to the same rule.
        // The value has to be "#" followed by a known id: with an id "F1", "#F1" passes, but "F1"
        // or a web address does not.
        for (pugi::xml_attribute attribute : element.attributes()) {
            const std::string_view name = localName(attribute.name());
            if (name != "about" && name != "resource") continue;
            const std::string_view value = attribute.value();
            if (!value.starts_with('#') || !ids_.contains(std::string(value.substr(1))))
                throw Refusal("Referência externa bloqueada.");
        }
        return true;
    });
}

// A null scope means the whole document. The result is in document order, includes matches nested
// in other matches, and leaves out the scope element itself.
std::vector<pugi::xml_node> FiscalDocument::nodes(std::string_view name, pugi::xml_node scope) const {
    std::vector<pugi::xml_node> found;
    walk(scope ? scope : root(), [&](pugi::xml_node element) {
        if (localName(element.name()) == name) found.push_back(element);
        return true;
    });
    return found;
}

// Returning false ends the walk at the first match. Without a match the result is a null node,
// which callers can test like a boolean.
pugi::xml_node FiscalDocument::first(std::string_view name, pugi::xml_node scope) const {
    pugi::xml_node found;
    walk(scope ? scope : root(), [&](pugi::xml_node element) {
        if (localName(element.name()) != name) return true;
        found = element;
        return false;
    });
    return found;
}

// Gives "" both for a missing element and for an empty one; callers that need to tell them apart
// use first().
std::string FiscalDocument::text(std::string_view name, pugi::xml_node scope) const {
    const pugi::xml_node element = first(name, scope);
    return element ? display(resolved(element)) : std::string{};
}

// Follows a single reference, not a chain. An element without IDREF, or whose target is not
// indexed, is returned as it is.
pugi::xml_node FiscalDocument::resolved(pugi::xml_node element) const {
    const auto ref = element.attribute("IDREF");
    if (!ref) return element;
    const auto found = ids_.find(ref.value());
    return found == ids_.end() ? element : found->second;
}

std::string FiscalDocument::display(pugi::xml_node element) const {
    const pugi::xml_node e = resolved(element);
    // Only direct children count as parts, and if a name is repeated the last one wins.
    std::unordered_map<std::string, std::string> parts;
    for (pugi::xml_node child : e.children()) {
        if (child.type() == pugi::node_element) parts[std::string(localName(child.name()))] = innerText(child);
    }
    auto part = [&](const char* name) -> const std::string* {
        const auto found = parts.find(name);
        return found == parts.end() ? nullptr : &found->second;
    };
    // Era 5, yy 7, mm 3 and dd 15 give "令和7年3月15日". A missing month or day is left out together
    // with its unit, but "年" is always written.
    if (const std::string* era = part("era")) {
        std::string out = eraName(*era);
        if (const std::string* yy = part("yy")) out += *yy;
        out += "年";
        if (const std::string* mm = part("mm")) out += *mm + "月";
        if (const std::string* dd = part("dd")) out += *dd + "日";
        return out;
    }
    // A missing part keeps its hyphen, so the remaining parts stay in place: "03", nothing and
    // "5678" give "03--5678".
    auto joined = [&](std::initializer_list<const char*> names) {
        std::string out;
        bool firstPart = true;
        for (const char* name : names) {
            if (!firstPart) out += "-";
            firstPart = false;
            if (const std::string* value = part(name)) out += *value;
        }
        return out;
    };
    if (part("tel1")) return joined({"tel1", "tel2", "tel3"});
    if (part("zip1")) return joined({"zip1", "zip2"});
    if (const std::string* code = part("kubun_CD")) {
        // The name of the resolved element, not of the one holding the reference, decides which
        // wording applies. The two special codes come before kubun_NM, so a label in the document
        // does not replace their wording.
        const std::string_view name = localName(e.name());
        if (name == "ABY00283") {
            if (*code == "1") return "調整";
            if (*code == "2") return "扶養";
            if (*code == "3") return "調整・扶養";
            return *code;
        }
        if (name == "ABY00133") return *code == "1" ? "調整" : "該当なし";
        if (const std::string* label = part("kubun_NM")) return *label;
        return *code == "1" ? "該当" : "非該当";
    }
    return core::trim(innerText(e));
}

// Makes one record per form element, in document order. The outer walk goes on inside a form, so a
// listed form nested in another also gets a record of its own.
std::vector<FiscalFormRecord> FiscalDocument::fields(const FiscalFieldTable& table) const {
    // Holds views into table.money, which stays alive for the whole call.
    const std::unordered_set<std::string_view> money(table.money.begin(), table.money.end());
    std::vector<FiscalFormRecord> forms;
    walk(root(), [&](pugi::xml_node form) {
        const std::string_view formName = localName(form.name());
        if (!among(formCodes, formName)) return true;
        FiscalFormRecord record{std::string(formName), true, {}};
        walk(form, [&](pugi::xml_node element) {
            const std::string_view name = localName(element.name());
            if (among(componentNames, name)) return true;
            // An element is a field if it has no child elements or is a reference. The loop below
            // adds elements that group components, such as a date; others are mere containers, and
            // their children are visited in turn.
            bool field = !element.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; }) ||
                         element.attribute("IDREF");
            for (pugi::xml_node child : element.children()) {
                if (child.type() != pugi::node_element) continue;
                const std::string_view childName = localName(child.name());
                field = field || childName == "era" || childName == "tel1" || childName == "zip1" || childName == "kubun_CD";
            }
            if (!field) return true;
            const std::string key(name);
            // A code without a label is still listed, with the code itself as its label.
            const auto label = table.labels.find(key);
            std::string value;
            const std::string inner = innerText(element);
            std::int64_t amount = 0;
            // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over:
            // "+1200" is read as 1200.
            const char* begin = inner.data() + (inner.starts_with('+') ? 1 : 0);
            // Only a whole number that fits into 64 bits is shown as yen. Otherwise display()
            // takes over, as it does for an element that has no text of its own but refers to
            // another.
            if (money.contains(name) && isWholeNumber(inner) &&
                std::from_chars(begin, inner.data() + inner.size(), amount).ec == std::errc{}) {
                value = yen(amount);
            } else {
                value = display(element);
            }
            record.fields.push_back({key, label == table.labels.end() ? key : label->second, std::move(value)});
            return true;
        });
        forms.push_back(std::move(record));
        return true;
    });
    return forms;
}

} // namespace app
