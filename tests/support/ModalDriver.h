// Answers the dialogs and message boxes a test opens, in the order they are
// expected, from a timer that keeps running inside their modal loops.
//
// Each step waits for a visible window with the given objectName (and, when
// given, a text containing `text`) to be the active modal window, then runs
// its action once. The driver gives up after its deadline: from then on it
// ends every modal loop it finds, so that the test fails instead of hanging.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

class QWidget;

class ModalDriver : public QObject {
public:
    using Action = std::function<void(QWidget* window)>;

    explicit ModalDriver(int deadlineMs = 60000);
    ~ModalDriver() override;

    ModalDriver& On(const QString& objectName, Action action, const QString& text = {});

    bool Finished() const { return next_ == steps_.size(); }
    bool TimedOut() const { return timedOut_; }
    // Windows the driver answered, as "objectName: text".
    const QStringList& Seen() const { return seen_; }
    // What was on screen when the deadline passed.
    const QString& Stuck() const { return stuck_; }

    // Every text a window shows (message text, labels, memo lines).
    static QString WindowText(QWidget* window);

private:
    struct Step {
        QString objectName;
        QString text;
        Action action;
    };
    void Poll();
    void GiveUp();
    void EndVisibleDialogs();

    std::vector<Step> steps_;
    size_t next_ = 0;
    QTimer timer_;
    QTimer deadline_;
    bool timedOut_ = false;
    QPointer<QWidget> candidate_;
    QStringList seen_;
    QString stuck_;
};

// Small helpers for actions.
namespace ui {
// Finds a descendant by objectName (nullptr when none).
QWidget* Child(QWidget* window, const QString& objectName);
// Clicks a descendant with the mouse, as the operator would.
void Click(QWidget* window, const QString& objectName);
void ClickWidget(QWidget* widget);
// Types text into the focused widget (or `target`) as key events carrying text.
void Type(const QString& text, QWidget* target = nullptr);
// Presses one key on the focused widget (or `target`).
void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget* target = nullptr);
// Presses the button of a message box whose text is `caption` (e.g. "&Yes", "OK").
void AnswerMessageBox(QWidget* box, bool yes);
} // namespace ui
