// The customer display: a full-screen form on the monitor facing the
// customer, with an idle view (the logo), a payment view (QR code, amounts,
// notes and remaining time) and a result view (one message for five seconds).
#pragma once

#include "app/DesignScaler.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QTimer;

class Tf_4_1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 800;
    static constexpr int kDesignHeight = 480;

    explicit Tf_4_1(QWidget* owner);
    ~Tf_4_1() override;

    // noticeHtml: the payment notes as an HTML fragment; its line-break tags
    // are dropped and the rest shown as text.
    void ShowPayment(const QString& noticeHtml, const QImage& qrCode, std::int32_t yenAmount, const QString& cryptoAmount);
    void StartCountdown(int seconds);
    void ShowResultMessage(const QString& text);
    static QString FormatYen(std::int32_t amount);

    double Scale() const { return scale_; }
    int remainingSeconds = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormShow();
    void ApplyScale();
    void Timer1Timer();
    void Timer2Timer();
    void ShowRemainingTime();
    void SetQrCode(const QImage& image);

    QWidget* base = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* imgQrCode = nullptr;
    QLabel* lblQrcode = nullptr;
    QLabel* lblRemainsTime = nullptr;
    QLabel* lblYen = nullptr;
    QLabel* lblBtc = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QWidget* Panel3 = nullptr;
    QLabel* lblMessage = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

    QImage qrCode_;
    DesignScaler scaler_;
    double scale_ = 1.0;
};
