// Every text of every dialog layout fully visible at the fonts this platform
// ships, and clear of the controls beside it (the pictures of the same
// layouts: tools/dialog_screenshots).
#include "fixtures/DialogLayouts.h"
#include "fixtures/TextFit.h"

#include "VelumoWorkFolder.h"
#include "controls/BlinkLabel.h"
#include "controls/plButton.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

TEST(DialogTextFit, EveryLayoutShowsItsTextsWhole)
{
    // VelumoWorkFolder lives for the whole loop, so every layout is staged with it in place.
    VelumoWorkFolder folder;
    const std::vector<DialogLayout> layouts = DialogLayouts();
    // An empty list would let the loop pass without checking anything.
    ASSERT_FALSE(layouts.empty());
    for (const DialogLayout& layout : layouts) {
        // Catches a layout whose stage function never calls back with a window, which would
        // otherwise pass silently.
        bool visited = false;
        layout.stage([&](QWidget* window) {
            visited = true;
            const QStringList faults = TextFaults(window);
            // Each fault goes on its own indented line under the layout's name.
            EXPECT_TRUE(faults.isEmpty()) << layout.name.toStdString() << ":\n  "
                                          << faults.join(QStringLiteral("\n  ")).toStdString();
        });
        EXPECT_TRUE(visited) << layout.name.toStdString() << " was never on screen";
    }
}

// The checker itself: each kind of control it reads, too small for its text,
// lying on its neighbour, and fitting.
TEST(DialogTextFit, CheckerFindsCutAndCoveredTexts)
{
    // A fixed font at 19 pixels, so each case's sizes are judged against a known text height
    // rather than the desktop's default.
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPixelSize(19);
    struct Case {
        const char* what;
        std::function<void(QWidget*)> build;
        // A substring that at least one reported fault must contain. Null means the control must
        // produce no fault at all.
        const char* fault; // part of a fault expected, or none
    };
    // The first label is exactly as high as the font's 19 pixels and is reported cut, while 30
    // pixels fits. The next label spans y 10 to 40 and the field starts at 35, a 5-pixel overlap.
    const std::vector<Case> cases = {
        {"label of the design's height", [](QWidget* w) { (new QLabel(QStringLiteral("伝票日付"), w))->setGeometry(10, 10, 80, 19); }, "cut"},
        {"label that fits", [](QWidget* w) { (new QLabel(QStringLiteral("伝票日付"), w))->setGeometry(10, 10, 80, 30); }, nullptr},
        {"label on its field",
         [](QWidget* w) {
             (new QLabel(QStringLiteral("伝票番号"), w))->setGeometry(10, 10, 80, 30);
             auto* field = new QLineEdit(w);
             // The name lets the fault text say what the label overlaps ("overlaps field").
             field->setObjectName(QStringLiteral("field"));
             field->setGeometry(10, 35, 100, 30);
         },
         "overlaps field"},
        {"edit too low for its digits",
         [](QWidget* w) { (new QLineEdit(QStringLiteral("123456"), w))->setGeometry(10, 10, 137, 22); }, "cut"},
        {"own button with its caption below the face",
         [](QWidget* w) {
             auto* button = new TplButton(w);
             button->CaptionA()->SetCaption(QStringLiteral("前画面へ戻る"));
             button->setGeometry(10, 10, 177, 100);
             // The caption starts at 90 inside a 100-pixel-high button, leaving 10 pixels for
             // 19-pixel text.
             button->SetCaptionTop(90);
         },
         "cut"},
        {"blinking label with no room for its shadow",
         [](QWidget* w) {
             auto* label = new TBlinkLabel(w);
             label->SetCaption(QStringLiteral("内容"));
             label->setGeometry(10, 10, 40, 28);
         },
         "cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window per case, so controls from earlier cases cannot overlap or be counted.
        QWidget window;
        window.setFont(font);
        window.resize(300, 200);
        c.build(&window);
        const QStringList faults = TextFaults(&window);
        if (!c.fault) {
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            continue;
        }
        // filter keeps only the faults containing the expected fragment, and at least one must
        // remain.
        EXPECT_FALSE(faults.filter(QString::fromLatin1(c.fault)).isEmpty())
            << "found: " << faults.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
