/*
 * Paints the program's icons into images and judges them by their pixels. inkOf boils an image
 * down to the share of pixels that are not fully transparent and the sum of their alpha, from
 * which the first test tells an empty, a full or a disabled picture. The second test checks the
 * colour of the solid pixels. The last one paints nothing: it searches the program's source files
 * for a call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <QImage>
#include <QPixmap>

#include "app/shell/ui/program_icons.h"
#include "support/qt_app.h"

namespace app {
namespace {

// Share of the pixels with some ink, and the summed alpha.
struct Ink {
    double share = 0;
    qint64 alpha = 0;
};

Ink inkOf(const QImage& image) {
    Ink ink;
    qint64 inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(image.pixel(x, y));
            ink.alpha += a;
            if (a > 0) ++inked;
        }
    }
    // A null image would divide zero by zero, so its share is set to 0, which then fails the lower
    // bound in the test. Otherwise 64 inked pixels in a 16 × 16 picture give 64 / 256 = 0.25.
    ink.share = image.isNull() ? 0 : double(inked) / (image.width() * image.height());
    return ink;
}

TEST(ProgramIcons, EveryKindPaintsItsOwnPictureAtEverySizeAndRatio) {
    qtApp();
    struct Case {
        int size;
        qreal ratio;
    };
    for (const Case c : {Case{16, 1.0}, Case{32, 1.0}, Case{16, 2.0}, Case{32, 2.0}}) {
        // Started afresh for each case, since 16 at ratio 2 and 32 at ratio 1 both come to 32
        // device pixels and one kind may look the same in both.
        std::set<QByteArray> pictures;
        for (const ProgramIcon kind : kAllProgramIcons) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " at " << c.size << " px × " << c.ratio);
            const QIcon icon = programIcon(kind, Qt::black);
            const QPixmap pixmap = icon.pixmap(QSize(c.size, c.size), c.ratio);
            // Drawn at the device size asked for, not a smaller picture blown up.
            EXPECT_EQ(pixmap.size(), QSize(c.size, c.size) * c.ratio);
            EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), c.ratio);
            const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            const Ink ink = inkOf(image);
            EXPECT_GT(ink.share, 0.05) << "an icon that is (almost) empty";
            EXPECT_LT(ink.share, 0.85) << "an icon that fills its whole square";
            const Ink disabled =
                inkOf(icon.pixmap(QSize(c.size, c.size), c.ratio, QIcon::Disabled).toImage().convertToFormat(
                    QImage::Format_ARGB32));
            EXPECT_LT(disabled.alpha, ink.alpha) << "disabled looks the same as enabled";
            // Four bytes a pixel leave no padding in a row, so equal bytes mean equal pictures.
            // The bytes are copied, as the image goes away with this turn of the loop.
            pictures.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
        }
        EXPECT_EQ(pictures.size(), std::size(kAllProgramIcons)) << "two kinds draw the same picture";
    }
}

TEST(ProgramIcons, PaintsInTheColourGiven) {
    qtApp();
    const QImage image =
        programIcon(ProgramIcon::bin, QColor(0x9C, 0x20, 0x20)).pixmap(QSize(32, 32)).toImage().convertToFormat(
            QImage::Format_ARGB32);
    int solid = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            // Pixels on a smoothed edge are partly transparent and their colour can shift by
            // rounding, so only opaque ones are compared.
            if (qAlpha(px) != 255) continue;
            ++solid;
            EXPECT_EQ(QColor(px), QColor(0x9C, 0x20, 0x20)) << x << "," << y;
        }
    }
    // Without one opaque pixel the loop would have compared nothing.
    EXPECT_GT(solid, 0);
}

// The platform's stock pictures differ from theme to theme and clash with
// the program's outlines, so no screen asks for one.
TEST(ProgramIcons, NoScreenTakesThePlatformsStockPictures) {
    namespace fs = std::filesystem;
    // Holds file names rather than a count, so a failure lists where the calls are.
    std::set<std::string> users;
    for (const auto& item : fs::recursive_directory_iterator(fs::path(TOLVEK_SOURCE_DIR) / "app")) {
        if (!item.is_regular_file() || item.path().extension() != ".cpp") continue;
        std::ifstream in(item.path(), std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        // A plain text search: a mention inside a comment counts as well.
        if (text.find("standardIcon(") != std::string::npos) users.insert(item.path().filename().string());
    }
    EXPECT_TRUE(users.empty()) << testing::PrintToString(users);
}

} // namespace
} // namespace app
