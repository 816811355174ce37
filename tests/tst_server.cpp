#include "testdatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/exitbackup.h"
#include "app/startuproutine.h"
#include "data/archiverepository.h"
#include "data/databasefilecheck.h"
#include "data/databasemigration.h"
#include "data/serveraddress.h"
#include "data/serverdump.h"
#include "data/settingsrepository.h"
#include "data/sqlrow.h"
#include "data/statisticsrepository.h"
#include "data/tables.h"

// What exists only with the data on a PostgreSQL server: its address, start-up on it, moving a
// clinic's files onto it and the exit backup's dumps. Apart from the address, these need the
// throw-away server of the PostgreSQL run and are skipped in the SQLite one.
class TestServer : public QObject
{
    Q_OBJECT

private slots:
    void addresses_data();
    void addresses();
    void startupMakesAndUsesTheClinicSchemas();
    void startupStopsAtASchemaThatIsNotOurs();
    void unreachableServerFallsBackToTheFiles();
    void migrationCopiesEveryTable();
    void migrationLeavesNothingBehindWhenItFails_data();
    void migrationLeavesNothingBehindWhenItFails();
    void exitBackupDumpsRestore_data();
    void exitBackupDumpsRestore();
};

namespace {

#define NEEDS_SERVER()                                                                                                           \
    if (!testsOnServer())                                                                                                        \
        QSKIP("needs the PostgreSQL server of the second run");

// Two SQLite files of a clinic that has worked for a while, in a folder of their own.
struct ClinicFiles
{
    QTemporaryDir dir;
    QString main = dir.filePath(u"数据库.dat"_qs);
    QString stats = dir.filePath(u"用药统计.dat"_qs);
};

// False when a file could not be made or filled.
bool fillClinic(ClinicFiles &files, bool duplicateId = false)
{
    if (!DatabaseCreator(QDateTime(QDate(2024, 3, 1), QTime(9, 0))).create(files.main, DatabaseKind::Main).ok
        || !DatabaseCreator().create(files.stats, DatabaseKind::Stats).ok)
        return false;
    Database main(files.main);
    for (int i = 0; i < 250; ++i) {
        ArchiveRecord record;
        record.id = duplicateId && i == 1 ? u"A20240301090000"_qs : u"A%1"_qs.arg(20240301090000LL + i);
        record.fields = QStringList(18, QString());
        record.fields[0] = i == 0 ? u"O'Brien \\ 100%_"_qs : u"患者%1"_qs.arg(i);
        record.fields[5] = QDate(2024, 3, 1).addDays(i % 30).toString(Qt::ISODate);
        record.body = u"阿莫西林胶囊 0.25g×24粒\r\n用法：口服 每日3次"_qs;
        if (!main.insert(SqlRow(Tables::archive())
                             .set(u"序号"_qs, record.id)
                             .set(u"0"_qs, record.fields[0])
                             .set(u"5"_qs, record.fields[5])
                             .set(u"T1"_qs, record.body))
                 .ok)
            return false;
    }
    Database stats(files.stats);
    StatisticsRepository statistics(stats);
    for (int i = 0; i < 120; ++i) {
        if (!statistics.replace(u"A%1"_qs.arg(20240301090000LL + i), u"2024-03-%1"_qs.arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                                {{u"当归"_qs, u"10"_qs, u"g"_qs, u"0.500"_qs, u"5.000"_qs, u"A2"_qs, u"中药"_qs}})
                 .ok)
            return false;
    }
    return true;
}

QStringList everyRow(Database &db, const TableDefinition &table)
{
    QStringList names;
    for (const QString &column : table.columnNames())
        names.append(u"coalesce(cast(%1 as text), '<null>')"_qs.arg(quotedName(column)));
    return column(db, u"select %1 from %2 order by rowid"_qs.arg(names.join(u" || '|' || "_qs), quotedName(table.name())));
}

// Start-up with the server's address on the first line of 计算机名.txt.
StartupResult startWith(const QTemporaryDir &root, const QString &address)
{
    QDir().mkpath(root.filePath(u"C/电子处方数据库"_qs));
    writeTestFile(root.filePath(u"C/电子处方数据库/计算机名.txt"_qs), address.toUtf8() + "\n");
    return StartupRoutine::run({root.filePath(u"C"_qs), QString(), root.filePath(u"net"_qs)}, QString(), u"P"_qs, 2000);
}

// The clinic schemas of the test server, removed before and after each test that makes them.
struct ClinicSchemas
{
    ClinicSchemas() { clear(); }
    ~ClinicSchemas() { clear(); }
    void clear()
    {
        for (const DatabaseKind kind : {DatabaseKind::Main, DatabaseKind::Stats})
            dropTestSchema(DatabaseLocation::server(testServerAddress(), DatabaseLocation::schemaOf(kind)));
    }
};

bool schemaExists(const DatabaseLocation &location)
{
    Database db(DatabaseLocation::server(location.address(), u"public"_qs));
    return db.schemaExists(location.schema());
}

} // namespace

void TestServer::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("shown");
    QTest::newRow("full address") << u"postgresql://clinic@192.168.1.10:5432/quillon"_qs << true << u"192.168.1.10"_qs << 5432
                                  << u"clinic"_qs << u"quillon"_qs << u"postgresql://clinic@192.168.1.10:5432/quillon"_qs;
    QTest::newRow("password never kept") << u"postgresql://clinic:secret@server/quillon"_qs << true << u"server"_qs << 5432 << u"clinic"_qs
                                         << u"quillon"_qs << u"postgresql://clinic@server:5432/quillon"_qs;
    QTest::newRow("short scheme, blanks around") << u"  postgres://clinic@server:6543/quillon \r"_qs << true << u"server"_qs << 6543
                                                 << u"clinic"_qs << u"quillon"_qs << u"postgresql://clinic@server:6543/quillon"_qs;
    QTest::newRow("socket folder as an option") << u"postgresql://clinic@/quillon?host=/run/postgresql"_qs << true << u"/run/postgresql"_qs
                                                << 5432 << u"clinic"_qs << u"quillon"_qs
                                                << u"postgresql://clinic@:5432/quillon?host=/run/postgresql"_qs;
    QTest::newRow("settings kept, password option dropped")
        << u"postgresql://clinic@server/quillon?sslmode=require&password=secret"_qs << true << u"server"_qs << 5432 << u"clinic"_qs
        << u"quillon"_qs << u"postgresql://clinic@server:5432/quillon?sslmode=require"_qs;
    QTest::newRow("database defaults to the user") << u"postgresql://clinic@server"_qs << true << u"server"_qs << 5432 << u"clinic"_qs
                                                   << u"clinic"_qs << u"postgresql://clinic@server:5432/clinic"_qs;
    QTest::newRow("a computer name") << u"前台电脑"_qs << false << QString() << 0 << QString() << QString() << QString();
    QTest::newRow("port out of range") << u"postgresql://clinic@server:99999/quillon"_qs << false << QString() << 0 << QString()
                                       << QString() << QString();
}

void TestServer::addresses()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<ServerAddress> address = ServerAddress::parse(text);
    QCOMPARE(address.has_value(), valid);
    if (!valid)
        return;
    QTEST(address->host(), "host");
    QTEST(address->port(), "port");
    QTEST(address->user(), "user");
    QTEST(address->database(), "database");
    QTEST(address->displayText(), "shown");
    QVERIFY(!address->conninfo().contains(u"secret"_qs));
}

void TestServer::startupMakesAndUsesTheClinicSchemas()
{
    NEEDS_SERVER();
    ClinicSchemas schemas;
    QTemporaryDir root;
    // A password written into the address is never kept or shown; the test server needs none.
    QString address = testServerAddress().displayText();
    address.replace(u"postgresql://quillon@"_qs, u"postgresql://quillon:secret@"_qs);
    StartupResult result = startWith(root, address);
    QVERIFY2(result.canRun(), qPrintable(result.fatalError));
    QCOMPARE(result.notices, QStringList());
    QCOMPARE(result.values.password, u"905"_qs);
    QVERIFY(result.values.mainLocation.isServer());
    QVERIFY2(result.values.mainDb.startsWith(u"Driver=QPSQL;Server=postgresql://quillon@"_qs), qPrintable(result.values.mainDb));
    QVERIFY(!result.values.mainDb.contains(u"secret"_qs));
    QVERIFY(result.values.statsDb.contains(u"Schema=quillon_stats;"_qs));
    // The local files are made as on any start, and not used.
    QVERIFY(QFileInfo::exists(root.filePath(u"C/电子处方数据库/数据库.dat"_qs)));
    QCOMPARE(result.values.mainDataPath, QString());

    Database main(result.values.mainLocation);
    QCOMPARE(count(main, u"select count(*) from \"商品\""_qs), 800);
    QCOMPARE(count(main, u"select count(*) from \"设置\""_qs), 1);
    QVERIFY(SettingsRepository(main).setPassword(u"新密码"_qs).ok);
    // The next start finds the schemas and leaves them as they are.
    result = startWith(root, address);
    QVERIFY2(result.canRun(), qPrintable(result.fatalError));
    QCOMPARE(result.values.password, u"新密码"_qs);
    QCOMPARE(count(main, u"select count(*) from \"商品\""_qs), 800);
}

void TestServer::startupStopsAtASchemaThatIsNotOurs()
{
    NEEDS_SERVER();
    ClinicSchemas schemas;
    Database other(DatabaseLocation::server(testServerAddress(), u"public"_qs));
    QVERIFY(other.exec(u"create schema quillon_main"_qs).ok);
    QVERIFY(other.exec(u"create table quillon_main.\"账本\" (金额 text)"_qs).ok);
    QTemporaryDir root;
    const StartupResult result = startWith(root, testServerAddress().displayText());
    QVERIFY(!result.canRun());
    QVERIFY2(result.fatalError.contains(u"不是本程序的数据"_qs), qPrintable(result.fatalError));
    QCOMPARE(column(other, u"select table_name from information_schema.tables where table_schema = 'quillon_main'"_qs),
             QStringList{u"账本"_qs});
    QVERIFY(!schemaExists(DatabaseLocation::server(testServerAddress(), u"quillon_stats"_qs)));
}

void TestServer::unreachableServerFallsBackToTheFiles()
{
    NEEDS_SERVER();
    QTemporaryDir root;
    // A port where nothing listens.
    const StartupResult result = startWith(root, u"postgresql://quillon@127.0.0.1:1/quillon_test"_qs);
    QVERIFY2(result.canRun(), qPrintable(result.fatalError));
    QCOMPARE(result.notices.size(), 1);
    QVERIFY2(result.notices.at(0).startsWith(u"无法连接远程数据库，患者数据将保存在本地数据库！"_qs), qPrintable(result.notices.at(0)));
    QCOMPARE(result.values.mainDataPath, root.filePath(u"C/电子处方数据库/数据库.dat"_qs));
    QVERIFY(!result.values.mainLocation.isServer());
}

void TestServer::migrationCopiesEveryTable()
{
    NEEDS_SERVER();
    ClinicFiles files;
    QVERIFY(fillClinic(files));
    const DatabaseLocation main = freshTestSchema();
    const DatabaseLocation stats = freshTestSchema();
    QList<qint64> progress;
    const DatabaseMigration::Result result = DatabaseMigration::run(files.main, files.stats, main, stats, [&](qint64 done, qint64 total) {
        progress.append(done);
        return done <= total;
    });
    QVERIFY2(result.write.ok, qPrintable(result.write.fullText()));
    QList<DatabaseMigration::TableCount> expected;
    Database fileMain(files.main);
    Database fileStats(files.stats);
    Database serverMain(main);
    Database serverStats(stats);
    for (const DatabaseKind kind : {DatabaseKind::Main, DatabaseKind::Stats}) {
        Database &from = kind == DatabaseKind::Main ? fileMain : fileStats;
        Database &to = kind == DatabaseKind::Main ? serverMain : serverStats;
        for (const TableDefinition *table : Tables::of(kind)) {
            expected.append({table->name(), count(from, u"select count(*) from %1"_qs.arg(quotedName(table->name())))});
            // Every value as stored, in the stored order.
            QCOMPARE(everyRow(to, *table), everyRow(from, *table));
        }
    }
    QCOMPARE(result.counts.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(result.counts.at(i).table, expected.at(i).table);
        QCOMPARE(result.counts.at(i).rows, expected.at(i).rows);
    }
    QVERIFY(DatabaseMigration::summary(result).contains(u"档案：250行"_qs));
    QVERIFY(DatabaseMigration::summary(result).contains(u"统计：120行"_qs));
    qint64 total = 0;
    for (const DatabaseMigration::TableCount &table : expected)
        total += table.rows;
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), total);
    // The program works on the copy as on a new server database.
    QCOMPARE(ArchiveRepository(serverMain).history(u"o'b"_qs, QDate(2024, 3, 1), QDate(2024, 3, 31)).size(), 1);
    QVERIFY(DatabaseFileCheck::check(main, DatabaseKind::Main) == DatabaseFileCheck::Verdict::Ours);
    dropTestSchema(main);
    dropTestSchema(stats);
}

void TestServer::migrationLeavesNothingBehindWhenItFails_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("server database not empty") << u"not empty"_qs << u"不是空的"_qs;
    QTest::newRow("cancelled") << u"cancel"_qs << u"迁移已取消"_qs;
    QTest::newRow("a row the server refuses") << u"duplicate id"_qs << u"档案"_qs;
}

void TestServer::migrationLeavesNothingBehindWhenItFails()
{
    NEEDS_SERVER();
    QFETCH(QString, failure);
    QFETCH(QString, message);
    ClinicFiles files;
    QVERIFY(fillClinic(files, failure == u"duplicate id"_qs));
    const DatabaseLocation main = freshTestSchema();
    const DatabaseLocation stats = freshTestSchema();
    if (failure == u"not empty"_qs)
        QVERIFY(DatabaseCreator().create(stats, DatabaseKind::Stats).ok && Database(stats).exec(u"insert into \"统计\" (\"名称\") values ('甲')"_qs).ok);
    const DatabaseMigration::Result result
        = DatabaseMigration::run(files.main, files.stats, main, stats, [&](qint64, qint64) { return failure != u"cancel"_qs; });
    QVERIFY(!result.write.ok);
    QVERIFY2(result.write.message.contains(message), qPrintable(result.write.fullText()));
    QCOMPARE(result.cancelled, failure == u"cancel"_qs);
    // All or nothing: the main schema made before the failure is gone again.
    QVERIFY(!schemaExists(main));
    if (failure == u"not empty"_qs) {
        Database kept(stats);
        QCOMPARE(count(kept, u"select count(*) from \"统计\""_qs), 1);
    } else {
        QVERIFY(!schemaExists(stats));
    }
    dropTestSchema(stats);
}

void TestServer::exitBackupDumpsRestore_data()
{
    QTest::addColumn<bool>("pgDump");
    QTest::newRow("through pg_dump") << true;
    QTest::newRow("the program's own export") << false;
}

void TestServer::exitBackupDumpsRestore()
{
    NEEDS_SERVER();
    QFETCH(bool, pgDump);
    const QString program = pgDump ? ServerDump::findPgDump() : QString();
    if (pgDump && program.isEmpty())
        QSKIP("pg_dump is not installed");
    const QString psql = QStandardPaths::findExecutable(u"psql"_qs);
    if (psql.isEmpty())
        QSKIP("psql is not installed to restore the dump");
    TestDatabase main;
    TestDatabase stats(DatabaseKind::Stats);
    QVERIFY(StatisticsRepository(stats.database()).replace(u"A1"_qs, u"2024-03-01"_qs, {{u"当归"_qs, u"10"_qs, u"g"_qs, u"0.5"_qs, u"5"_qs, {}, u"中药"_qs}}).ok);
    QVERIFY(main.database().exec(u"insert into \"地址\" (\"名称\") values ('O''Brien \\ 路')"_qs).ok);
    const QStringList before = everyRow(main.database(), Tables::addresses());
    QTemporaryDir backup;
    const QDate wednesday(2024, 3, 6);
    QCOMPARE(ExitBackup::run(main.location(), stats.location(), backup.path(), wednesday, program), QStringList());
    const QString day = backup.filePath(u" 星期三"_qs);
    QCOMPARE(QDir(day).entryList(QDir::Files | QDir::Hidden), (QStringList{u"数据库.sql"_qs, u"药物统计.sql"_qs}));

    // The README's way back: the schemas are made again from the dumps.
    dropTestSchema(main.location());
    dropTestSchema(stats.location());
    for (const QString &file : {u"数据库.sql"_qs, u"药物统计.sql"_qs}) {
        QProcess restore;
        restore.setProcessChannelMode(QProcess::MergedChannels);
        restore.start(psql, {u"--no-psqlrc"_qs, u"--quiet"_qs, u"-v"_qs, u"ON_ERROR_STOP=1"_qs, u"--single-transaction"_qs,
                             u"--dbname="_qs + main.location().address().conninfo(), u"--file="_qs + day + u"/"_qs + file});
        QVERIFY(restore.waitForFinished(120000));
        QVERIFY2(restore.exitCode() == 0, restore.readAll().constData());
    }
    Database restoredMain(main.location());
    Database restoredStats(stats.location());
    QCOMPARE(everyRow(restoredMain, Tables::addresses()), before);
    QCOMPARE(count(restoredMain, u"select count(*) from \"商品\""_qs), 800);
    QCOMPARE(column(restoredStats, u"select decimal_sum(\"金额\") from \"统计\""_qs), QStringList{u"5"_qs});
    // The restored schema still counts changes for the search lists.
    const QString stamp = restoredMain.changeStamp(u"地址"_qs);
    QVERIFY(Database(main.location()).exec(u"insert into \"地址\" (\"名称\") values ('新')"_qs).ok);
    QVERIFY(restoredMain.changeStamp(u"地址"_qs) != stamp);
}

QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
