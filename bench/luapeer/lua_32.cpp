// The Lua build with 32-bit integers and floats as a peer of
// bench_script_vm. Its symbols carry the prefix l32_ so that it links
// beside the stock build; lua32_names.h maps the API's names onto them.
extern "C" {
#include "lua5.4-32/lua32_names.h"
#include "lua5.4-32/lauxlib.h"
#include "lua5.4-32/lua.h"
#include "lua5.4-32/lualib.h"
}

#include "bench/luapeer/lua_peer.h"

static_assert(sizeof(lua_Integer) == 4 && sizeof(lua_Number) == 4, "the 32-bit peer has 32-bit numbers");

const LuaPeer kLua32 = {Run, Resume};
