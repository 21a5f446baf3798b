// Helpers shared by the control tests: rendering into images (kept in the
// build folder for a person to look at), a beep counter, and an answerer for
// the message boxes a control shows.
#pragma once

#include "controls/ControlBeep.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <ostream>

// Readable failures for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QColor& c, std::ostream* os) { *os << c.name().toStdString(); }

namespace controls_test {

inline QImage Render(QWidget& w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline void Keep(const QImage& image, const QString& name)
{
    const QString dir = QStringLiteral(TEST_BINARY_DIR "/control-images");
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

inline QRgb Px(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

// Bounding box of the pixels of exactly this colour.
inline QRect BoundsOf(const QImage& image, const QColor& color)
{
    const QRgb want = color.rgb() & 0xFFFFFFu;
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Px(image, x, y) == want)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

class BeepCounter {
public:
    BeepCounter() { previous_ = controls::SetBeepForTesting([this] { ++count; }); }
    ~BeepCounter() { controls::SetBeepForTesting(previous_); }
    int count = 0;

private:
    std::function<void()> previous_;
};

// Closes each modal message box that appears while it lives and keeps its
// text. Polls a bounded number of times, so a box that never appears cannot
// hang the test.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (++ticks_ > 500) {
                timer_.stop();
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.append(box->text());
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start();
    }
    QStringList texts;

private:
    QTimer timer_;
    int ticks_ = 0;
};

} // namespace controls_test
