// The stock Lua build as a peer of bench_script_vm.
extern "C" {
#include "lua5.4/lauxlib.h"
#include "lua5.4/lua.h"
#include "lua5.4/lualib.h"
}

#include "bench/luapeer/lua_peer.h"

const LuaPeer kLuaStock = {Run, Resume};
