// The installed icon is an SVG written to match the window's icon, which is
// drawn in code; a change to one without the other shows here.
#include "Pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

QImage FromSvg(int size)
{
    QSvgRenderer svg(QStringLiteral(SORTIVA_ICON_SVG));
    EXPECT_TRUE(svg.isValid());
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    return image;
}

QImage FromWindowIcon(int size)
{
    // The icon is 32 logical pixels with renderings for 1x, 2x and 4x screens:
    // ask for one of them exactly, never a scaled copy.
    const QPixmap pixmap = sortiva::Pictures::AppIcon().pixmap(QSize(32, 32), size / 32.0);
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

class AppIconSvg : public ::testing::TestWithParam<int> {};

TEST_P(AppIconSvg, MatchesTheWindowIconPixelForPixel)
{
    const int size = GetParam();
    const QImage svg = FromSvg(size);
    const QImage drawn = FromWindowIcon(size);
    ASSERT_EQ(drawn.size(), QSize(size, size));
    // Anti-aliasing may differ by a step or two at edges; a wrong colour or a
    // moved shape differs by far more.
    int worst = 0;
    QPoint where;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb a = svg.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            if (d > worst) {
                worst = d;
                where = {x, y};
            }
        }
    }
    EXPECT_LE(worst, 8) << "at " << where.x() << "," << where.y();
}

INSTANTIATE_TEST_SUITE_P(Sizes, AppIconSvg, ::testing::Values(32, 64, 128));

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
