/*
 * Reconciles the wages line of a return with employee rows, which carry amounts only, and with
 * family workers' links to ledger entries. The rows are summed first, and without a blue section
 * that sum alone decides. Otherwise the links are looked up through the entry index, checked, and
 * compared with each counted worker's pay. One set of seen ids spans the workers, so it both
 * rejects a second link to an entry and shows which family entries nobody linked. A bad link only
 * lowers a flag and the walk goes on, while a row that is not a map throws.
 */
#include "app/declaration/projection_wages.h"

#include <string_view>
#include <unordered_set>

#include "core/errors.h"
#include "core/yen.h"

namespace app::projection {
namespace {

using core::Json;

constexpr std::string_view wagesKey = "給料賃金";

std::int64_t requireWhole(const Json& row, std::string_view key) {
    const auto value = core::intAt(row, key);
    if (!value) throw core::TypeError(std::string(key) + " is not a whole number");
    return *value;
}

const Json& requireRow(const Json& row) {
    if (!row.is_object()) throw core::TypeError("row is not a map");
    return row;
}

} // namespace

WagesCheck checkWages(const Json& businessDetails, const Json* blue, EntryIndex& entries, int year,
                      const std::vector<std::string>& familySalaryEntries, std::int64_t wagesLine, bool preview) {
    WagesCheck check;
    core::Yen total;
    if (const Json* rows = listOrNone(businessDetails, "wage_rows")) {
        for (const Json& row : *rows) {
            const auto salary = core::intAt(requireRow(row), "salary");
            const auto bonus = core::intAt(row, "bonus");
            // Both figures must be present, though 0 will do; a row with only one of them adds
            // nothing to the total.
            if (salary && bonus) {
                total += core::Yen(*salary);
                total += core::Yen(*bonus);
            } else {
                check.rowsIncomplete = true;
            }
        }
    }
    check.rowsTotal = total.value();
    if (!blue) {
        // A white return: the rows must account for the wages line.
        check.ready = !check.rowsIncomplete && check.rowsTotal == wagesLine;
        return check;
    }
    bool sound = true;
    core::Yen linkedSum, linkedFamilyEntries;
    std::unordered_set<std::string> seen;
    if (const Json* workers = listOrNone(*blue, "workers")) {
        for (const Json& worker : *workers) {
            requireRow(worker);
            if (core::boolAt(worker, "already_in_expenses") != true || core::valueAt(worker, "activity") == "rental")
                continue;
            core::Yen linked;
            if (const Json* ids = listOrNone(worker, "ledger_entry_ids")) {
                for (const Json& id : *ids) {
                    const Entry* found = id.is_string() ? entries.find(id.get_ref<const std::string&>()) : nullptr;
                    if (found == nullptr) {
                        sound = false;
                        continue;
                    }
                    const Entry& entry = *found;
                    // The id is recorded even when the checks below refuse the entry, so a refused
                    // 専従者給与 entry still counts as linked while the links become unsound.
                    const bool fresh = seen.insert(entry.id).second;
                    const bool family = entry.category == familySalaryKey;
                    if (fresh && !entry.isIncome && localYear(entry) == year && entry.usage == Usage::commercial &&
                        (entry.category == wagesKey || family)) {
                        linked += core::Yen(entry.amount);
                        if (family) linkedFamilyEntries += core::Yen(entry.amount);
                    } else {
                        sound = false;
                    }
                }
            }
            const core::Yen paid = core::Yen(requireWhole(worker, "salary")) + core::Yen(requireWhole(worker, "bonus"));
            // A salary of 900,000 and a bonus of 100,000 need links of exactly 1,000,000; a worker
            // without links is sound only at a pay of 0.
            if (paid != linked) sound = false;
            linkedSum += linked;
        }
    }
    // The family links are to entries and the employee rows are amounts:
    // together they must make up the wages line once, neither covering what
    // the other does. Every 専従者給与 entry of the year is some family
    // worker's pay.
    for (const std::string& id : familySalaryEntries)
        check.familyEntriesLinked = check.familyEntriesLinked && seen.contains(id);
    sound = sound && check.familyEntriesLinked;
    check.familyLinked = linkedSum.value();
    check.familyBooked = linkedFamilyEntries.value();
    check.linksSound = sound;
    // The wages line holds the employees and the family pay booked as
    // 給料賃金; the family pay booked as 専従者給与 lies outside it.
    const core::Yen linkedWages = linkedSum - linkedFamilyEntries;
    const bool noEmployees = !check.rowsIncomplete && check.rowsTotal == 0;
    // With rows of 2,000,000 and links of 1,500,000, of which 500,000 are booked as 専従者給与, the sum
    // is 1,000,000 + 2,000,000, which covers a wages line of 3,000,000.
    const bool covered = !check.rowsIncomplete && (linkedWages + core::Yen(check.rowsTotal)).value() == wagesLine;
    // A wages line of 0 without employee pay is ready even when the links are unsound; blueReady
    // below still refuses it.
    check.ready = (wagesLine == 0 && noEmployees) || (sound && covered);
    check.blueReady = sound && (preview || (linkedWages + core::Yen(check.rowsTotal)).value() == wagesLine);
    return check;
}

} // namespace app::projection
