/*
 * Hands the command line to ModuleUpdater and returns its exit code.
 */
#include "ModuleUpdater.h"

#include "VersionBlock.h"

ORDOLIN_VERSION_BLOCK("PRVUpdater", "PRVUpdater Program Güncelleme", "PRVUpdater");

int main(int argc, char** argv)
{
    return ModuleUpdater::Updater_Main(argc, argv);
}
