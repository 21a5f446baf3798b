/*
 * Defines the constant text tables that the header declares. Two local macros let the advice texts
 * share the contact and unknown-error sentences. The macros are undefined at the end so that no
 * other unit sees them.
 */
#include "gateway/GatewayTexts.h"

// Adjacent literals join at compile time, so the composed advice texts stay
// constant data instead of strings built at load.
#define VELUMO_CONTACT u"繰り返し表示される場合はMorvaneに連絡してください。"
#define VELUMO_UNKNOWN u"原因不明のエラーです。"

// The order follows the sequence steps: steps 0 to 2 are sent to the login address and steps 3 to
// 5 to the settlement address.
constexpr std::array<QStringView, 6> ApiPaths = {
    u"/Terminal/activate", u"/Terminal/deactivate", u"/Terminal/listservice",
    u"/gw/request",        u"/gw/paycheck",         u"/gw/cancel",
};

constexpr std::array<QStringView, 6> OperationNames = {
    u"ログイン", u"ログアウト", u"決済サービス確認", u"支払", u"決済確認", u"取消",
};

constexpr std::array<QStringView, 6> GuidanceTexts = {
    u"管理者IDをスキャンしてください",
    u"スマートフォンのバーコードをスキャンしてください",
    u"確認画面を操作してください",
    u"決済サーバで処理中です。暫くお待ちください",
    u"決済サーバで処理中です。中止する場合はご注意ください",
    u"決済が完了しました",
};

constexpr QStringView ContactText = VELUMO_CONTACT;
constexpr QStringView UnknownErrorText = VELUMO_UNKNOWN;
constexpr QStringView CommunicationErrorText =
    u"【内容】\n通信エラーが発生しました。\n\n【対処方法】\n管理画面で決済が行われているか確認してください。";

// The position of each text must match the adviceIndex values in ErrorCodeTable. Entry 3 is what
// every code that is not listed gets; entry 4 is the same unknown-error sentence without the
// contact line.
constexpr std::array<QStringView, 9> AdviceTexts = {
    u"契約内容の設定が間違っている可能性があります。\n" VELUMO_CONTACT,
    u"決済の契約状況を確認してください。",
    u"項目を正しく入力してください。\n" VELUMO_CONTACT,
    VELUMO_UNKNOWN u"\n" VELUMO_CONTACT,
    VELUMO_UNKNOWN,
    u"読まれたコードが正しいか確認してください。\n" VELUMO_CONTACT,
    u"決済に失敗しました。\n" VELUMO_CONTACT,
    u"パスワードが間違っています。\n再入力するかシステム管理者にご連絡ください。",
    u"決済アプリ側の問題の可能性があります。\nアプリユーザーに状況を確認してください。",
};

#undef VELUMO_CONTACT
#undef VELUMO_UNKNOWN
