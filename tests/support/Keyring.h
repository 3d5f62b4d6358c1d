#pragma once
// A desktop secret store of the test's own: a private D-Bus session that knows no service folder
// of the machine, with GNOME Keyring on it (its login keyring made and unlocked with a password of
// the test's own), in folders of the test's own. The environment points the program at it from
// then on; the bus and the keyring end when the test's process has ended.
#include <QByteArray>
#include <QTemporaryDir>

class PrivateKeyring
{
public:
    PrivateKeyring();
    ~PrivateKeyring();
    // Whether it runs; when not, why (a missing program, a bus that did not start).
    bool running() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }
    QString home() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
    QString m_why;
};
