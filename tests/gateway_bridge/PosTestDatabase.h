// A fixture with a database of its own on the throwaway PostgreSQL server
// (testsupport::UseTestPgServer), the POS tables in it, a ConnectionDefs.ini naming
// it in a temporary current directory, and a registry store of its own.
#pragma once

#include "platform/PgConnection.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class PosDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes ConnectionDefs.ini in the current directory with one section.
    void WriteDefinitions(const QString& section, const QString& server, int port, const QString& database);
    // The usual definition "MVPOS" for this test's database.
    void WriteOwnDefinition(const QString& section = QStringLiteral("MVPOS"));
    // A definition that reaches no server: a closed port on 127.0.0.1.
    void WriteDeadDefinition(const QString& section = QStringLiteral("MVPOS"));
    // The settlement table as a site may keep it: the kind and number
    // columns numeric where the fixture has text and integer.
    void UseNumericLayout();

    // A separate connection to this test's database, for set-up and checks.
    platform::PgConnection& Admin() { return *admin_; }
    platform::PgConnectionParams OwnParams() const;
    // Rows of a one-value query run on the admin connection.
    QString Scalar(const QString& sql);

    static int ClosedPort();

    QTemporaryDir dir_;
    QString database_;

private:
    void Execute(const QString& sql); // on the server's maintenance database
    std::unique_ptr<platform::PgConnection> admin_;
    QString previousDir_;
    QByteArray previousRegistry_;
    bool hadRegistry_ = false;
};
