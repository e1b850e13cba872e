// Draws the stand-ins of the official form pages and writes their layout
// and review field tables: the official page images are not shipped, so each
// page here is blank but for a light grid and, faint across it, the notice
// that it is a conference layout and not the official form; the pages draw
// their key, the notice and each item's name where no box lies, over the
// image (app/forms/standin_marks). The form drawers
// place every value at the position of its box on the official page, so the
// stand-ins show each value where the form has it.
//
//   standin_form_pages <asset folder> <font file>
//
// writes <asset folder>/etax/2026/models.json, and in
// <asset folder>/etax/2026/nta-r07plus/ every page image and fields.json.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* revision = "nta-r07plus";

struct PageKey {
    const char* key;
    bool landscape;
};

// Every page key the form drawers use.
const std::vector<PageKey> pageKeys{
    {"annual-1", false},       {"annual-2", false},       {"annual-3", false},
    {"business-1", true},      {"business-2", true},      {"loss-1", false},
    {"loss-2", false},         {"self-medication-1", false}, {"self-medication-next-1", false},
    {"medical-1", false},      {"medical-next-1", false}, {"koc020-1", false},
    {"offset-1", false},       {"inherited-new-1", false}, {"inherited-new-2", false},
    {"inherited-old-1", false}, {"inherited-old-2", false}, {"koa210-1", true},
    {"koa210-2", true},        {"koa210-3", true},        {"koa210-4", true},
    {"koa220-1", true},        {"koa220-2", true},        {"koa220-3", true},
    {"koa220-4", true},        {"koc080-1", false},       {"koc080-2", false},
    {"kabufuhyo-1", false},    {"kabufuhyo-2", false},    {"koa130-1", true},
    {"koa130-2", true},        {"fuhyo-1", false},        {"fuhyo-2", false},
    {"fuhyo-3", false},        {"relief-property-1", false}, {"relief-property-2", false},
    {"relief-property-3", false}, {"relief-property-4", false}, {"relief-planned", false},
};

const char* const noticePt = "modelo de conferência — não é o formulário oficial";
const char* const noticeJa = "照合用レイアウト（代替画像）・公式様式ではありません";

QImage drawPage(const QString& family, const PageKey& page) {
    const int width = page.landscape ? 1600 : 1132;
    const int height = page.landscape ? 1132 : 1600;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // A light grid every 50 units, stronger every 250, to read positions off.
    for (int x = 0; x <= width; x += 50) {
        p.setPen(QPen(x % 250 == 0 ? QColor(0xD6, 0xDE, 0xE8) : QColor(0xEE, 0xF2, 0xF6), 1));
        p.drawLine(x, 0, x, height);
    }
    for (int y = 0; y <= height; y += 50) {
        p.setPen(QPen(y % 250 == 0 ? QColor(0xD6, 0xDE, 0xE8) : QColor(0xEE, 0xF2, 0xF6), 1));
        p.drawLine(0, y, width, y);
    }
    QFont small(family);
    small.setPixelSize(10);
    p.setFont(small);
    // Dark enough to read off the page like printed figures.
    p.setPen(QColor(0x66, 0x70, 0x7A));
    for (int x = 250; x < width; x += 250) p.drawText(x + 3, 12, QString::number(x));
    for (int y = 250; y < height; y += 250) p.drawText(3, y - 3, QString::number(y));

    // The same words faint across the page, so no crop of it passes for the form.
    p.save();
    p.translate(width / 2.0, height / 2.0);
    p.rotate(-20);
    QFont watermark(family);
    watermark.setPixelSize(width / 24);
    p.setFont(watermark);
    p.setPen(QColor(0xC6, 0x28, 0x28, 28));
    p.drawText(QRectF(-width / 2.0, -height / 8.0, width, height / 4.0), Qt::AlignCenter,
               QString::fromUtf8(noticePt) + "\n" + QString::fromUtf8(noticeJa));
    p.restore();
    return image;
}

// The labels of the items the review lists, and which of them are yen:
// every amount a form page draws counts as one besides these (the review
// adds them), so this list names the amounts no page draws.
const char* const fieldsJson = R"({
  "labels": {
    "NOZEISHA_ADR": "住所", "NOZEISHA_NM": "氏名", "NOZEISHA_NM_KN": "フリガナ", "NOZEISHA_YAGO": "屋号",
    "NOZEISHA_TEL": "電話番号", "NOZEISHA_ZIP": "郵便番号", "SHOKUGYO": "職業", "BIRTHDAY": "生年月日",
    "ICHIGATSUIPPI_ADR": "1月1日の住所", "TEISYUTSU_DAY": "提出年月日",
    "ABB00030": "営業等（収入）", "ABB00050": "不動産（収入）", "ABB00080": "給与（収入）",
    "ABB00100": "公的年金等（収入）", "ABB00110": "雑・その他（収入）", "ABB00130": "総合譲渡・短期",
    "ABB00180": "総合譲渡・長期",
    "ABB00300": "営業等（所得）", "ABB00340": "不動産（所得）", "ABB00370": "給与（所得）",
    "ABB01060": "公的年金等（所得）", "ABB01120": "雑・その他（所得）", "ABB01130": "雑（所得）",
    "ABB00400": "総合譲渡・一時（所得）",
    "ABB00410": "合計（所得）", "ABB00430": "雑損控除", "ABB00440": "医療費控除",
    "ABB00450": "社会保険料控除", "ABB00470": "生命保険料控除",
    "ABB00480": "地震保険料控除", "ABB00510": "障害者控除", "ABB00520": "配偶者控除", "ABB00540": "扶養控除",
    "ABB00548": "特定親族特別控除",
    "ABB00550": "基礎控除", "ABB00555": "所得から差し引かれる金額（小計）",
    "ABB00560": "所得から差し引かれる金額（合計）", "ABB00580": "課税される所得金額",
    "ABB00590": "上の税額", "ABB00670": "差引所得税額", "ABB01010": "基準所得税額",
    "ABB01020": "復興特別所得税額", "ABB01030": "所得税及び復興特別所得税の額",
    "ABB00710": "源泉徴収税額", "ABB00720": "申告納税額", "ABB00730": "予定納税額",
    "ABB00750": "納める税金", "ABB00760": "還付される税金", "ABB00775": "公的年金等以外の合計所得金額",
    "ABB00790": "専従者給与（控除）額の合計額", "ABB00800": "青色申告特別控除額",
    "ABB00810": "雑所得・一時所得等の源泉徴収税額の合計額", "ABB00830": "本年分で差し引く繰越損失額",
    "ABD00020": "所得の種類", "ABD00030": "支払者の所在地", "ABD00040": "支払者の名称",
    "ABD00050": "収入金額", "ABD00060": "源泉徴収税額", "ABD00070": "源泉徴収税額の合計額",
    "ABH00130": "社会保険の種類", "ABH00140": "支払保険料", "ABY00160": "扶養親族の氏名",
    "ABY00020": "配偶者の氏名",
    "AMB00010": "住所", "AMF00100": "売上（収入）金額", "AMF00120": "期首商品棚卸高", "AMF00130": "仕入金額",
    "AMF00140": "小計", "AMF00150": "期末商品棚卸高", "AMF00160": "差引原価", "AMF00170": "差引金額",
    "AMF00190": "租税公課", "AMF00200": "荷造運賃", "AMF00210": "水道光熱費", "AMF00220": "旅費交通費",
    "AMF00230": "通信費", "AMF00240": "広告宣伝費", "AMF00250": "接待交際費", "AMF00260": "損害保険料",
    "AMF00270": "修繕費", "AMF00280": "消耗品費", "AMF00290": "減価償却費", "AMF00300": "福利厚生費",
    "AMF00310": "給料賃金", "AMF00320": "外注工賃", "AMF00330": "利子割引料", "AMF00340": "地代家賃",
    "AMF00350": "貸倒金", "AMF00370": "雑費", "AMF00380": "経費計", "AMF00390": "差引金額",
    "AMF00420": "貸倒引当金繰戻額等", "AMF00440": "繰戻額等計", "AMF00460": "専従者給与",
    "AMF00470": "貸倒引当金繰入額等", "AMF00490": "繰入額等計", "AMF00500": "青色申告特別控除前の所得金額",
    "AMF00510": "青色申告特別控除額", "AMF00530": "所得金額",
    "AMF00600": "1月 売上（収入）金額", "AMF00610": "1月 仕入金額", "AMF00630": "2月 売上（収入）金額", "AMF00640": "2月 仕入金額",
    "AMF00660": "3月 売上（収入）金額", "AMF00670": "3月 仕入金額", "AMF00690": "4月 売上（収入）金額", "AMF00700": "4月 仕入金額",
    "AMF00720": "5月 売上（収入）金額", "AMF00730": "5月 仕入金額", "AMF00750": "6月 売上（収入）金額", "AMF00760": "6月 仕入金額",
    "AMF00780": "7月 売上（収入）金額", "AMF00790": "7月 仕入金額", "AMF00810": "8月 売上（収入）金額", "AMF00820": "8月 仕入金額",
    "AMF00840": "9月 売上（収入）金額", "AMF00850": "9月 仕入金額", "AMF00870": "10月 売上（収入）金額", "AMF00880": "10月 仕入金額",
    "AMF00900": "11月 売上（収入）金額", "AMF00910": "11月 仕入金額", "AMF00930": "12月 売上（収入）金額", "AMF00940": "12月 仕入金額",
    "AMF00950": "家事消費等", "AMF00960": "雑収入", "AMF00980": "売上（収入）金額 計", "AMF00990": "仕入金額 計",
    "AMF01010": "貸倒引当金繰入額（個別評価）", "AMF01030": "一括評価の対象となる貸金の額", "AMF01040": "繰入限度額", "AMF01050": "貸倒引当金繰入額（一括評価）",
    "AMF01060": "貸倒引当金繰入額 計", "AMF01340": "専従者の氏名", "AMF01350": "続柄", "AMF01360": "年齢", "AMF01370": "従事月数",
    "AMF01390": "給料", "AMF01400": "賞与", "AMF01410": "支給額 計", "AMF01420": "源泉徴収税額", "AMF02140": "支払先の住所",
    "AMF02150": "支払先の氏名", "AMF02160": "賃借物件", "AMF02180": "権利金", "AMF02190": "更新料", "AMF02200": "賃借料",
    "AMF02210": "必要経費算入額", "AMF01510": "不動産所得（控除前）", "AMF01520": "事業所得（控除前）", "AMF01540": "青色申告特別控除額",
    "AMF01550": "うち事業所得からの控除額", "AMF01570": "青色申告特別控除額（10万円）", "AMF01580": "うち事業所得からの控除額（10万円）"
  },
  "money": [
    "ABB00030", "ABB00050", "ABB00080", "ABB00100", "ABB00110", "ABB00130", "ABB00180", "ABB00300", "ABB00340",
    "ABB00370", "ABB01060", "ABB01120", "ABB01130", "ABB00400", "ABB00410", "ABB00450", "ABB00470",
    "ABB00480", "ABB00510", "ABB00520", "ABB00540", "ABB00548", "ABB00550", "ABB00555", "ABB00430",
    "ABB00440", "ABB00560", "ABB00580", "ABB00590", "ABB00670", "ABB01010", "ABB01020", "ABB01030",
    "ABB00710", "ABB00720", "ABB00730", "ABB00750", "ABB00760", "ABB00775", "ABB00790", "ABB00800",
    "ABB00810", "ABB00830", "ABD00050", "ABD00060", "ABD00070", "ABH00140", "ABH00580",
    "AIK00060", "AIL00060"
  ]
}
)";

// The year's layout: no text hidden, no box moved, no extra fields; the
// stand-in pages follow the drawers' own positions.
const char* const modelsJson = R"({
  "year": 2026,
  "revision": "nta-r07plus",
  "standin": "modelo de conferência — não é o formulário oficial",
  "hidden": [],
  "placements": {},
  "extra_fields": {}
}
)";

bool writeText(const QString& path, const char* text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray bytes(text);
    return file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: standin_form_pages <asset folder> <font file>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const int font = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[2]));
    const QStringList families = QFontDatabase::applicationFontFamilies(font);
    const QString family = families.isEmpty() ? QStringLiteral("Sans") : families.first();

    const QString yearFolder = QString::fromLocal8Bit(argv[1]) + "/etax/2026";
    const QString pageFolder = yearFolder + "/" + revision;
    if (!QDir().mkpath(pageFolder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(pageFolder));
        return 1;
    }
    for (const PageKey& page : pageKeys) {
        const QString path = pageFolder + "/" + page.key + ".png";
        if (!drawPage(family, page).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    if (!writeText(yearFolder + "/models.json", modelsJson) || !writeText(pageFolder + "/fields.json", fieldsJson)) {
        std::fprintf(stderr, "cannot write the layout tables in %s\n", qPrintable(yearFolder));
        return 1;
    }
    return 0;
}
