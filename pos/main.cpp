/*
 * Hands the command line to ModuleTavloMain::Main and returns its result as the exit code.
 */
#include "ModuleTavloMain.h"

#include "VersionBlock.h"

ORDOLIN_VERSION_BLOCK("Tavlo", "Tavlo Satış Noktası", "Tavlo");

int main(int argc, char** argv)
{
    return ModuleTavloMain::Main(argc, argv);
}
