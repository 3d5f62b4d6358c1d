#!/usr/bin/env python3
"""Makes a database look as if it came from another machine, and writes that machine's exported key
file, from the formats alone (docs/key-file.md and the sealed passwords' "qs1:" form), with
libsodium through ctypes: a new key, the database's key check for it, accounts whose passwords are
sealed with it, and the key file sealed with a passphrase.

Usage: other-machine.py DATABASE KEY_FILE PASSPHRASE
"""
import base64
import ctypes
import sqlite3
import sys

sodium = ctypes.CDLL("libsodium.so.23")
assert sodium.sodium_init() >= 0


def random_bytes(n):
    buf = ctypes.create_string_buffer(n)
    sodium.randombytes_buf(buf, ctypes.c_size_t(n))
    return buf.raw


def check_value(key):
    out = ctypes.create_string_buffer(32)
    context = b"Quillet database key check"
    sodium.crypto_generichash(out, ctypes.c_size_t(32), context, ctypes.c_ulonglong(len(context)), key,
                              ctypes.c_size_t(len(key)))
    return base64.b64encode(out.raw).decode()


def seal(text, key):
    message = text.encode()
    nonce = random_bytes(24)
    out = ctypes.create_string_buffer(len(message) + 16)
    written = ctypes.c_ulonglong(0)
    ad = b"qs1:"
    sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(out, ctypes.byref(written), message,
                                                      ctypes.c_ulonglong(len(message)), ad,
                                                      ctypes.c_ulonglong(len(ad)), None, nonce, key)
    return "qs1:" + base64.b64encode(nonce + out.raw[: written.value]).decode()


def key_file(key, passphrase):
    ops, mem = 3, 268435456  # libsodium's moderate limits
    salt, nonce = random_bytes(16), random_bytes(24)
    derived = ctypes.create_string_buffer(32)
    secret = passphrase.encode()  # UTF-8 bytes as typed
    rc = sodium.crypto_pwhash(derived, ctypes.c_ulonglong(32), secret, ctypes.c_ulonglong(len(secret)), salt,
                              ctypes.c_ulonglong(ops), ctypes.c_size_t(mem), ctypes.c_int(2))  # ARGON2ID13
    assert rc == 0
    sealed = ctypes.create_string_buffer(16 + len(key))
    sodium.crypto_secretbox_easy(sealed, key, ctypes.c_ulonglong(len(key)), nonce, derived.raw)
    b = lambda v: base64.b64encode(v).decode()
    return (f"QUILLET-KEY 1\nkdf=argon2id13\nopslimit={ops}\nmemlimit={mem}\nsalt={b(salt)}\n"
            f"nonce={b(nonce)}\nsealed={b(sealed.raw)}\n")


def main():
    database, path, passphrase = sys.argv[1:4]
    key = random_bytes(32)
    db = sqlite3.connect(database)
    db.execute("DELETE FROM keycheck")
    db.execute("INSERT INTO keycheck (value) VALUES (?)", (check_value(key),))
    db.execute("INSERT OR IGNORE INTO weblb (title) VALUES ('网赚项目')")
    accounts = [("问卷星", "http://wenjuan.example", "小王", "Wj-2026!pass"),
                ("淘宝联盟", "http://union.example", "wang.xiao", "联盟密码8866"),
                ("广告点击网", "http://ads.example", "xw", "emoji 🍵 ok")]
    for name, url, user, password in accounts:
        db.execute("INSERT INTO reginfo (webname, weburl, regname, pass, lb, dem) VALUES (?, ?, ?, ?, '网赚项目', '')",
                   (name, url, user, seal(password, key)))
    db.commit()
    with open(path, "w") as f:
        f.write(key_file(key, passphrase))


main()
