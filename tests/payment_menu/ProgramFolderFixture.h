// A throwaway program folder with the stand-in receipt program, a settings
// file and a fixed clock: what the store and the receipt see beside the
// running executable.
#pragma once

#include "platform/DateFormat.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// While alive, answers every message box with OK and keeps its text; closes
// any other modal window after a while so that a wrong turn cannot hang a test.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer()
    {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts_ << box->text();
                box->done(QMessageBox::Ok);
            } else if (modal && ++polls_ > 500) {
                modal->close();
            }
        });
        timer_.start(10);
    }
    const QStringList& Texts() const { return texts_; }

private:
    QTimer timer_;
    QStringList texts_;
    int polls_ = 0;
};

class ProgramFolderFixture : public ::testing::Test {
protected:
    static inline const QDateTime kThursday{QDate(2022, 11, 24), QTime(12, 34, 56)};

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.path();
        ASSERT_TRUE(QFile::link(QStringLiteral(TEST_BIN_DIR "/fake_prentova"), File("Prentova")));
        SetClock(kThursday);
    }
    void TearDown() override { platform::SetClock({}); }

    QString File(const char* name) const { return QDir(folder_).filePath(QString::fromUtf8(name)); }

    void SetClock(const QDateTime& when)
    {
        platform::SetClock([when] { return when; });
    }

    void WriteFile(const char* name, const QByteArray& content)
    {
        QFile f(File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    QByteArray ReadFile(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void WritePrintSettings(bool printReceipt, const QByteArray& charsPerRow = "42")
    {
        WriteFile("Tazunadeck.ini",
            "[print]\r\nprintReceipt=" + QByteArray(printReceipt ? "1" : "0") + "\r\nstationNo=000\r\ncharsPerRow="
                + charsPerRow + "\r\n");
    }

    QStringList ReceiptFiles() const
    {
        return QDir(File("tmp")).entryList({QStringLiteral("Receipt*.txt")}, QDir::Files, QDir::Name);
    }

    // What the stand-in receipt program recorded, one entry per argument line,
    // waiting (bounded) for `runs` records: the program runs detached.
    QStringList ReceiptProgramRecord(int runs) const
    {
        QStringList lines;
        for (int attempt = 0; attempt < 500; ++attempt) {
            lines = QString::fromUtf8(ReadFile(File("Prentova") + QStringLiteral(".args"))).split(u'\n', Qt::SkipEmptyParts);
            if (lines.count(QStringLiteral("1")) >= runs)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    QTemporaryDir dir_;
    QString folder_;
};
