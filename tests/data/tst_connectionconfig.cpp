#include "TestSupport.h"
#include "data/ConnectionConfig.h"
#include "data/DataControl.h"
#include "data/frmadoHelper.h"

#include <QtTest>

using Kind = ConnectionConfig::Target::Kind;
using vesktest::designRemote;

namespace {
// "kind host:port database user/password options"
QString summary(const ConnectionConfig::Target& t)
{
    static const char* const kinds[] = {"Invalid", "MySql", "Sqlite", "Odbc"};
    return QStringLiteral("%1 %2:%3 %4 %5/%6 %7")
        .arg(QLatin1String(kinds[int(t.kind)]), t.host)
        .arg(t.port)
        .arg(t.database, t.user, t.password)
        .arg(t.options);
}

QString refreshError(DataControl& control)
{
    return vesktest::errorOf([&] { control.Refresh(); });
}

} // namespace

class ConnectionConfigTest : public QObject
{
    Q_OBJECT

private slots:
    // The target a connection string names ("kind host:port database
    // user/password options"), or why it is refused: then a control on it fails
    // its refresh with the reason.
    void resolvesConnectionStrings_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("expected"); // "refused: " and a part of the reason
        const auto row = [](const char* tag, const QString& string, const char* expected) {
            QTest::newRow(tag) << string << QString(expected);
        };
        row("design remote, empty port", designRemote("shop", "db.example", "clerk", "pw", ""),
            "MySql db.example:3306 shop clerk/pw 16387");
        row("braced password", designRemote("d", "h", "u", "{a;b}}c\"\"d}", ""),
            "MySql h:3306 d u/a;b}c\"d 16387");
        row("plain driver form, other key names, blanks",
            "driver={MySQL ODBC 3.51 Driver}; server = h ;database=d;user=u;pwd={a=b};option=2",
            "MySql h:3306 d u/a=b 2");
        row("sqlite through the provider",
            "Provider=MSDASQL.1;Extended Properties=\"DRIVER={SQLite3 ODBC Driver};"
            "DATABASE=/x/i.db;\"",
            "Sqlite :3306 /x/i.db / 0");
        row("template",
            designRemote("databasename", "servername", "username", "passwordname", "portnumber"),
            "refused: not configured");
        row("bad port", designRemote("d", "h", "u", "p", "33o6"), "refused: PORT");
        row("unknown driver", "DRIVER={Paradox};DATABASE=x", "refused: unsupported driver");
        row("sqlite without file", "DRIVER={SQLite3 ODBC Driver};DATABASE=;", "refused: DATABASE");
    }
    void resolvesConnectionStrings()
    {
        QFETCH(QString, connectionString);
        QFETCH(QString, expected);
        const auto t = ConnectionConfig().resolve(connectionString);
        if (!expected.startsWith("refused: ")) {
            QCOMPARE(t.error + summary(t), expected);
            return;
        }
        const QString reason = expected.mid(9);
        QCOMPARE(t.kind, Kind::Invalid);
        VESK_VERIFY_CONTAINS(t.error, reason);
        DataControl control("adoMarrowin", connectionString, DataControl::kTableName, QString(),
                            nullptr);
        VESK_VERIFY_CONTAINS(refreshError(control), "adoMarrowin", reason);
    }

    // tls= and its defaults from the installation file ("key=value" lines of
    // [itemdb]) or a connection string as such (starting with "DRIVER"):
    // "mode authority-file", or "refused: " and a part of the reason.
    void tlsFollowsTheKeysOrTheDefaults_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* tag, const char* source, const char* expected) {
            QTest::newRow(tag) << QString(source) << QString(expected);
        };
        row("other host", "server=db.example", "required ");
        row("loopback address", "server=127.0.0.2", "preferred ");
        row("localhost", "server=LocalHost", "preferred ");
        row("IPv6 loopback", "server=::1", "preferred ");
        row("authority given", "server=127.0.0.1\nca=certs/ca.pem", "verify-ca INST/certs/ca.pem");
        row("said off", "server=db.example\ntls=off", "off ");
        row("said, any case", "server=db.example\ntls=Verify-Identity\nca=/a.pem",
            "verify-identity /a.pem");
        row("unknown word", "server=h\ntls=yes", "refused: key tls of [itemdb] is none of");
        row("checks without authority", "server=h\ntls=verify-ca", "refused: (key ca)");
        row("certificate without key", "server=h\ncert=c.pem", "refused: cert and key");
        row("string, nothing said", "DRIVER={MySQL};SERVER=db.example", "required ");
        row("string, words of the connectors",
            "DRIVER={MySQL};SERVER=h;SSLMODE=VERIFY_IDENTITY;SSLCA=/c.pem",
            "verify-identity /c.pem");
        row("string, checks without authority", "DRIVER={MySQL};SERVER=h;SSLMODE=VERIFY_CA",
            "refused: SSLCA");
        row("string, unknown word", "DRIVER={MySQL};SERVER=h;SSLMODE=ON", "refused: SSLMODE");
    }
    void tlsFollowsTheKeysOrTheDefaults()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        vesktest::TestInstallation inst;
        inst.writeFile("cv_veskauction.ini",
                       ("[itemdb]\ndatabase=d\nuser=u\n" + source + "\n").toUtf8());
        const auto config = ConnectionConfig::load(inst.installation().connectionsFile());
        const auto t = config.resolve(
            source.startsWith("DRIVER") ? source : config.remoteConnectionString("itemdb"));
        if (expected.startsWith("refused: ")) {
            VESK_VERIFY_CONTAINS(t.error, expected.mid(9));
            if (!source.startsWith("DRIVER"))
                VESK_VERIFY_CONTAINS(t.error, inst.installation().connectionsFile());
            return;
        }
        expected.replace("INST", inst.dir());
        QCOMPARE(t.error + ConnectionConfig::tlsName(t.tls) + ' ' + t.tlsCa, expected);
    }

    void problemsNameFileAndKeyAtRefreshButNeverThePassword_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("mentions");
        const QByteArray secret = "S3cr3t-pw;x";
        const QByteArray pw = "password=" + secret + "\r\n";
        const QByteArray full = "server=h\r\ndatabase=d\r\nuser=u\r\n" + pw;
        QTest::newRow("no group") << "[catalogue]\r\n" + full << "[itemdb]";
        QTest::newRow("malformed line") << "[itemdb]\r\n" + full + secret + "\r\n"
                                        << "line 6";
        QTest::newRow("key before group") << "server=h\r\n[itemdb]\r\n" + full << "line 1";
    }
    void problemsNameFileAndKeyAtRefreshButNeverThePassword()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, mentions);
        vesktest::TestInstallation inst;
        inst.writeFile("cv_veskauction.ini", ini);
        frmadoHelper helper(inst.installation()); // loading never throws
        const QString message = refreshError(helper.adoKBvesk2);
        VESK_VERIFY_CONTAINS(message, "adoKBvesk2", inst.installation().connectionsFile(),
                             mentions);
        QVERIFY2(!message.contains("S3cr3t"), "no part of the password may be shown");
    }

    // Passwords that are common words: only a value standing as a password is masked.
    void masksOnlyThePasswordValue_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        const auto row = [](const QString& tag, const QString& password, const QString& text,
                            const QString& masked) {
            QTest::newRow(qPrintable(tag)) << password << text << masked;
        };
        const QString message =
            "adoKBvesk2 (database item on server a.server:3306): cannot "
            "connect: Access denied for user 'a'@'server' (using password: YES)";
        row("message, password server", "server", message, message);
        row("connection string", "server",
            "DRIVER={MySQL};SERVER=server;UID=a;PASSWORD=server;PORT=",
            "DRIVER={MySQL};SERVER=server;UID=a;PASSWORD=****;PORT=");
        row("braced value", "a;b}", "UID=a;PWD={a;b}}};DSN=a", "UID=a;PWD=****;DSN=a");
        row("value beginning with the password", "on", "PWD=onion;", "PWD=****;");
        row("empty value", "a", "PASSWORD=;PORT=a", "PASSWORD=;PORT=a");
        row("URL user info", "item", "mysql://a:item@server/item", "mysql://a:****@server/item");
        row("words, no value", "on", "PASSWORDS on; password: on", "PASSWORDS on; password: on");
    }
    void masksOnlyThePasswordValue()
    {
        QFETCH(QString, password);
        QFETCH(QString, text);
        QTEST(scrubSecret(text, password), "masked");
    }

    void installationFileReadableByOthersWarnsOnce()
    {
#ifdef Q_OS_WIN
        QSKIP("access lists, not permission bits, guard the file on Windows");
#endif
        const QRegularExpression warning("cv_veskauction.ini holds database passwords");
        QTest::failOnWarning(warning);
        vesktest::TestInstallation inst;
        inst.useSqlite("itemdb", "items.sqlite");
        inst.writeConnections();
        const QString file = inst.installation().connectionsFile();
        ConnectionConfig::load(file); // written for its owner only
        QVERIFY(QFile::setPermissions(file, QFile::permissions(file) | QFile::ReadOther));
        QTest::ignoreMessage(QtWarningMsg, warning);
        ConnectionConfig::load(file);
        ConnectionConfig::load(file);
    }

    // Quoted values keep their outer blanks; nothing in them may break the connection string.
    void readsGroupsDespiteCommentsBlanksAndLineEndsAndValuesComeBackUnchanged()
    {
        const QString value = QStringLiteral(" {x}} a;b=c say \"O'Brien\" ");
        vesktest::TestInstallation inst;
        inst.writeFile("cv_veskauction.ini",
                       QStringLiteral("; deployment settings\r\n\r\n"
                                      "[itemdb]    ; the store's item database\n"
                                      "server = db.example\r\ndatabase=shop\r\n# a comment\r\n"
                                      "user=\"%1\"\r\npassword=\"%1\"\r\n[textfields]\r\n"
                                      "txtserverNAME=mw.example\r\ntxtuserNAME=\r\n")
                           .arg(value)
                           .toUtf8());
        const auto config = ConnectionConfig::load(inst.installation().connectionsFile());
        VESK_VERIFY_OK(config.error());
        const auto t = config.resolve(config.remoteConnectionString("itemdb"));
        QCOMPARE(summary(t), "MySql db.example:3306 shop " + value + "/" + value + " 16387");
        QCOMPARE(config.textFieldDefault("txtserverNAME"), "mw.example");
        QVERIFY(!config.textFieldDefault("txtuserNAME").isNull());
        QVERIFY(config.textFieldDefault("txtuserNAME").isEmpty());
        QVERIFY(config.textFieldDefault("txtPortNumber").isNull());
    }
};

QTEST_GUILESS_MAIN(ConnectionConfigTest)
#include "tst_connectionconfig.moc"
