// The vendor's web server address: the build setting, replaced by the environment.
#include "online/VendorServer.h"

#include "QuilletConfig.h"

#include <QtTest>

class TestOnline : public QObject
{
    Q_OBJECT
private slots:
    void vendorServer_buildSettingUnlessEnvironmentSaysOtherwise();
};

void TestOnline::vendorServer_buildSettingUnlessEnvironmentSaysOtherwise()
{
    // Clearing the variable first makes base() fall back to the build setting, whatever
    // environment the test started in.
    qunsetenv("QUILLET_VENDOR_URL");
    QCOMPARE(VendorServer::base(), QUrl(QUILLET_VENDOR_URL));
    QVERIFY(VendorServer::base().host().endsWith(".example"));
    qputenv("QUILLET_VENDOR_URL", "http://127.0.0.1:8123/");
    QCOMPARE(VendorServer::url("/getip.asp"), QUrl("http://127.0.0.1:8123/getip.asp"));
    // With a base path of "/base", url() keeps that path and joins "/dt/getmsg.asp" after it,
    // rather than replacing it.
    qputenv("QUILLET_VENDOR_URL", "http://127.0.0.1:8123/base");
    QCOMPARE(VendorServer::url("/dt/getmsg.asp"), QUrl("http://127.0.0.1:8123/base/dt/getmsg.asp"));
    // Unset again so later code in this process sees the build setting.
    qunsetenv("QUILLET_VENDOR_URL");
}

QTEST_GUILESS_MAIN(TestOnline)
#include "tst_online.moc"
