#pragma once

#include "ModuleGeneral.h"

#include <QByteArray>
#include <QString>

class SettingsStore;

// The trust check of a downloaded update-info file, the one the updater and the main program's
// new-version notice both make. Pure except Publisher_Key (reads the settings file); any thread.
namespace UpdateSignature {

// The publisher's Ed25519 public key (32 bytes) that the programs are built with.
QByteArray builtInKey();

// The setting, in the program's settings group beside "Update Server", that names the key an
// update must be signed with.
inline constexpr char kKeySetting[] = "Update Public Key";

// Reads a key as the setting holds it: the 64 hex digits of the raw key, or the public key as
// `openssl pkey -pubout` writes it (the PEM text, or its one base64 line). Empty when it is
// neither, or not an Ed25519 key.
QByteArray Parse_Public_Key(const QString& text);

struct Key {
    QByteArray publicKey; // 32 bytes; empty when the setting holds no usable key
    QString error;        // why the setting was refused (for the log)
};
// The key of `group` in `settings`: the built-in key when the setting is missing or blank. A
// setting that holds no usable key gives no key (nothing is trusted then), never the built-in one.
Key Publisher_Key(const SettingsStore& settings, const QString& group);

// True when `signature` (the 64 bytes of "….INFO.SIG") is a valid Ed25519 signature of `info`
// under `publicKey` (32 bytes). Anything malformed is false.
bool verify(const QByteArray& info, const QByteArray& signature, const QByteArray& publicKey);

// A file name the updater may write into the program folder: a plain name, no folder part,
// not "." or "..", no control characters.
bool isPlainName(const QString& name);

struct Checked {
    bool valid = false;
    QString reason; // why it does not count (for the log); empty when valid
    ModuleGeneral::Update_Info info;
};
// The update-info counts only when its signature is valid, it lists 1 to 16 files, each a plain
// name with a 64-digit SHA-256. Otherwise `valid` is false and nothing in it may be offered, not
// even its build number.
Checked Check_Update_Info(const QByteArray& info, const QByteArray& signature, const QByteArray& publicKey);

} // namespace UpdateSignature
