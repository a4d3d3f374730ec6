#pragma once

// The version block that each of our programs carries in its binary, read by
// ModuleWindows::Get_File_Version_Info (the updater compares program files with it).
// Eight fields, each ended by a line feed: CompanyName, FileDescription, FileVersion,
// InternalName, LegalCopyright, OriginalFileName, ProductName, ProductVersion.
//
// Use once per program, in one source file:
//   ORDOLIN_VERSION_BLOCK("Pravik", "Pravik Sipariş Takibi", "Pravik");
#define ORDOLIN_VERSION_BLOCK(internalName, description, originalName)                                     \
    extern "C" [[gnu::used]] const char ordolin_version_block[] =                                         \
        "ORDOLIN-VERSION-BLOCK:"                                                                          \
        "Marvane Software\n" description "\n" ORDOLIN_VERSION "\n" internalName "\n"                       \
        "Marvane Software\n" originalName "\n"                                                            \
        "Ordolin\n" ORDOLIN_VERSION "\n"
