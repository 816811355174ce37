#include "testdatabase.h"

#include <thread>
#ifdef Q_OS_UNIX
#include <signal.h>
#endif

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/exitbackup.h"
#include "app/serverreturnwatch.h"
#include "app/startuproutine.h"
#include "data/archiverepository.h"
#include "data/databasefilecheck.h"
#include "data/databasemigration.h"
#include "data/localdaytransfer.h"
#include "data/serveraddress.h"
#include "data/serverdump.h"
#include "data/patientrepository.h"
#include "data/settingsrepository.h"
#include "data/sqlrow.h"
#include "data/statisticsrepository.h"
#include "data/sqltransaction.h"
#include "data/tables.h"
#include "prescription/prescriptionsaver.h"
#include "prescription/prescriptionsheet.h"

// What exists only with the data on a PostgreSQL server: its address, start-up on it, moving a
// clinic's files onto it and the exit backup's dumps. Apart from the address, these need the
// throw-away server of the PostgreSQL run and are skipped in the SQLite one.
class TestServer : public QObject
{
    Q_OBJECT

private slots:
    void addresses_data();
    void addresses();
    void passwordLeftOutOfAnyAddress_data();
    void passwordLeftOutOfAnyAddress();
    void lostConnectionSigns_data();
    void lostConnectionSigns();
    void startupMakesAndUsesTheClinicSchemas();
    void startupStopsAtASchemaThatIsNotOurs_data();
    void startupStopsAtASchemaThatIsNotOurs();
    void startupNamesWhoOwnsTheData_data();
    void startupNamesWhoOwnsTheData();
    void unreachableServerFallsBackToTheFiles_data();
    void unreachableServerFallsBackToTheFiles();
    void localDayIsMovedOntoTheServerOnce();
    void serverReturnIsNoticed();
    void migrationCopiesEveryTable();
    void migrationLeavesNothingBehindWhenItFails_data();
    void migrationLeavesNothingBehindWhenItFails();
    void exitBackupDumpsRestore_data();
    void exitBackupDumpsRestore();
    void lostConnectionIsReopenedAndTheUnitTriedAgain_data();
    void lostConnectionIsReopenedAndTheUnitTriedAgain();
    void deadWriterGivesTheLockBack();
    void statementPastItsLimitEndsTheSave_data();
    void statementPastItsLimitEndsTheSave();
    void cleanupTestCase();

private:
    // A cluster of this suite's own, for the crash of the server: the other suites keep theirs.
    QString ownClusterAddress();
    bool crashRestartOwnCluster();
    QTemporaryDir m_ownClusterFolder;
    QString m_ownClusterAddress;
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

qint64 backendOf(Database &db)
{
    const std::optional<QVariantList> pid = db.firstColumn(u"select pg_backend_pid()"_qs);
    return pid && !pid->isEmpty() ? pid->first().toLongLong() : 0;
}

// Ends a session from another connection, as a network reset or an administrator does.
bool endSession(const ServerAddress &server, qint64 pid)
{
    Database admin(DatabaseLocation::server(server, u"public"_qs));
    const std::optional<QVariantList> done = admin.firstColumn(u"select pg_terminate_backend(?, 5000)"_qs, {pid});
    return done && !done->isEmpty() && done->first().toBool();
}

QString clusterScript()
{
    return QFINDTESTDATA("postgres-cluster.sh");
}

ArchiveRecord prescription(const QString &id, const QString &name)
{
    ArchiveRecord record;
    record.id = id;
    record.fields = QStringList(18, QString());
    record.fields[0] = name;
    record.fields[5] = u"2024-03-01"_qs;
    return record;
}

} // namespace

QString TestServer::ownClusterAddress()
{
    if (!m_ownClusterAddress.isEmpty())
        return m_ownClusterAddress;
    const QString folder = m_ownClusterFolder.filePath(u"cluster"_qs);
    QProcess start;
    // Durable: what was committed before the crash must still be there after it.
    start.start(u"bash"_qs, {clusterScript(), u"start"_qs, folder, u"durable"_qs});
    if (!start.waitForFinished(120000))
        return QString();
    m_ownClusterAddress = QString::fromUtf8(readTestFile(folder + u"/address"_qs)).trimmed();
    return m_ownClusterAddress;
}

bool TestServer::crashRestartOwnCluster()
{
    QProcess restart;
    restart.start(u"bash"_qs, {clusterScript(), u"crash-restart"_qs, m_ownClusterFolder.filePath(u"cluster"_qs)});
    return restart.waitForFinished(120000) && restart.exitCode() == 0;
}

void TestServer::cleanupTestCase()
{
    if (m_ownClusterAddress.isEmpty())
        return;
    QProcess stop;
    stop.start(u"bash"_qs, {clusterScript(), u"stop"_qs, m_ownClusterFolder.filePath(u"cluster"_qs)});
    stop.waitForFinished(120000);
}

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

void TestServer::passwordLeftOutOfAnyAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("bad port") << u"postgresql://clinic:se:cret@server:99999/quillon"_qs << u"postgresql://clinic@server:99999/quillon"_qs;
    QTest::newRow("password option") << u"postgres://clinic@server/quillon?sslmode=require&password=secret"_qs
                                     << u"postgres://clinic@server/quillon?sslmode=require"_qs;
    QTest::newRow("password option first") << u"postgresql://server/q?password=secret&sslmode=require"_qs
                                           << u"postgresql://server/q?sslmode=require"_qs;
    QTest::newRow("no password, a port") << u"postgresql://server:6543/q"_qs << u"postgresql://server:6543/q"_qs;
}

void TestServer::passwordLeftOutOfAnyAddress()
{
    QFETCH(QString, text);
    QTEST(ServerAddress::withoutPassword(text), "shown");
}

void TestServer::lostConnectionSigns_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lost");
    QTest::newRow("administrator ended the session") << u"57P01"_qs << u"terminating connection due to administrator command"_qs << true;
    QTest::newRow("idle in transaction too long") << u"25P03"_qs << u"terminating connection due to idle-in-transaction timeout"_qs << true;
    QTest::newRow("network reset, seen by libpq") << QString() << u"server closed the connection unexpectedly"_qs << true;
    QTest::newRow("cable cut, seen by libpq") << QString() << u"could not receive data from server: Connection timed out"_qs << true;
    QTest::newRow("connection already gone") << QString() << u"no connection to the server"_qs << true;
    QTest::newRow("lock wait") << u"55P03"_qs << u"canceling statement due to lock timeout"_qs << false;
    QTest::newRow("duplicate key") << u"23505"_qs << u"duplicate key value violates unique constraint"_qs << false;
    QTest::newRow("server words quoted in a value") << u"22001"_qs << u"value too long: server closed the connection"_qs << false;
}

void TestServer::lostConnectionSigns()
{
    QFETCH(QString, state);
    QFETCH(QString, text);
    QFETCH(bool, lost);
    const QSqlError error(QString(), text, QSqlError::StatementError, state);
    QCOMPARE(isServerConnectionLost(error), lost);
    // A statement that outlived its limit reads like a lost connection to the user, too.
    QCOMPARE(writeResultOf(error).connectionLost, lost && !state.isEmpty());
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
    QCOMPARE(result.values.dataInUse, u"数据：服务器 127.0.0.1"_qs);
    QCOMPARE(result.values.unreachableServer, QString());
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

void TestServer::startupStopsAtASchemaThatIsNotOurs_data()
{
    QTest::addColumn<QString>("foreign");
    QTest::addColumn<QString>("untouched");
    QTest::newRow("main data foreign") << u"quillon_main"_qs << u"quillon_stats"_qs;
    // Found only after the main schema would have been made.
    QTest::newRow("statistics foreign") << u"quillon_stats"_qs << u"quillon_main"_qs;
}

void TestServer::startupStopsAtASchemaThatIsNotOurs()
{
    NEEDS_SERVER();
    QFETCH(QString, foreign);
    QFETCH(QString, untouched);
    ClinicSchemas schemas;
    Database other(DatabaseLocation::server(testServerAddress(), u"public"_qs));
    QVERIFY(other.exec(u"create schema %1"_qs.arg(foreign)).ok);
    QVERIFY(other.exec(u"create table %1.\"账本\" (金额 text)"_qs.arg(foreign)).ok);
    QTemporaryDir root;
    const StartupResult result = startWith(root, testServerAddress().displayText());
    QVERIFY(!result.canRun());
    QVERIFY2(result.fatalError.contains(u"不是本程序的数据"_qs), qPrintable(result.fatalError));
    QCOMPARE(column(other, u"select table_name from information_schema.tables where table_schema = ?"_qs, {foreign}), QStringList{u"账本"_qs});
    QVERIFY(!schemaExists(DatabaseLocation::server(testServerAddress(), untouched)));
}

void TestServer::startupNamesWhoOwnsTheData_data()
{
    QTest::addColumn<bool>("restoredByAnother");
    QTest::addColumn<QString>("expected");
    // The README's restore run as the superuser: every row there, none of it usable.
    QTest::newRow("schemas restored as another user") << true << u"服务器上的数据属于用户 quillon，请把所有权交给 %1。"_qs;
    QTest::newRow("database of another user") << false << u"服务器上的数据库不属于这个用户"_qs;
}

void TestServer::startupNamesWhoOwnsTheData()
{
    NEEDS_SERVER();
    QFETCH(bool, restoredByAnother);
    QFETCH(QString, expected);
    ClinicSchemas schemas;
    const QString role = u"clinic_%1"_qs.arg(QCoreApplication::applicationPid());
    Database admin(DatabaseLocation::server(testServerAddress(), u"public"_qs));
    admin.exec(u"drop role if exists %1"_qs.arg(role));
    QVERIFY(admin.exec(u"create role %1 login"_qs.arg(role)).ok);
    if (restoredByAnother) {
        for (const DatabaseKind kind : {DatabaseKind::Main, DatabaseKind::Stats})
            QVERIFY(DatabaseCreator().create(DatabaseLocation::server(testServerAddress(), DatabaseLocation::schemaOf(kind)), kind).ok);
    }
    QString address = testServerAddress().displayText();
    address.replace(u"postgresql://quillon@"_qs, u"postgresql://%1@"_qs.arg(role));
    QTemporaryDir root;
    const StartupResult result = startWith(root, address);
    QVERIFY(!result.canRun());
    QVERIFY2(result.fatalError.contains(expected.contains(u"%1"_qs) ? expected.arg(role) : expected), qPrintable(result.fatalError));
    QVERIFY2(!result.fatalError.contains(u"密码"_qs) && !result.fatalError.contains(u"不是本程序的数据"_qs), qPrintable(result.fatalError));
    schemas.clear();
    admin.exec(u"drop owned by %1"_qs.arg(role));
    QVERIFY(admin.exec(u"drop role %1"_qs.arg(role)).ok);
}

void TestServer::unreachableServerFallsBackToTheFiles_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("dataInUse");
    QTest::addColumn<QString>("watched");
    QTest::newRow("nothing listens") << u"postgresql://quillon:geheim@127.0.0.1:1/quillon_test"_qs << u"数据：本机文件（服务器无法连接）"_qs
                                     << u"postgresql://quillon@127.0.0.1:1/quillon_test"_qs;
    QTest::newRow("no usable port") << u"postgresql://quillon:geheim@127.0.0.1:99999/quillon_test?password=geheim"_qs
                                    << u"数据：本机文件（服务器地址无效）"_qs << QString();
}

void TestServer::unreachableServerFallsBackToTheFiles()
{
    NEEDS_SERVER();
    QFETCH(QString, address);
    QFETCH(QString, dataInUse);
    QFETCH(QString, watched);
    QTemporaryDir root;
    const StartupResult result = startWith(root, address);
    QVERIFY2(result.canRun(), qPrintable(result.fatalError));
    QCOMPARE(result.notices.size(), 1);
    QVERIFY2(result.notices.at(0).startsWith(u"无法连接远程数据库，患者数据将保存在本地数据库！"_qs), qPrintable(result.notices.at(0)));
    // A password written into the address is never shown.
    QVERIFY2(!result.notices.at(0).contains(u"geheim"_qs), qPrintable(result.notices.at(0)));
    QCOMPARE(result.values.mainDataPath, root.filePath(u"C/电子处方数据库/数据库.dat"_qs));
    QVERIFY(!result.values.mainLocation.isServer());
    QCOMPARE(result.values.dataInUse, dataInUse);
    QCOMPARE(result.values.unreachableServer, watched);
}

void TestServer::localDayIsMovedOntoTheServerOnce()
{
    NEEDS_SERVER();
    // The server's data, with one of the day's prescriptions already there (saved before it went away).
    const DatabaseLocation serverMain = freshTestSchema();
    const DatabaseLocation serverStats = freshTestSchema();
    QVERIFY(DatabaseCreator().create(serverMain, DatabaseKind::Main).ok);
    QVERIFY(DatabaseCreator().create(serverStats, DatabaseKind::Stats).ok);
    // The files the computer worked on while it could not reach the server.
    ClinicFiles files;
    QVERIFY(DatabaseCreator().create(files.main, DatabaseKind::Main).ok);
    QVERIFY(DatabaseCreator().create(files.stats, DatabaseKind::Stats).ok);
    const QDate day(2024, 3, 1);
    struct Saved
    {
        QString id;
        QString name;
        QDate date;
    };
    const QList<Saved> saved = {{u"ABCD20240301080000"_qs, u"张三"_qs, day},
                                {u"ABCD20240301090000"_qs, u"李四"_qs, day},
                                {u"ABCD20240301100000"_qs, u"王五"_qs, day},
                                {u"ABCD20240229170000"_qs, u"赵六"_qs, day.addDays(-1)}};
    {
        Database localMain(files.main);
        Database localStats(files.stats);
        Database onServer(serverMain);
        Database onServerStats(serverStats);
        for (const Saved &one : saved) {
            ArchiveRecord record = prescription(one.id, one.name);
            record.fields[5] = one.date.toString(Qt::ISODate);
            QVERIFY(ArchiveRepository(localMain).save(record).ok);
            const QList<StatisticsLine> lines = {{u"当归"_qs, u"10"_qs, u"g"_qs, u"0.5"_qs, u"5.00"_qs, {}, u"中药"_qs},
                                                 {u"黄芪"_qs, u"15"_qs, u"g"_qs, u"0.4"_qs, u"6.00"_qs, {}, u"中药"_qs}};
            QVERIFY(StatisticsRepository(localStats).replace(one.id, one.date.toString(Qt::ISODate), lines).ok);
            PatientRepository::Patient patient;
            patient.key = one.name + u"1990"_qs;
            patient.name = one.name;
            patient.birthYear = u"1990"_qs;
            QVERIFY(PatientRepository(localMain).save(patient).ok);
            if (one.name == u"张三"_qs) {
                QVERIFY(ArchiveRepository(onServer).save(record).ok);
                QVERIFY(StatisticsRepository(onServerStats).replace(one.id, one.date.toString(Qt::ISODate), lines).ok);
                QVERIFY(PatientRepository(onServer).save(patient).ok);
            }
        }
    }
    QCOMPARE(LocalDayTransfer::pending(files.main, serverMain, day).value_or(-1), 2);
    const LocalDayTransfer::Result moved = LocalDayTransfer::run(files.main, files.stats, serverMain, serverStats, day);
    QVERIFY2(moved.write.ok, qPrintable(moved.write.fullText()));
    QCOMPARE(moved.prescriptions, 2);
    QCOMPARE(moved.statisticsLines, 4);
    QCOMPARE(moved.patients, 2);
    // Nothing twice on a second move.
    const LocalDayTransfer::Result again = LocalDayTransfer::run(files.main, files.stats, serverMain, serverStats, day);
    QVERIFY2(again.write.ok, qPrintable(again.write.fullText()));
    QCOMPARE(again.prescriptions, 0);
    QCOMPARE(LocalDayTransfer::pending(files.main, serverMain, day).value_or(-1), 0);

    Database checkMain(serverMain);
    Database checkStats(serverStats);
    // The keys as the computer gave them; the day before stays where it is.
    QCOMPARE(column(checkMain, u"select \"序号\" || ' ' || \"0\" from \"档案\" order by \"序号\""_qs),
             (QStringList{u"ABCD20240301080000 张三"_qs, u"ABCD20240301090000 李四"_qs, u"ABCD20240301100000 王五"_qs}));
    QCOMPARE(column(checkStats, u"select \"ID号\" || ' ' || \"名称\" from \"统计\" order by \"ID号\", \"名称\""_qs),
             (QStringList{u"ABCD20240301080000 当归"_qs, u"ABCD20240301080000 黄芪"_qs, u"ABCD20240301090000 当归"_qs,
                          u"ABCD20240301090000 黄芪"_qs, u"ABCD20240301100000 当归"_qs, u"ABCD20240301100000 黄芪"_qs}));
    QCOMPARE(column(checkMain, u"select \"姓名\" from \"患者信息\" order by \"序号\""_qs),
             (QStringList{u"张三"_qs, u"李四"_qs, u"王五"_qs}));
    // The program goes on with the moved prescriptions as with its own.
    QCOMPARE(ArchiveRepository(checkMain).history(u"李"_qs, day, day).size(), 1);
    dropTestSchema(serverMain);
    dropTestSchema(serverStats);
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
    // Trying again cannot help: the two rows are named instead.
    QTest::newRow("a key twice in the file") << u"duplicate id"_qs << u"表“档案”有两行的“序号”都是“A20240301090000”（rowid 为 1 和 2）"_qs;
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
    QVERIFY(!result.write.message.contains(u"再试一次，"_qs));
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

void TestServer::serverReturnIsNoticed()
{
    NEEDS_SERVER();
    const DatabaseLocation away = DatabaseLocation::server(*ServerAddress::parse(u"postgresql://quillon@127.0.0.1:1/quillon_test"_qs), u"public"_qs);
    const DatabaseLocation back = DatabaseLocation::server(testServerAddress(), u"public"_qs);
    ServerReturnWatch stillAway(away, 50);
    ServerReturnWatch returned(back, 50);
    QSignalSpy awaySpy(&stillAway, &ServerReturnWatch::serverBack);
    QSignalSpy backSpy(&returned, &ServerReturnWatch::serverBack);
    stillAway.start();
    returned.start();
    QVERIFY(backSpy.wait(10000));
    // Said once, then the watch rests.
    QTest::qWait(300);
    QCOMPARE(backSpy.count(), 1);
    QCOMPARE(awaySpy.count(), 0);
}

void TestServer::lostConnectionIsReopenedAndTheUnitTriedAgain_data()
{
    QTest::addColumn<bool>("crash");
    QTest::addColumn<bool>("underASave");
    QTest::newRow("session ended between saves") << false << false;
    QTest::newRow("session ended under a save") << false << true;
    QTest::newRow("server crashed between saves") << true << false;
    QTest::newRow("server crashed under a save") << true << true;
}

void TestServer::lostConnectionIsReopenedAndTheUnitTriedAgain()
{
    NEEDS_SERVER();
    QFETCH(bool, crash);
    QFETCH(bool, underASave);
    ServerAddress server = testServerAddress();
    if (crash) {
        const std::optional<ServerAddress> own = ServerAddress::parse(ownClusterAddress());
        if (!own)
            QSKIP("no cluster of its own could be started for the crash");
        server = *own;
    }
    const DatabaseLocation location = DatabaseLocation::server(server, u"t_lost_%1"_qs.arg(QCoreApplication::applicationPid()));
    dropTestSchema(location);
    QVERIFY(DatabaseCreator().create(location, DatabaseKind::Main).ok);
    Database db(location);
    ArchiveRepository archive(db);
    // Statements are prepared on the first connection: a new one must not look for them.
    QVERIFY(archive.save(prescription(u"A1"_qs, u"甲"_qs)).ok);
    auto loseConnection = [&] { return crash ? crashRestartOwnCluster() : endSession(server, backendOf(db)); };
    if (!underASave) {
        QVERIFY(loseConnection());
        const WriteResult saved = archive.save(prescription(u"A2"_qs, u"乙"_qs));
        QVERIFY2(saved.ok, qPrintable(saved.fullText()));
    } else {
        int runs = 0;
        bool lost = false;
        const WriteResult saved = db.retryingLostConnection([&] {
            ++runs;
            SqlTransaction unit(db);
            if (!unit.isActive())
                return unit.begun();
            WriteResult written = db.exec(u"insert into \"地址\" (\"名称\") values ('前一半')"_qs);
            if (written.ok && runs == 1)
                lost = loseConnection();
            if (written.ok)
                written = db.exec(u"insert into \"地址\" (\"名称\") values ('后一半')"_qs);
            return written.ok ? unit.commit() : written;
        });
        QVERIFY(lost);
        QVERIFY2(saved.ok, qPrintable(saved.fullText()));
        QCOMPARE(runs, 2);
        QCOMPARE(column(db, u"select \"名称\" from \"地址\" where \"名称\" like '%半' order by rowid"_qs),
                 (QStringList{u"前一半"_qs, u"后一半"_qs}));
    }
    // And the next save goes through as before.
    QVERIFY(archive.save(prescription(u"A3"_qs, u"丙"_qs)).ok);
    QCOMPARE(column(db, u"select \"序号\" from \"档案\" where \"序号\" like 'A_' order by \"序号\""_qs),
             underASave ? (QStringList{u"A1"_qs, u"A3"_qs}) : (QStringList{u"A1"_qs, u"A2"_qs, u"A3"_qs}));
    dropTestSchema(location);
}

void TestServer::deadWriterGivesTheLockBack()
{
    NEEDS_SERVER();
    TestDatabase clinic;
    ServerSessionLimits limits;
    limits.idleInTransactionMs = 1000;
    // A computer that froze (or lost its cable) in the middle of a save, holding the write lock.
    Database frozen(clinic.location(), 5000, limits);
    SqlTransaction stuck(frozen);
    QVERIFY(stuck.isActive());
    QVERIFY(frozen.exec(u"insert into \"地址\" (\"名称\") values ('卡住')"_qs).ok);
    // Another computer waits for the lock no longer than its busy timeout; the server ends the
    // stuck session well within it.
    Database other(clinic.location(), 8000);
    const WriteResult saved = other.exec(u"insert into \"地址\" (\"名称\") values ('照常')"_qs);
    QVERIFY2(saved.ok, qPrintable(saved.fullText()));
    const WriteResult late = stuck.commit();
    QVERIFY(!late.ok);
    QVERIFY2(late.connectionLost, qPrintable(late.fullText()));
    QCOMPARE(column(other, u"select \"名称\" from \"地址\" where \"名称\" in ('卡住', '照常')"_qs), QStringList{u"照常"_qs});
    // The frozen computer, back again, saves on a new connection.
    QVERIFY(frozen.exec(u"insert into \"地址\" (\"名称\") values ('恢复')"_qs).ok);
}

void TestServer::statementPastItsLimitEndsTheSave_data()
{
    QTest::addColumn<bool>("serverHangs");
    QTest::newRow("a statement running past the server's limit") << false;
    QTest::newRow("a server that stops answering") << true;
}

void TestServer::statementPastItsLimitEndsTheSave()
{
    NEEDS_SERVER();
    QFETCH(bool, serverHangs);
    TestDatabase clinic;
    ServerSessionLimits limits;
    limits.statementMs = serverHangs ? 60000 : 1000;
    limits.answerWaitMs = serverHangs ? 1500 : 60000;
    Database db(clinic.location(), 5000, limits);
    ArchiveRepository archive(db);
    PatientRepository patients(db);
    PrescriptionSaver saver(archive, patients, [] { return QDate(2024, 3, 1); });
    PrescriptionSheet sheet;
    sheet.setId(u"ABCD20240301093005"_qs);
    sheet.setField(PrescriptionSheet::Name, u"张三"_qs);
    sheet.setField(PrescriptionSheet::Date, u"2024-03-01"_qs);
    const qint64 pid = backendOf(db);
    QVERIFY(pid > 0);
    std::thread resume;
    if (serverHangs) {
#ifdef Q_OS_UNIX
        // The server process of this connection stops, as a hung machine's would; it is woken
        // again in any case, so a failing test cannot hang.
        QVERIFY(::kill(pid_t(pid), SIGSTOP) == 0);
        resume = std::thread([pid] {
            std::this_thread::sleep_for(std::chrono::seconds(20));
            ::kill(pid_t(pid), SIGCONT);
        });
#else
        QSKIP("stopping the server's process needs a Unix system");
#endif
    } else {
        // Every save of 档案 now takes longer than the limit.
        Database admin(clinic.location());
        QVERIFY(admin.exec(u"create function slow() returns trigger language plpgsql as $$ begin perform pg_sleep(5); return new; end $$"_qs).ok);
        QVERIFY(admin.exec(u"create trigger slow before insert on \"档案\" for each row execute function slow()"_qs).ok);
    }
    QElapsedTimer waited;
    waited.start();
    const PrescriptionSaver::Result result = saver.save(sheet);
    const qint64 elapsed = waited.elapsed();
#ifdef Q_OS_UNIX
    if (serverHangs) {
        ::kill(pid_t(pid), SIGCONT);
        resume.detach();
    }
#endif
    QVERIFY(!result.saved());
    QVERIFY2(result.write.message.contains(u"与数据库服务器的连接中断，处方仍在屏幕上，恢复连接后请再保存"_qs), qPrintable(result.write.fullText()));
    // Given up on, not waited out.
    QVERIFY2(elapsed < 15000, qPrintable(QString::number(elapsed)));
    QCOMPARE(sheet.field(PrescriptionSheet::Name), u"张三"_qs);
    Database check(clinic.location());
    QCOMPARE(count(check, u"select count(*) from \"档案\""_qs), 0);
    QCOMPARE(count(check, u"select count(*) from \"患者信息\""_qs), 0);
}

QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
