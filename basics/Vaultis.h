// The main program's built-in copy of the pack-file reader: VT::init, open, rewrite, close,
// size, read, seek and exist with the library's tables, limits and behaviour (see
// vaultis/vault_read.h), built from the library's own source. Its init also writes to the
// console log: "Initializing Vaultis...", the directory switch, and every pack it examines,
// with the reason of each one it refuses ("  Pack file refused '<path>': <why>"); the same line
// comes when an open later refuses a pack that init took (gone, replaced by a file that cannot
// be read, changed in size, held as a plain file), once until an open takes the pack again.
// Never link it into an executable that links libVaultis.so.
#pragma once

#include "vaultis/vault_read.h"

#include <string>

namespace VT {

// For messages, where open would find name, without opening it: 1 on disk, with the name as
// the disk spells it in *file; 2 in a pack, with the entry's own name in *file and the pack's
// path in *pack; 0 nowhere.
int where(const char *name, std::string *file, std::string *pack);

} // namespace VT
