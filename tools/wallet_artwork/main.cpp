// Draws the wallet pictures of the payment library: a plain rounded tile in
// the wallet's own colour with its name (large pictures) or initials (small
// ones), and writes them with the .qrc that compiles them in.
//
// Usage: wallet_artwork <output folder>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

struct Style {
    QString name;      // drawn on large pictures
    QString initials;  // drawn on small ones
    QColor colour;
};

// One style per wallet; the generic entries share the neutral one.
const Style Generic{QStringLiteral("スマホ決済"), QStringLiteral("QR"), QColor(0x60, 0x6b, 0x78)};

// The order matters: Pictures uses position i as QRIMAGE_(i+1) and takes logo and mark styles by
// index.
std::vector<Style> Wallets()
{
    return {
        {"Alipay", "A", QColor(0x2a, 0x6f, 0xc9)},
        {"d払い", "d", QColor(0xc8, 0x3a, 0x4a)},
        {"WeChatPay", "W", QColor(0x3f, 0x9a, 0x4f)},
        {"PayPay", "PP", QColor(0xd9, 0x4c, 0x3d)},
        {"楽天Pay", "楽", QColor(0xa8, 0x2f, 0x5c)},
        {"LINEPay", "L", QColor(0x2f, 0xa3, 0x6b)},
        {"auPay", "au", QColor(0xe0, 0x7a, 0x2b)},
        {"J-CoinPay", "J", QColor(0x3c, 0x55, 0xa5)},
        {"メルペイ", "メ", QColor(0xd6, 0x45, 0x45)},
        {"銀聯QR", "銀", QColor(0x2b, 0x7a, 0x8c)},
        {"AlipayHK", "HK", QColor(0x35, 0x86, 0xd0)},
        {"KakaoPay", "K", QColor(0xc9, 0xa4, 0x1c)},
        {"JKOPAY", "JK", QColor(0xb5, 0x3b, 0x2e)},
        {"VIA", "V", QColor(0x5a, 0x4f, 0xa8)},
        {"LiiV", "Li", QColor(0x8c, 0x6a, 0x3f)},
        {"Touch\u2019n GO", "T", QColor(0x1f, 0x5f, 0xa0)},
        {"EZ-Link", "EZ", QColor(0x7a, 0x3f, 0x98)},
        {"銀行Pay", "銀行", QColor(0x2f, 0x72, 0x5a)},
        {"Bank Pay", "BP", QColor(0x4a, 0x5d, 0x7e)},
    };
}

// Bitmap pictures are opaque RGB on a light grey fill; Logo and Icon pictures have a transparent
// background.
enum class Kind { Logo, Icon, Bitmap };

// name is both the PNG's base name and its entry in the .qrc; initials chooses the short text over
// the full name.
struct Picture {
    QString name;
    QSize size;
    Style style;
    bool initials;
    Kind kind;
};

// Largest pixel size at which the text fits the given box.
QFont FittingFont(const QString& text, const QSizeF& box)
{
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setBold(true);
    for (int px = int(box.height()); px > 6; --px) {
        font.setPixelSize(px);
        const QRectF bounds = QFontMetricsF(font).boundingRect(text);
        if (bounds.width() <= box.width() && bounds.height() <= box.height())
            break;
    }
    return font;
}

QImage Draw(const Picture& p)
{
    // Button pictures carry no alpha; they sit on the button face.
    QImage image(p.size, p.kind == Kind::Bitmap ? QImage::Format_RGB888 : QImage::Format_ARGB32);
    image.fill(p.kind == Kind::Bitmap ? QColor(0xf0, 0xf0, 0xf0) : QColor(Qt::transparent));

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // 4% of the shorter side, at least 1 px: 60x60 gives 2.4, 197x230 gives 7.88.
    const qreal margin = qMax<qreal>(1.0, qMin(p.size.width(), p.size.height()) * 0.04);
    const QRectF tile = QRectF(QPointF(0, 0), QSizeF(p.size)).adjusted(margin, margin, -margin, -margin);
    const qreal radius = qMin(tile.width(), tile.height()) * 0.18;
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.style.colour);
    painter.drawRoundedRect(tile, radius, radius);

    const QString text = p.initials ? p.style.initials : p.style.name;
    // Inset by 10% on each side horizontally and 25% vertically, so text is at most half the
    // tile's height; the font fits this box, but the text is centred in the tile, which shares its
    // centre.
    const QRectF textBox = tile.adjusted(tile.width() * 0.1, tile.height() * 0.25, -tile.width() * 0.1,
                                         -tile.height() * 0.25);
    painter.setFont(FittingFont(text, textBox.size()));
    painter.setPen(Qt::white);
    painter.drawText(tile, Qt::AlignCenter, text);
    // Painting must end before the image is returned and saved.
    painter.end();
    return image;
}

std::vector<Picture> Pictures()
{
    const std::vector<Style> w = Wallets();
    std::vector<Picture> out;
    const auto add = [&](const QString& name, int width, int height, const Style& style, bool initials,
                         Kind kind) { out.push_back({name, QSize(width, height), style, initials, kind}); };

    // Tall and square logos: wallets 0..8 by their own pictures, the rest share 17/18.
    const struct {
        int a, b;
        const Style* style;
    } logos[] = {{1, 2, &w[0]},   {3, 4, &w[1]},   {5, 6, &w[2]},   {7, 8, &w[3]},    {9, 10, &w[4]},
                 {11, 12, &w[5]}, {13, 14, &w[6]}, {21, 22, &w[7]}, {23, 24, &w[8]},  {17, 18, &Generic}};
    // Each logo entry yields a tall 197x230 picture and a square one: 300x298 for number 12,
    // 200x200 for 18, 500x500 otherwise.
    for (const auto& logo : logos) {
        add(QStringLiteral("PNGIMAGE_%1").arg(logo.a), 197, 230, *logo.style, false, Kind::Logo);
        const QSize square = logo.b == 12 ? QSize(300, 298) : logo.b == 18 ? QSize(200, 200) : QSize(500, 500);
        add(QStringLiteral("PNGIMAGE_%1").arg(logo.b), square.width(), square.height(), *logo.style, false,
            Kind::Logo);
    }
    // Grid icons: one per wallet with an icon, in the order the wallet table names them.
    for (int i = 0; i < int(w.size()); ++i) {
        // QRIMAGE_18 is 125 px square; all the others are 60 px.
        const int edge = i + 1 == 18 ? 125 : 60;
        add(QStringLiteral("QRIMAGE_%1").arg(i + 1), edge, edge, w[i], true, Kind::Logo);
    }
    // Window icons and retry-button pictures share numbering.
    const struct {
        int number;
        const Style* style;
    } marks[] = {{1, &w[0]}, {2, &w[1]}, {3, &w[2]}, {4, &w[3]},  {5, &w[4]},
                 {6, &w[5]}, {7, &w[6]}, {9, &Generic}, {11, &w[7]}, {12, &w[8]}};
    for (const auto& mark : marks) {
        // ICON_2 to ICON_5 are 256 px, the other icons 50 px; each number also gets a 65x65 button
        // bitmap.
        const int edge = mark.number >= 2 && mark.number <= 5 ? 256 : 50;
        add(QStringLiteral("ICON_%1").arg(mark.number), edge, edge, *mark.style, true, Kind::Icon);
        add(QStringLiteral("BITMAP_%1").arg(mark.number), 65, 65, *mark.style, true, Kind::Bitmap);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // Set only when unset, so a platform chosen by the caller still applies.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: wallet_artwork <output folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates any missing parent folders.
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    QFile qrc(dir.filePath(QStringLiteral("pictures.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(qrc.fileName()));
        return 1;
    }
    QTextStream list(&qrc);
    list << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/velumo/pictures\">\n";
    for (const Picture& p : Pictures()) {
        const QString file = p.name + QStringLiteral(".png");
        // For PNG, quality 0 asks Qt for the strongest compression; the image stays lossless.
        if (!Draw(p).save(dir.filePath(file), "PNG", 0)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        // Each path is relative to the .qrc, which sits in the same folder as the pictures.
        list << "  <file>" << file << "</file>\n";
    }
    list << "</qresource>\n</RCC>\n";
    return 0;
}
