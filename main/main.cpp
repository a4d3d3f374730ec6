/*
 * Hands the command line to ModulePRVMain::Main and returns its result as exit code.
 */
#include "ModulePRVMain.h"

#include "VersionBlock.h"

ORDOLIN_VERSION_BLOCK("Pravik", "Pravik Sipariş Takibi", "Pravik");

int main(int argc, char** argv)
{
    return ModulePRVMain::Main(argc, argv);
}
