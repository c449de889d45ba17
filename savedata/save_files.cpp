// Save slot files and the in-memory rollback stack.
#include "savedata/save_state.h"

std::string g_strSaveComment;
std::string g_strSaveStack;
