// After an import that met a fault: each table must have arrived whole
// (ledger state 1, the rows of an undisturbed run) or not at all (state 2,
// no row in its own table nor in the message index).
#pragma once

#include <string>

// Problems found in userDir against referenceDir (the same old file imported
// without a fault); "" when every table is whole or absent and the new file
// passes SQLite's integrity check.
std::string CheckWholeOrAbsent(const std::string& userDir, const std::string& referenceDir);

// How many registry tables the ledger of userDir marks with state.
int TablesInState(const std::string& userDir, int state);
