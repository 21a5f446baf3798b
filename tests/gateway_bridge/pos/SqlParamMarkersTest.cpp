/*
 * Checks FindSqlParamMarkers, which turns each :NAME marker into a numbered $n placeholder and
 * lists the names in order of first use. A name repeated in a different letter case reuses its
 * number and keeps its first spelling, as :STR_x and :str_X both become $1. Text inside single,
 * double or dollar quotes, in line and nested block comments, after a :: cast, in numeric forms
 * such as :1 or a[1:2], and after an unterminated quote is left unchanged.
 */
#include "pos/SqlParamMarkers.h"

#include <gtest/gtest.h>

TEST(SqlParamMarkers, FindsMarkersOutsideQuotesCommentsAndCasts)
{
    struct Case {
        const char* sql;
        const char* text;
        QStringList names;
    };
    // The cases are checked in order; each has the SQL, the text expected back and the names
    // expected in order of first use.
    const Case cases[] = {
        {"SELECT 1", "SELECT 1", {}},
        {"SELECT * FROM qrmst WHERE 決済連動区分 IN (:INT_0,:INT_1)",
         "SELECT * FROM qrmst WHERE 決済連動区分 IN ($1,$2)", {"INT_0", "INT_1"}},
        {"WHERE a = :STR_x OR b = :str_X AND c = :INT_y", "WHERE a = $1 OR b = $1 AND c = $2", {"STR_x", "INT_y"}},
        {"SELECT ':STR_a', \":STR_b\", E'\\':STR_c', :STR_d", "SELECT ':STR_a', \":STR_b\", E'\\':STR_c', $1",
         {"STR_d"}},
        {"SELECT 'it''s :STR_a' || :STR_b", "SELECT 'it''s :STR_a' || $1", {"STR_b"}},
        {"SELECT now()::date, :DATE_d::text", "SELECT now()::date, $1::text", {"DATE_d"}},
        {"SELECT 1 -- :STR_a\n, :STR_b /* :STR_c /* :STR_d */ */", "SELECT 1 -- :STR_a\n, $1 /* :STR_c /* :STR_d */ */",
         {"STR_b"}},
        {"SELECT $q$:STR_a$q$, $$:STR_b$$, :STR_c", "SELECT $q$:STR_a$q$, $$:STR_b$$, $1", {"STR_c"}},
        {"SELECT arr[1:2], '12:30:00', :1", "SELECT arr[1:2], '12:30:00', :1", {}},
        {"SELECT 'unterminated :STR_a", "SELECT 'unterminated :STR_a", {}},
    };
    for (const Case& c : cases) {
        const SqlParamMarkers m = FindSqlParamMarkers(QString::fromUtf8(c.sql));
        EXPECT_EQ(m.text, QString::fromUtf8(c.text)) << c.sql;
        EXPECT_EQ(m.names, c.names) << c.sql;
    }
}
