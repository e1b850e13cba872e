// Draws the stand-in page images and blank forms of the tax mirrors: the
// official page images are not shipped, so each page here shows the boxes
// and labels at the places the mirrors print, and says plainly that it is a
// conference layout and not the official form.
//
//   standin_forms <output folder> <font file>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <functional>

#include "app/reports/blue_tax_mirror.h"
#include "app/reports/fiscal_figures.h"
#include "app/reports/white_tax_mirror.h"

namespace {

QString family;

QString q(const std::string& text) { return QString::fromStdString(text); }

const char* const markingJa = "照合用レイアウト（代替画像）・公式様式ではありません";
const char* const markingPt = "LAYOUT DE CONFERÊNCIA · NÃO É O FORMULÁRIO OFICIAL";

// One page of `width` × `height` units drawn at `scale` pixels per unit.
void drawPage(QPainter& p, double width, double height, const QString& title,
              const std::vector<app::MirrorSlot>& places) {
    p.fillRect(QRectF(0, 0, width, height), Qt::white);
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    p.drawRect(QRectF(8, 8, width - 16, height - 16));

    QFont heading(family);
    heading.setPixelSize(18);
    p.setFont(heading);
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.drawText(QRectF(24, 12, width - 48, 26), Qt::AlignLeft | Qt::AlignVCenter, title);

    // In the top band, where no mirror prints (the source line runs along
    // the foot of the page); on a page of another size, scaled to it.
    const double sx = width / app::mirrorPageWidth, sy = height / app::mirrorPageHeight;
    const app::MirrorBox notice = app::mirrorStandInNotice;
    const QRectF band(notice.x * sx, notice.y * sy, notice.width * sx, notice.height * sy);
    QFont marking(family);
    marking.setPixelSize(13);
    marking.setBold(true);
    p.setFont(marking);
    p.setPen(QColor(0xC6, 0x28, 0x28));
    p.drawText(band.adjusted(0, 0, 0, -band.height() / 2), Qt::AlignCenter, QString::fromUtf8(markingJa));
    p.drawText(band.adjusted(0, band.height() / 2, 0, 0), Qt::AlignCenter, QString::fromUtf8(markingPt));

    // The same words faint across the page, so no crop of it passes for the form.
    p.save();
    p.translate(width / 2, height / 2);
    p.rotate(-18);
    QFont watermark(family);
    watermark.setPixelSize(static_cast<int>(width / 36));
    p.setFont(watermark);
    p.setPen(QColor(0xC6, 0x28, 0x28, 40));
    p.drawText(QRectF(-width / 2, -height / 8, width, height / 4), Qt::AlignCenter,
               QString::fromUtf8(markingJa) + "\n" + QString::fromUtf8(markingPt));
    p.restore();

    QFont label(family);
    for (const auto& slot : places) {
        const app::MirrorBox place = app::mirrorSlotBox(slot);
        const QRectF box(place.x, place.y, place.width, place.height);
        p.fillRect(box, QColor(0xF3, 0xF7, 0xFC));
        p.setPen(QPen(QColor(0x60, 0x80, 0xA8), 0.8));
        p.drawRect(box);
        // Beside the box (above it where there is room), which the value fills.
        const app::MirrorBox beside = app::mirrorSlotLabelBox(slot, places);
        label.setPixelSize(static_cast<int>(app::mirrorSlotLabelSize(slot)));
        p.setFont(label);
        p.setPen(QColor(0x50, 0x60, 0x70));
        const bool above = beside.y < slot.y;
        p.drawText(QRectF(beside.x + 1, beside.y, beside.width - 2, beside.height),
                   above ? Qt::AlignLeft | Qt::AlignBottom : Qt::AlignRight | Qt::AlignVCenter, q(slot.label));
    }
}

QImage pageImage(double width, double height, double scale, const QString& title,
                 const std::vector<app::MirrorSlot>& places) {
    QImage image(static_cast<int>(width * scale), static_cast<int>(height * scale), QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    drawPage(p, width, height, title, places);
    return image;
}

// A blank form: the stand-in pages on A4 landscape, one per page.
bool blankForm(const QString& path, const QString& title, int pages,
               const std::function<std::vector<app::MirrorSlot>(int)>& layout) {
    QPdfWriter writer(path);
    writer.setTitle(title + " · " + QString::fromUtf8(markingPt));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
    writer.setResolution(144);
    QPainter p(&writer);
    if (!p.isActive()) return false;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1) writer.newPage();
        p.save();
        const QRect area = p.viewport();
        p.scale(area.width() / app::mirrorPageWidth, area.height() / app::mirrorPageHeight);
        drawPage(p, app::mirrorPageWidth, app::mirrorPageHeight,
                 title + QStringLiteral(" · %1 / %2").arg(page).arg(pages), layout(page));
        p.restore();
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: standin_forms <output folder> <font file>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) return 1;
    const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[2]));
    if (id < 0) {
        std::fprintf(stderr, "standin_forms: cannot load %s\n", argv[2]);
        return 1;
    }
    family = QFontDatabase::applicationFontFamilies(id).value(0);

    constexpr double scale = 2; // twice the page units, sharp on screen and in print
    const double w = app::mirrorPageWidth, h = app::mirrorPageHeight;
    bool ok = true;
    for (int page = 1; page <= 2; ++page)
        ok &= pageImage(w, h, scale, QString::fromUtf8("収支内訳書（一般用） · %1").arg(page), app::WhiteTaxMirror::layout(page))
                  .save(out.filePath(QString::fromStdString(app::WhiteTaxMirror::asset(page)).section('/', -1)));
    for (int page = 1; page <= 4; ++page)
        ok &= pageImage(w, h, scale, QString::fromUtf8("青色申告決算書（一般用） · %1").arg(page), app::BlueTaxMirror::layout(page))
                  .save(out.filePath(QString::fromStdString(app::BlueTaxMirror::asset(page)).section('/', -1)));

    std::vector<app::MirrorSlot> national;
    for (const auto& field : app::nationalMirrorFields()) {
        std::string label(field.key);
        for (const auto& f : app::fiscalFields())
            if (f.key == field.key) label = std::string(f.japanese);
        national.push_back({label, field.x, field.y - 8, 120, 13});
    }
    national.push_back({"令和", 153, 44, 30, 13});
    ok &= pageImage(799, 1130, scale, QString::fromUtf8("申告書 第一表 · 2025"), national)
              .save(out.filePath("kakutei-espelho-2025.jpg"), "JPG", 90);

    ok &= blankForm(out.filePath("shiro-2025.pdf"), QString::fromUtf8("収支内訳書（一般用） 2025"), 2,
                    [](int page) { return app::WhiteTaxMirror::layout(page); });
    ok &= blankForm(out.filePath("ao-2025.pdf"), QString::fromUtf8("青色申告決算書（一般用） 2025"), 4,
                    [](int page) { return app::BlueTaxMirror::layout(page); });
    return ok ? 0 : 1;
}
