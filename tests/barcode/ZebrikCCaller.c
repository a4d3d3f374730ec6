/* Calls the library from C in a process without Qt; prints the results of a clipboard and a
   painter call, which need a GUI application and a registered painter. */
#include "Zebrik.h"

#include <stdio.h>
#include <string.h>

int main(void)
{
    Barcode_Parameters block;
    METAFILEPICT picture;
    int32_t clipboard;
    int32_t painter;
    memset(&block, 0, sizeof block);
    memset(&picture, 0, sizeof picture);
    block.Message_Length = 3;
    memcpy(block.Message, "ABC", 3);
    block.Output_Mode = ZEBRIK_MODE_CLIPBOARD;
    clipboard = ZEBCODE39(&block, &picture);
    block.Output_Mode = ZEBRIK_MODE_DEVICE;
    block.Device = 1;
    painter = ZEBCODE39(&block, &picture);
    printf("%d %d %d %d\n", (int)LIBMAIN(NULL, 1, NULL), (int)clipboard, (int)painter, (int)picture.mm);
    return 0;
}
