/*
 * Holds the fixed tables behind the KOA210 and KOA220 statements: how the codes nest on each
 * sheet, which date parts an element shows, and where balance-sheet accounts and totals are
 * printed. The writers look codes up here by sheet, element or form name and keep no layout of
 * their own. The tables depend on each other, since a code named in an account or date table must
 * also appear in the notation of its sheet, or aoiroTree refuses the map that uses it. Everything
 * is built on first use and handed out by reference.
 */
#include "etax_lab/koa120_xml_writer.h"

// The official nesting of the blue-return statements, in schema order (see
// official_tree.h for the notation). Only the codes that the statements place
// are carried; the rest of each official sheet never shows in the output.

namespace etax {

// Pairs each sheet name with its nesting: codes in parentheses are the children of the code before
// them, as in "AMF00590 (AMF00600, AMF00610)". The starred codes are those the writers fill with
// ready-made row XML, such as AMF01320 for workers or ANF00880 for depreciation. A code that a
// writer starts to use has to be added here at its official place, since this order decides the
// output order.
const std::vector<std::pair<std::string_view, std::string_view>>& aoiroSheetNotations() {
    // Adjacent literals are joined into one string, so a comma and space must end a piece whenever
    // the list goes on in the next. The string_views point at literals and stay valid for the
    // whole run.
    static const std::vector<std::pair<std::string_view, std::string_view>> sheets{
        {"KOA210-1",
         "AMA00000, AMB00000 (AMB00010, AMB00020 (AMB00030, AMB00040), AMB00090, AMB00100), AME00000, "
         "AMF00000 (AMF00010 (AMF00090 (AMF00100, "
         "AMF00110 (AMF00120, AMF00130, AMF00140, AMF00150, AMF00160), AMF00170, "
         "AMF00180 (AMF00190, AMF00200, AMF00210, AMF00220, AMF00230, AMF00240, AMF00250, AMF00260, "
         "AMF00270, AMF00280, AMF00290, AMF00300, AMF00310, AMF00320, AMF00330, AMF00340, AMF00350, AMF00370, "
         "AMF00380), AMF00390, "
         "AMF00400 (AMF00410 (AMF00420, AMF00440), AMF00450 (AMF00460, AMF00470, AMF00490)), "
         "AMF00500, AMF00510, AMF00530)))"},
        {"KOA210-2",
         "AMF00580 (AMF00590 (AMF00600, AMF00610), AMF00620 (AMF00630, AMF00640), "
         "AMF00650 (AMF00660, AMF00670), AMF00680 (AMF00690, AMF00700), AMF00710 (AMF00720, AMF00730), "
         "AMF00740 (AMF00750, AMF00760), AMF00770 (AMF00780, AMF00790), AMF00800 (AMF00810, AMF00820), "
         "AMF00830 (AMF00840, AMF00850), AMF00860 (AMF00870, AMF00880), AMF00890 (AMF00900, AMF00910), "
         "AMF00920 (AMF00930, AMF00940), AMF00950, AMF00960, AMF00970 (AMF00980, AMF00990)), "
         "AMF01000 (AMF01010, AMF01020 (AMF01030, AMF01040, AMF01050), AMF01060), "
         "AMF01320* (AMF01330 (AMF01340, AMF01350, AMF01360, AMF01370, "
         "AMF01380 (AMF01390, AMF01400, AMF01410), AMF01420)), "
         "AMF02120* (AMF02130 (AMF02140, AMF02150), AMF02160, AMF02170 (AMF02180, AMF02190, AMF02200), "
         "AMF02210), "
         "AMF01500 (AMF01510, AMF01520, AMF01530 (AMF01540, AMF01550), AMF01560 (AMF01570, AMF01580))"},
        {"KOA210-3",
         "AMK00000, AMF01590* (AMF01600 (AMF01610, AMF01620, AMF01630, AMF01640, AMF01650, AMF01660, "
         "AMF01670, AMF01680 (AMF01690), AMF01720, AMF01730, AMF01740, AMF01750, AMF01760, AMF01770, "
         "AMF01780)), AMF02110"},
        {"KOA210-4",
         "AMG00000 (AMG00010, "
         "AMG00020 (AMG00040 (AMG00050, AMG00060, AMG00070, AMG00080, AMG00090, AMG00100, AMG00110, "
         "AMG00120, AMG00130, AMG00140, AMG00150, AMG00160, AMG00170, AMG00180, AMG00190, AMG00200, "
         "AMG00210, AMG00230), "
         "AMG00240 (AMG00260, AMG00270, AMG00280, AMG00290, AMG00300, AMG00310, AMG00320, AMG00330, "
         "AMG00340, AMG00350, AMG00360, AMG00370, AMG00380, AMG00390, AMG00400, AMG00410, AMG00430, "
         "AMG00440)), "
         "AMG00450 (AMG00490 (AMG00500, AMG00510, AMG00520, AMG00530, AMG00540, AMG00550, AMG00560, "
         "AMG00580, AMG00600, AMG00610), "
         "AMG00620 (AMG00640, AMG00650, AMG00660, AMG00670, AMG00680, AMG00690, AMG00710, AMG00730, "
         "AMG00740, AMG00750, AMG00760)))"},
        {"KOA220-1",
         "ANA00000, ANB00000 (ANB00010, ANB00020 (ANB00030, ANB00040), ANB00050, ANB00060), "
         "ANF00000 (ANF00010 (ANF00070 (ANF00080, ANF00090, ANF00110), "
         "ANF00120 (ANF00130, ANF00140, ANF00150, ANF00160, ANF00170, ANF00180, ANF00190, ANF00210, "
         "ANF00220), ANF00230, ANF00240, ANF00250, ANF00260, ANF00270, ANF00280)), ANF00282"},
        {"KOA220-2",
         "ANF00330* (ANF00340 (ANF00350, ANF00355, ANF00360, ANF00370 (ANF00380, ANF00390), "
         "ANF00400 (ANF00410, ANF00420), ANF00430, "
         "ANF00440 (ANF00450 (ANF00460, ANF00470, ANF00480, ANF00490, ANF00500), ANF00510, ANF00520, "
         "ANF00530, ANF00540, ANF00550))), "
         "ANF00780* (ANF00790, ANF00800, ANF00810, ANF00820, ANF00830 (ANF00840, ANF00850, ANF00860), "
         "ANF00870)"},
        {"KOA220-3",
         "ANJ00000, ANF00880* (ANF00890 (ANF00900, ANF00910, ANF00920, ANF00930, ANF00940, ANF00950, "
         "ANF00960, ANF00970 (ANF00980), ANF01010, ANF01020, ANF01030, ANF01040, ANF01050, ANF01060, "
         "ANF01070))"},
        {"KOA220-4",
         "ANG00000 (ANG00010, "
         "ANG00020 (ANG00040 (ANG00050, ANG00060, ANG00070, ANG00080, ANG00090, ANG00100, ANG00110, "
         "ANG00130, ANG00140, ANG00150, ANG00160, ANG00170, ANG00200, ANG00210, ANG00250), "
         "ANG00260 (ANG00280, ANG00290, ANG00300, ANG00310, ANG00320, ANG00330, ANG00350, ANG00360, "
         "ANG00370, ANG00380, ANG00390, ANG00420, ANG00430, ANG00470, ANG00480)), "
         "ANG00490 (ANG00510 (ANG00520, ANG00530, ANG00540, ANG00550, ANG00570, ANG00580), "
         "ANG00590 (ANG00610, ANG00620, ANG00630, ANG00650, ANG00660, ANG00670, ANG00680)))"},
    };
    return sheets;
}

// Lists which parts of a date an element shows. aoiroDate searches the type text for "yy" and "mm"
// and for a final "dd": "gen:yymm" keeps year and month, "gen:mmdd" keeps month and day. With
// 2026-01-01, ANG00050 thus shows January 1 without a year. A new dated element needs an entry
// here before aoiroDate is used for it.
const std::vector<std::pair<std::string_view, std::string_view>>& aoiroDateTypes() {
    // Only the dated elements matter: every other code loses all date parts.
    static const std::vector<std::pair<std::string_view, std::string_view>> types{
        {"AMF01630", "gen:yymm"}, {"AMG00010", "gen:yymmdd"}, {"ANG00010", "gen:yymmdd"},
        {"AMG00050", "gen:mmdd"}, {"AMG00500", "gen:mmdd"},   {"ANG00050", "gen:mmdd"},
        {"ANG00520", "gen:mmdd"}, {"ANF00410", "gen:yymm"},   {"ANF00420", "gen:yymm"},
        {"ANF00920", "gen:yymm"},
    };
    return types;
}

// Opening and closing codes of each balance-sheet account; an empty code is
// a column the sheet lacks.
const std::vector<BalanceAccountCodes>& balanceAccountCodes(std::string_view form) {
    // Accounts are found by key, so the order of the rows has no effect. Keys are the names after
    // filedKey: a liability given as "loans" is looked up as "borrowings", and "accounts_payable"
    // as "payables". For example, inventory is printed in AMG00130 at opening and in AMG00330 at
    // closing. The "capital" row is required, because aoiroBalanceSheet uses it without testing
    // that it was found.
    static const std::vector<BalanceAccountCodes> koa210{
        {"cash", "AMG00060", "AMG00260"},
        {"current_deposit", "AMG00070", "AMG00270"},
        {"term_deposit", "AMG00080", "AMG00280"},
        {"other_deposit", "AMG00090", "AMG00290"},
        {"notes_receivable", "AMG00100", "AMG00300"},
        {"accounts_receivable", "AMG00110", "AMG00310"},
        {"securities", "AMG00120", "AMG00320"},
        {"inventory", "AMG00130", "AMG00330"},
        {"prepaid", "AMG00140", "AMG00340"},
        {"loans", "AMG00150", "AMG00350"},
        {"buildings", "AMG00160", "AMG00360"},
        {"fixtures", "AMG00170", "AMG00370"},
        {"machines", "AMG00180", "AMG00380"},
        {"vehicles", "AMG00190", "AMG00390"},
        {"tools", "AMG00200", "AMG00400"},
        {"land", "AMG00210", "AMG00410"},
        {"owner_drawings", "", "AMG00430"},
        {"notes_payable", "AMG00510", "AMG00640"},
        {"payables", "AMG00520", "AMG00650"},
        {"borrowings", "AMG00530", "AMG00660"},
        {"accrued", "AMG00540", "AMG00670"},
        {"advances", "AMG00550", "AMG00680"},
        {"deposits", "AMG00560", "AMG00690"},
        {"allowance", "AMG00580", "AMG00710"},
        {"capital", "AMG00600", "AMG00740"},
        {"owner_contribution", "", "AMG00730"},
    };
    // The rental sheet has fewer accounts: inventory, machines, vehicles, notes_payable, payables,
    // advances and allowance have no row. aoiroBalanceSheet accepts them for KOA220 just with an
    // amount of 0, so a rental balance that holds, say, a vehicle of 800,000 is refused.
    static const std::vector<BalanceAccountCodes> koa220{
        {"cash", "ANG00060", "ANG00280"},
        {"current_deposit", "ANG00070", "ANG00290"},
        {"term_deposit", "ANG00080", "ANG00300"},
        {"other_deposit", "ANG00090", "ANG00310"},
        {"notes_receivable", "ANG00100", "ANG00320"},
        {"accounts_receivable", "ANG00110", "ANG00330"},
        {"securities", "ANG00130", "ANG00350"},
        {"prepaid", "ANG00140", "ANG00360"},
        {"loans", "ANG00150", "ANG00370"},
        {"buildings", "ANG00160", "ANG00380"},
        {"fixtures", "ANG00170", "ANG00390"},
        {"tools", "ANG00200", "ANG00420"},
        {"land", "ANG00210", "ANG00430"},
        {"owner_drawings", "", "ANG00470"},
        {"borrowings", "ANG00530", "ANG00610"},
        {"accrued", "ANG00540", "ANG00620"},
        {"deposits", "ANG00550", "ANG00630"},
        {"capital", "ANG00570", "ANG00660"},
        {"owner_contribution", "", "ANG00650"},
    };
    // Any form other than "KOA210" gets the rental table, without an error here. A wrong name is
    // caught later, when aoiroBalanceSheet asks for the tree of the form's sheet 4 and sheetTree
    // finds none.
    return form == "KOA210" ? koa210 : koa220;
}

// Gives the codes for the dates, totals and income of sheet 4, which are not accounts and so are
// absent from balanceAccountCodes. It picks the form by the same rule, so the two functions answer
// for the same sheet.
const BalanceSheetCodes& balanceSheetCodes(std::string_view form) {
    // The values are assigned by position, so their order must follow the members of
    // BalanceSheetCodes. A swap would still compile and would print, for instance, an opening
    // total in a closing box.
    static const BalanceSheetCodes koa210{"AMG00010", "AMG00050", "AMG00500", "AMG00230",
                                          "AMG00440", "AMG00610", "AMG00760", "AMG00750"};
    static const BalanceSheetCodes koa220{"ANG00010", "ANG00050", "ANG00520", "ANG00250",
                                          "ANG00480", "ANG00580", "ANG00680", "ANG00670"};
    return form == "KOA210" ? koa210 : koa220;
}

} // namespace etax
