#pragma once
// A vendor's release for the upgrade tests: a minisign key pair made with the tool the vendor
// uses, and a version's files, information file and signature published on a test server; and a
// snapshot of a folder, to show that a refusal changed nothing.
#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

class TestHttpServer;

struct KeyPair
{
    QString secret, publicKey;
};

// A new key pair in dir (no password).
KeyPair makeKeys(const QString& dir);
// The .minisig text of message signed with keys; workDir holds the files the tool needs.
QByteArray sign(const KeyPair& keys, const QByteArray& message, const QString& workDir);

struct Release
{
    QString version = QStringLiteral("1.02");
    QString note = QStringLiteral("修正了导出时的问题。");
    // path in the program folder -> bytes; served at /myup/<version>/<path>
    QList<QPair<QString, QByteArray>> files;
};

// Serves release's files, its information file at /myup/myupwz.inf (naming every file and the
// entries of extra) and the signature beside it; returns the information file.
QByteArray publish(TestHttpServer& server, const Release& release, const KeyPair& keys, const QString& workDir,
                   const QJsonArray& extra = {});

// Every file, link and folder under root (root ends in "/"): its rights, then its bytes.
QMap<QString, QByteArray> snapshot(const QString& root);
// The bytes of a snapshot's entry, without its rights.
QByteArray bytesOf(const QByteArray& value);
QByteArray hexSha(const QByteArray& bytes);
// Writes bytes to path, making its folders.
void writeFile(const QString& path, const QByteArray& bytes);
