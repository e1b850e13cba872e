/*
 * Keeps the transfer statement's code tree and lays a map of field values out along it. The codes
 * come from one string literal, from which a single shared OfficialTree is built on first use.
 * Each sheet request checks its values against that tree before nesting them.
 */
#include "core/errors.h"
#include "etax_lab/asset_relief_paper.h"

namespace etax {

// The leaves of the transfer statement's four sheets that the sale and
// relief statements fill, in schema order; the schema's other leaves would
// never hold a value.
std::string_view transferStatementNotation() {
    // Adjacent literals join into one string, so the comma closing a top-level group belongs to
    // the notation; without it two groups would run together.
    return "EEK00000, EEC00000 (EEC00010, EEC00030, EEC00040, EEC00050, EEC00060),"
           "EEE00000 (EEE00010 (EEE00020 (EEE00030)),"
           " EEE00050 (EEE00060 (EEE00070, EEE00080, EEE00090, EEE00100, EEE00110, EEE00120, EEE00130, EEE00140),"
           "  EEE00170 (EEE00180, EEE00190, EEE00200, EEE00210, EEE00220, EEE00230, EEE00240),"
           "  EEE00250 (EEE00270, EEE00280, EEE00290, EEE00300, EEE00310), EEE00320, EEE00330),"
           " EEE00410 (EEE00420 (EEE00430, EEE00440)), EEE00460 (EEE00470 (EEE00476)),"
           " EEE00480 (EEE00490 (EEE00500 (EEE00510, EEE00520 (EEE00526)), EEE00530 (EEE00540, EEE00550 (EEE00556)),"
           "  EEE00560 (EEE00570, EEE00580 (EEE00586)), EEE00590 (EEE00600, EEE00610 (EEE00616))))),"
           "EEF00000 (EEF00010 (EEF00020 (EEF00030 (EEF00040, EEF00050), EEF00060, EEF00070), EEF00150,"
           "  EEF00160 (EEF00170 (EEF00180, EEF00190), EEF00200, EEF00210), EEF00310),"
           " EEF00320 (EEF00330, EEF00340, EEF00350, EEF00360), EEF00370 (EEF00380 (EEF00386))),"
           "EEG00000 (EEG00010 (EEG00020 (EEG00030, EEG00040), EEG00050, EEG00060),"
           " EEG00070 (EEG00080 (EEG00100), EEG00110, EEG00120), EEG00130, EEG00200 (EEG00206)),"
           "EEH00000 (EEH00005 (EEH00010, EEH00040, EEH00220 (EEH00250), EEH00280, EEH00340)),"
           "EEI00000 (EEI00010 (EEI00020, EEI00030, EEI00040, EEI00050, EEI00060, EEI00070, EEI00080),"
           " EEI00090 (EEI00100 (EEI00110 (EEI00120, EEI00130), EEI00150), EEI00160 (EEI00170 (EEI00180, EEI00190),"
           "  EEI00210), EEI00290)),"
           "EEJ00000 (EEJ00010 (EEJ00024 (EEJ00027 (EEJ00028)), EEJ00030, EEJ00040 (EEJ00070), EEJ00100),"
           " EEJ00160 (EEJ00174 (EEJ00176), EEJ00180, EEJ00190 (EEJ00220), EEJ00230))";
}

const OfficialTree& transferStatementTree() {
    // Built on the first call and shared afterwards; the language makes this initialization
    // thread-safe, and a throwing constructor is retried on the next call.
    static const OfficialTree tree(transferStatementNotation());
    return tree;
}

std::string transferSheet(const ElementMap& values) {
    const OfficialTree& tree = transferStatementTree();
    // One code outside the tree fails the whole map before nesting, so a newly filled field must
    // first be added to the notation.
    if (!tree.unknownCodes(values).empty()) {
        throw core::FormatException("Campo do espelho ausente no esquema oficial.");
    }
    return tree.nest(values);
}

} // namespace etax
