/*
 * Hands the command line to ModuleTabloman::Main and returns its result as exit code.
 */
#include "ModuleTabloman.h"

#include "VersionBlock.h"

ORDOLIN_VERSION_BLOCK("Tabloman", "Tabloman Veri Tabanı Kurulumu", "Tabloman");

int main(int argc, char** argv)
{
    return ModuleTabloman::Main(argc, argv);
}
