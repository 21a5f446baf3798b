// The amount entry as a screen reader reads it: each field by its caption.
#include "fixtures/MenuFixture.h"

#include <QAccessible>

namespace {

using AmountEntryScreenReaderTest = MenuFixture;

TEST_F(AmountEntryScreenReaderTest, FieldsAreNamedAfterTheirCaptions)
{
    StartMenu();
    Entry()->StartEntry(QStringLiteral("alipay"));
    const struct {
        const char* field;
        const char* name;
    } cases[] = {{"numView", "金額"}, {"EditStaff", "担当者"}};
    for (const auto& c : cases) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Find<QLineEdit>(Entry(), c.field));
        ASSERT_NE(iface, nullptr) << c.field;
        EXPECT_EQ(iface->role(), QAccessible::EditableText) << c.field;
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(c.name)) << c.field;
    }
}

} // namespace
