// Footstep events of the client's players.

playFootstep(clientNum, pos, surface, notetrack)
{
	level notify("footstep", clientNum, pos, surface, notetrack);
}
