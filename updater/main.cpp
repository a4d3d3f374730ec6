#include "ModuleUpdater.h"

#include "UpdateSignature.h"
#include "VersionBlock.h"

ORDOLIN_VERSION_BLOCK("PRVUpdater", "PRVUpdater Program Güncelleme", "PRVUpdater");

int main(int argc, char** argv)
{
#ifdef ORDOLIN_UPDATE_KEY
    // A build for the tests checks against their own key.
    return ModuleUpdater::Updater_Main(argc, argv, QByteArray::fromHex(ORDOLIN_UPDATE_KEY));
#else
    return ModuleUpdater::Updater_Main(argc, argv, UpdateSignature::builtInKey());
#endif
}
