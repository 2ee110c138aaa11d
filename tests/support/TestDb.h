#pragma once
#include "data/Connection.h"

#include <QString>
#include <QVariant>

// Test databases on the private cluster the CTest fixture started. Each test
// program works in its own database cloned from the schema template.
namespace TestDb {

// Loopback address of the test cluster.
QString server();
// Name of this test program's database.
QString databaseName();
// Creates the program's data module (once), recreates this program's database
// from the template, set up as on a shared database (owned by the ordinary
// role erp_owner, closed to PUBLIC, CONNECT for tabel_client), and connects
// the data module to it as the program's login sys. Call from init().
void fresh();
// A second, independent connection to this program's database (another
// client); the caller owns it.
Connection *otherClient(const QString &name);
// Name of the ordinary role that owns the test databases and their tables.
QString ownerRole();
// The tests' own statements (fixtures written, results read back) in this
// program's database, throwing on error. They run as the database's owner in
// a session of their own that commits each statement, so a fixture needs no
// right the program's login lacks, while everything the program does still
// runs as sys through the data module's connection. While that connection
// holds an open transaction they run inside it instead, as the program does:
// a separate session would neither see its uncommitted rows nor wait on them
// sensibly.
void exec(const QString &sql, const SqlParams &params = {});
QVariant scalar(const QString &sql, const SqlParams &params = {});
// The owner's connection of exec() and scalar() (opened on first use, closed
// by fresh()), for a test that needs the owner's session itself.
Connection &owner();
// Path of a file in the source tree.
QString sourcePath(const QString &rel);
// Loads a SQL script into this program's database with psql, as the
// cluster's superuser.
void loadScript(const QString &path);

} // namespace TestDb
