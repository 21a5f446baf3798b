/*
 * Shows a single "in preparation" notice, then exits with status zero.
 */
#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, QStringLiteral("Tazunadeck"), QStringLiteral("準備中です。"));
    return 0;
}
