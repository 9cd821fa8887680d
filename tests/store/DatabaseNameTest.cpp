/*
 * Checks DatabaseName::classify against a table of connection strings, with each case giving
 * whether the string names a server and the host and path parts expected back.
 */
#include "DatabaseName.h"

#include <gtest/gtest.h>

namespace {

// A case with an empty host is a local file, and its whole text is the path.
struct NameCase {
    const char* name;
    bool server;
    const char* host;
    const char* path;
};

class DatabaseNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(DatabaseNames, AreRecognisedAsFileOrServer) {
    const NameCase& c = GetParam();
    const DatabaseName n = DatabaseName::classify(QString::fromUtf8(c.name));
    EXPECT_EQ(n.isServer(), c.server);
    EXPECT_EQ(n.server(), QString::fromUtf8(c.host));
    EXPECT_EQ(n.path(), QString::fromUtf8(c.path));
}

// Covered: a drive letter's colon or a colon inside a directory is not read as a server,
// surrounding spaces are trimmed, host/port and IPv6 brackets stay in the host, URL schemes are
// dropped along with their extra slash, xnet maps to localhost, and UNC names are split at the
// server.
INSTANTIATE_TEST_SUITE_P(
    Table, DatabaseNames,
    ::testing::Values(
        // Files on this computer: relative, full, Windows drive, nothing at all.
        NameCase{"DBs/SURK_QZ3.FDB", false, "", "DBs/SURK_QZ3.FDB"},
        NameCase{"/srv/surk/SURK_QZ3.FDB", false, "", "/srv/surk/SURK_QZ3.FDB"},
        NameCase{"C:\\Daten\\SURK_QZ3.FDB", false, "", "C:\\Daten\\SURK_QZ3.FDB"},
        NameCase{"c:/Daten/SURK_QZ3.FDB", false, "", "c:/Daten/SURK_QZ3.FDB"},
        NameCase{"/srv/a:b/SURK_QZ3.FDB", false, "", "/srv/a:b/SURK_QZ3.FDB"}, NameCase{"", false, "", ""},
        // Server names in the client library's forms.
        NameCase{"dbserver:/srv/surk/SURK_QZ3.FDB", true, "dbserver", "/srv/surk/SURK_QZ3.FDB"},
        NameCase{"  dbserver.klinik.local:surk  ", true, "dbserver.klinik.local", "surk"},
        NameCase{"dbserver/3051:/srv/SURK_QZ3.FDB", true, "dbserver/3051", "/srv/SURK_QZ3.FDB"},
        NameCase{"10.1.2.3/gds_db:D:\\Daten\\SURK.FDB", true, "10.1.2.3/gds_db", "D:\\Daten\\SURK.FDB"},
        NameCase{"[::1]/3050:/srv/SURK_QZ3.FDB", true, "[::1]/3050", "/srv/SURK_QZ3.FDB"},
        NameCase{"inet://dbserver:3051//srv/SURK_QZ3.FDB", true, "dbserver:3051", "/srv/SURK_QZ3.FDB"},
        NameCase{"INET4://dbserver/surk", true, "dbserver", "surk"},
        NameCase{"xnet://surk", true, "localhost", "surk"},
        NameCase{"\\\\dbserver\\d:\\surk.fdb", true, "dbserver", "d:\\surk.fdb"}));

} // namespace
