/*
 * Program entry: ModuleViewer::Main does the work and supplies the exit code.
 */
#include "ModuleViewer.h"

#include "VersionBlock.h"

ORDOLIN_VERSION_BLOCK("Raporix", "Raporix Rapor Görüntüleyici", "Raporix");

int main(int argc, char** argv)
{
    return ModuleViewer::Main(argc, argv);
}
