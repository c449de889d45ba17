// The Squirrel column of the script binding: arguments read from the VM's stack above `this`,
// results pushed, several of them gathered in one array.
#pragma once
#include <squirrel.h>

#include "script_runtime/script_binding.h"

// The column itself, for BindingScope and the tests.
const ScriptBinding& squirrelColumn();
// Installs the Squirrel column with v as the bound machine, and the VM's call levels as the error
// report's position.
void bindSquirrel(HSQUIRRELVM v);
// Binds Squirrel to v for the life of the scope, then restores the caller's language.
class SquirrelBindingScope : public BindingScope {
 public:
  explicit SquirrelBindingScope(HSQUIRRELVM v);
};
