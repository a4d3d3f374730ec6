#pragma once

#include "ModuleGeneral.h"

#include <QByteArray>

// The trust check of a downloaded update-info file. Pure; any thread.
namespace UpdateSignature {

// The publisher's Ed25519 public key (32 bytes) that the updater is built with.
QByteArray builtInKey();

// True when `signature` (the 64 bytes of "….INFO.SIG") is a valid Ed25519 signature of `info`
// under `publicKey` (32 bytes). Anything malformed is false.
bool verify(const QByteArray& info, const QByteArray& signature, const QByteArray& publicKey);

// A file name the updater may write into the program folder: a plain name, no folder part,
// not "." or "..", no control characters.
bool isPlainName(const QString& name);

struct Checked {
    bool valid = false;
    ModuleGeneral::Update_Info info;
};
// The update-info counts only when its signature is valid, it lists 1 to 16 files, each a plain
// name with a 64-digit SHA-256. Otherwise `valid` is false (the info is still given, for the
// build number the main program compares).
Checked Check_Update_Info(const QByteArray& info, const QByteArray& signature, const QByteArray& publicKey);

} // namespace UpdateSignature
